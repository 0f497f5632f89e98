// Moving textured pictures for the playback check: a textured background panning across
// the picture with textured blocks moving over it in other directions (they cover and
// uncover the background), so a motion search has real work on every frame. Everything is
// made once up front; painting a frame copies a window of the background and the blocks,
// which costs about as much as copying a ready picture.
#pragma once

#include <cstdint>
#include <vector>

enum class PictureFormat { Yuy2, Rgb32 };

class PanScene {
 public:
  // Pictures of width x height (width even) for frames 0 .. frames - 1.
  PanScene(PictureFormat format, int width, int height, int frames);

  int BytesPerPixel() const { return 4 / (format_ == PictureFormat::Yuy2 ? 2 : 1); }
  int Pitch() const { return width_ * BytesPerPixel(); }
  int ImageBytes() const { return Pitch() * height_; }
  // Frame n into a top-down picture of Pitch() bytes a line (RGB32 is bottom-up in
  // memory: the lines are written in that order).
  void Paint(int n, uint8_t* picture) const;

 private:
  struct Block {
    int width, height;   // samples, width even
    int x0, y0, dx, dy;  // position of frame 0 and motion per frame, samples
    std::vector<uint8_t> pixels;
  };
  // A width x height picture of the format filled from a textured noise of seed.
  std::vector<uint8_t> Texture(int width, int height, uint32_t seed) const;
  void Copy(const uint8_t* from, int fromPitch, int x, int y, int width, int height,
            uint8_t* picture) const;

  PictureFormat format_;
  int width_, height_;
  int backgroundWidth_, backgroundHeight_;
  std::vector<uint8_t> background_;
  std::vector<Block> blocks_;
};
