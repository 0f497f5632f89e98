// The golden cadences: for each worked conversion, the slots that a regular input stream
// gives, one file per case in this folder. The tests' selection driver (tests/support/) and
// the real filter through the graph harness are both checked against them.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/ZMFramerateConverterModes.h"

// One slot: its start, the source frame (field: the pair's previous frame) and, for a weave,
// the opening and closing field of the pair (0, 1 previous frame, 2, 3 current frame; -1
// progressive).
struct GoldenSlot {
  int64_t start = 0;
  int32_t frame = 0;
  int32_t opening = -1;
  int32_t closing = -1;
  bool operator==(const GoldenSlot& o) const {
    return start == o.start && frame == o.frame && opening == o.opening && closing == o.closing;
  }
};

inline std::ostream& operator<<(std::ostream& os, const GoldenSlot& s) {
  return os << "{" << s.start << " " << s.frame << " " << s.opening << " " << s.closing << "}";
}

// One case: frames n × t .. (n + 1) × t, n < frames, at inputFps converted to outputFps.
struct GoldenCase {
  const char* file;
  ZMCombineMode mode;
  float inputFps, outputFps;
  int64_t t;
  int frames;
};

inline constexpr GoldenCase kGoldenCases[] = {
    {"progressive_29.97_to_23.97.txt", ZMCOMBINE_Progressive, 29.97f, 23.97f, 333667, 10},
    {"progressive_23.97_to_29.97.txt", ZMCOMBINE_Progressive, 23.97f, 29.97f, 417188, 7},
    {"progressive_25_to_50.txt", ZMCOMBINE_Progressive, 25.0f, 50.0f, 400000, 5},
    {"field_29.97_to_59.94.txt", ZMCOMBINE_Field, 29.97f, 59.94f, 333667, 6},
    {"field_29.97_to_23.97.txt", ZMCOMBINE_Field, 29.97f, 23.97f, 333667, 8},
    {"field_59.94_to_29.97.txt", ZMCOMBINE_Field, 59.94f, 29.97f, 166833, 5},
    {"field_25_to_50.txt", ZMCOMBINE_Field, 25.0f, 50.0f, 400000, 4},
};

inline void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.file; }

// A case's test name: its file's name without ".txt", other characters than letters and
// digits as '_'.
inline std::string GoldenCaseName(const ::testing::TestParamInfo<GoldenCase>& info) {
  std::string name = info.param.file;
  name = name.substr(0, name.find(".txt"));
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// A golden list: one slot per line, "start frame" (progressive) or "start frame opening
// closing" (field); lines starting with '#' are comments.
inline std::vector<GoldenSlot> ReadGolden(const std::string& name) {
  const std::string path = std::string(ZM_GOLDEN_DIR) + "/" + name;
  std::ifstream file(path);
  EXPECT_TRUE(file.is_open()) << path;
  std::vector<GoldenSlot> slots;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    GoldenSlot slot;
    fields >> slot.start >> slot.frame;
    if (!(fields >> slot.opening >> slot.closing)) slot.opening = slot.closing = -1;
    slots.push_back(slot);
  }
  return slots;
}
