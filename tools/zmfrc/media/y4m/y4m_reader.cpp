#include "tools/zmfrc/media/y4m/y4m_reader.h"

#include <sstream>
#include <string>

#include "tools/zmfrc/media/media_error.h"
#include "tools/zmfrc/media/stream_read.h"
#include "tools/zmfrc/media/y4m/y4m_layout.h"

namespace {

// Keeps a stream without line breaks from being read into memory whole.
constexpr size_t kMaxHeaderLine = 4096;

// Reads up to '\n' (not kept). False at a clean end before any byte; throws when the line is
// longer than kMaxHeaderLine; sets cut when the stream ends inside the line.
bool ReadLine(std::istream& in, std::string& line, bool& cut) {
  line.clear();
  cut = false;
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      // A line broken off by the end of the stream still returns true, so callers must test cut as
      // well as the result.
      cut = !line.empty();
      return !line.empty();
    }
    if (c == '\n') return true;
    // Tested before the byte is added, so a line of exactly 4096 bytes passes and one more byte
    // throws.
    if (line.size() >= kMaxHeaderLine) throw MediaError("a y4m header line is too long");
    line.push_back(static_cast<char>(c));
  }
}

// "n:d" with both parts decimal and fitting in 32 bits.
bool ParseRatio(const std::string& text, uint32_t& num, uint32_t& den) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  uint64_t parts[2] = {0, 0};
  const std::string halves[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int i = 0; i < 2; ++i) {
    // Ten digits cannot overflow the 64-bit sum, and UINT32_MAX itself has ten. 9999999999 gets
    // past this test but fails the range test below. Zeros are accepted, and num and den change
    // only on success.
    if (halves[i].size() > 10) return false;
    for (char c : halves[i]) {
      if (c < '0' || c > '9') return false;
      parts[i] = parts[i] * 10 + static_cast<uint64_t>(c - '0');
    }
    if (parts[i] > UINT32_MAX) return false;
  }
  num = static_cast<uint32_t>(parts[0]);
  den = static_cast<uint32_t>(parts[1]);
  return true;
}

int32_t ParseDimension(const std::string& text, char tag) {
  // Nine digits at most keep std::stoi within range, since 999999999 fits in 32 bits. Signs are
  // refused; a zero passes here and is left to the size check in Y4mFrameBytes.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw MediaError(std::string("the y4m header has a malformed ") + tag + " value '" + text +
                     "'");
  }
  return std::stoi(text);
}

}  // namespace

Y4mReader::Y4mReader(std::istream& in) : in_(in) {
  std::string line;
  bool cut = false;
  // Another kind of file (binary, or text without line breaks) is named as such, whatever its
  // first line's length.
  const MediaError notY4m("not a y4m stream (no YUV4MPEG2 signature)");
  const auto hasSignature = [&line] { return line.compare(0, 9, "YUV4MPEG2") == 0; };
  bool read = false;
  try {
    read = ReadLine(in_, line, cut);
  } catch (const MediaError&) {
    if (!hasSignature()) throw notY4m;
    throw;
  }
  if (!line.empty() && !hasSignature()) throw notY4m;
  if (!read || cut) throw MediaError("the y4m header is missing or truncated");
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word != "YUV4MPEG2") throw notY4m;
  bool haveW = false, haveH = false, haveF = false;
  std::string colourSpace = "420jpeg";  // the format's default
  char interlaceTag = 'p';              // mapped once the rate is known
  while (words >> word) {
    const char tag = word[0];
    const std::string value = word.substr(1);
    uint32_t num = 0, den = 0;
    switch (tag) {
      case 'W':
        format_.width = ParseDimension(value, 'W');
        haveW = true;
        break;
      case 'H':
        format_.height = ParseDimension(value, 'H');
        haveH = true;
        break;
      case 'F':
        if (!ParseRatio(value, num, den))
          throw MediaError("the y4m frame rate F" + value + " is malformed");
        if (num == 0 || den == 0) {
          throw MediaError("the y4m frame rate F" + value + " is not a positive number");
        }
        format_.rate = MakeRate(num, den);
        haveF = true;
        break;
      case 'I':
        if (value.size() != 1) throw MediaError("unknown interlace tag I" + value);
        interlaceTag = value[0];
        break;
      case 'A':
        if (!ParseRatio(value, num, den))
          throw MediaError("the y4m aspect A" + value + " is malformed");
        format_.aspectX = num;
        format_.aspectY = den;
        break;
      case 'C':
        colourSpace = value;
        break;
      case 'X':
        // Of the extensions only the range is read; the rest are ignored.
        if (value == "COLORRANGE=FULL") format_.colourRange = ColourRange::kFull;
        if (value == "COLORRANGE=LIMITED") format_.colourRange = ColourRange::kLimited;
        break;
      default:
        break;  // unknown tags are ignored, as the format asks
    }
  }
  if (!haveW || !haveH || !haveF) throw MediaError("the y4m header lacks W, H or F");
  format_.interlaceFlags = InterlaceFlagsFromY4m(interlaceTag, format_.rate);
  format_.pixelFormat = PixelFormatFromY4m(colourSpace, format_.chromaSiting);
  planarBytes_ =
      static_cast<size_t>(Y4mFrameBytes(format_.pixelFormat, format_.width, format_.height));
  // Each frame is "FRAME\n" and its planes when it carries no parameters, as is usual.
  const int64_t remaining = RemainingBytes(in_);
  if (remaining >= 0) declaredFrames_ = remaining / static_cast<int64_t>(planarBytes_ + 6);
}

bool Y4mReader::ReadFrame(std::vector<uint8_t>& frame) {
  std::string line;
  bool cut = false;
  if (!ReadLine(in_, line, cut)) return false;
  // frames_ counts the frames delivered so far, so messages number frames from 0.
  const std::string where = "frame " + std::to_string(frames_);
  if (cut) {
    warning_ = "the stream ends inside the header of " + where;
    return false;
  }
  // Parameters after "FRAME " are accepted and ignored, but a word such as "FRAMES" is refused.
  if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
    throw MediaError("the y4m " + where + " does not start with FRAME");
  }
  // A partial frame is dropped, and the caller's frame stays unchanged.
  if (!ReadUpTo(in_, planar_, planarBytes_)) {
    warning_ = "the stream ends inside " + where;
    return false;
  }
  PlanarToFrame(format_.pixelFormat, format_.width, format_.height, planar_, frame);
  ++frames_;
  return true;
}
