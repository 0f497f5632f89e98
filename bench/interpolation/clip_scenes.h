// The evaluation's clips: 60 frames a second rendered from photographs with known motion, so
// that every frame the converter makes between two kept frames has a true picture to compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A photograph as 8-bit Y, U and V planes of the same size (4:4:4).
struct Photo {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> planes[3];
};

// Reads a raw 4:4:4 planar file of the given size; throws std::runtime_error.
Photo ReadPhoto(const std::string& path, int width, int height);

// One 4:2:0 picture: Y plane, then U and V planes at half size (I420).
struct Picture420 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  uint8_t* Plane(int p);
  const uint8_t* Plane(int p) const;
  int Width(int p) const { return p == 0 ? width : (width + 1) / 2; }
  int Height(int p) const { return p == 0 ? height : (height + 1) / 2; }
};

Picture420 MakePicture420(int width, int height);

// The names of the clips, in report order.
const std::vector<std::string>& ClipNames();

// The size the clips are laid out for; other sizes show the same clip scaled.
inline constexpr int kClipWidth = 512;
inline constexpr int kClipHeight = 288;

// Frame n (at 60 frames a second) of clip `name` from the photographs (at least three), at
// out's size: the clip scaled by out.width / kClipWidth. Throws std::invalid_argument for an
// unknown name.
void RenderClipFrame(const std::string& name, int n, const std::vector<Photo>& photos,
                     Picture420& out);
