// Small pictures and helpers shared by the zmfrc tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/zmfrc/media/frame_reader.h"
#include "tools/zmfrc/media/video_format.h"

using Frames = std::vector<std::vector<uint8_t>>;

inline VideoFormat MakeFormat(PixelFormat pf, int32_t w, int32_t h, Rate rate = {25, 1}) {
  VideoFormat f;
  f.pixelFormat = pf;
  f.width = w;
  f.height = h;
  f.rate = rate;
  return f;
}

// Frame `index` of a pattern that differs in every byte position and every frame. 10-bit
// formats get 16-bit samples with the low 6 bits clear, as a real P010/Y210 picture has.
inline std::vector<uint8_t> PatternFrame(const VideoFormat& f, int index) {
  std::vector<uint8_t> frame(static_cast<size_t>(FrameBytes(f)));
  uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(index + 1);
  if (IsTenBit(f.pixelFormat)) {
    for (size_t i = 0; i + 1 < frame.size(); i += 2) {
      x = x * 1664525u + 1013904223u;
      const uint16_t v = static_cast<uint16_t>(((x >> 16) & 0x3FF) << 6);
      frame[i] = static_cast<uint8_t>(v);
      frame[i + 1] = static_cast<uint8_t>(v >> 8);
    }
  } else {
    for (auto& b : frame) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(x >> 24);
    }
  }
  return frame;
}

inline Frames PatternFrames(const VideoFormat& f, int count) {
  Frames frames;
  for (int i = 0; i < count; ++i) frames.push_back(PatternFrame(f, i));
  return frames;
}

inline Frames ReadAll(FrameReader& reader) {
  Frames frames;
  std::vector<uint8_t> frame;
  while (reader.ReadFrame(frame)) frames.push_back(frame);
  return frames;
}
