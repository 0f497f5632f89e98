// Opening the input and output of a conversion by container, standard streams included.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tools/zmfrc/media/frame_reader.h"
#include "tools/zmfrc/media/frame_writer.h"
#include "tools/zmfrc/media/safe_output.h"

enum class Container { kAvi, kY4m, kRaw };

// The input stream and its reader. AVI from standard input is first copied to a temporary
// file (its index lies at its end), removed again when the input is destroyed.
class InputMedia {
 public:
  // path is a file or "-" for standard input; rawFormat describes raw input (the picture and
  // its rate), which carries no header. Throws MediaError when the file is missing or
  // unreadable, or its header is bad.
  InputMedia(const std::string& path, Container container, const VideoFormat& rawFormat);
  ~InputMedia();
  InputMedia(const InputMedia&) = delete;
  InputMedia& operator=(const InputMedia&) = delete;

  FrameReader& reader() { return *reader_; }

 private:
  std::ifstream file_;
  std::filesystem::path spool_;
  std::unique_ptr<FrameReader> reader_;
};

// A writer of the container onto out's stream. Throws MediaError when the container cannot
// hold the format (y4m and RGB32).
std::unique_ptr<FrameWriter> MakeWriter(Container container, SafeOutput& out, const VideoFormat& format);
