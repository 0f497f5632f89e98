// Opening the input and output of a conversion by container, standard streams included.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <vector>

#include "tools/zmfrc/media/frame_reader.h"
#include "tools/zmfrc/media/frame_writer.h"
#include "tools/zmfrc/media/libav_output_settings.h"
#include "tools/zmfrc/media/replayed_input.h"
#include "tools/zmfrc/media/safe_output.h"

// The command's own containers, and any other through FFmpeg's libraries (in builds that have
// them: LibavAvailable).
// kByContent: an input told by its first bytes (YUV4MPEG2, RIFF....AVI ), else one FFmpeg's
// libraries can read.
enum class Container { kAvi, kY4m, kRaw, kLibav, kByContent };

// True when this build reads and writes through FFmpeg's libraries.
bool LibavAvailable();

// The input stream and its reader. AVI from standard input or a named pipe is first copied to a
// temporary file (its index lies at its end), removed again when the input is destroyed.
// Throws MediaError for a kByContent input whose first bytes tell no container this build reads.
class InputMedia {
 public:
  // path is a file or "-" for standard input; rawFormat describes raw input (the picture and
  // its rate), which carries no header; libavFormat names the demuxer of kLibav input (empty:
  // told by the data). Throws MediaError when the file is missing or unreadable, or its header
  // is bad (UnusableError when FFmpeg's libraries cannot read it).
  InputMedia(const std::string& path, Container container, const VideoFormat& rawFormat,
             const std::string& libavFormat = std::string());
  ~InputMedia();
  InputMedia(const InputMedia&) = delete;
  InputMedia& operator=(const InputMedia&) = delete;

  FrameReader& reader() { return *reader_; }
  const FrameReader& reader() const { return *reader_; }
  // The input's container: for kByContent, the one its first bytes told.
  Container container() const { return container_; }
  // The file the input is read from (a copy of standard input for AVI); empty for a pipe.
  const std::filesystem::path& path() const { return path_; }

 private:
  Container container_;
  std::filesystem::path path_;
  std::ifstream file_;
  std::unique_ptr<ReplayedInput> replayed_;
  // The copy of a pipe's AVI, removed however the input ends (a constructor that throws too).
  struct Spool {
    std::filesystem::path path;
    ~Spool();
  } spool_;
  std::unique_ptr<FrameReader> reader_;
};

// A writer of the container onto out's stream. An AVI output of an AVI input copies the input's
// audio streams beside the video (InputAudioCopied). Throws MediaError when the container cannot
// hold the format (y4m and RGB32).
std::unique_ptr<FrameWriter> MakeWriter(Container container, SafeOutput& out,
                                        const VideoFormat& format, const InputMedia& input);

// Whether an output of the container gets the input's audio streams (by MakeWriter, or
// MakeLibavWriter unless its settings leave the audio out).
bool InputAudioCopied(const InputMedia& input, Container output);

// Throws UnusableError when an output through FFmpeg's libraries cannot be made with these
// settings (container, codec or an encoder option unknown), before anything is written.
void CheckLibavOutput(const std::string& target, const LibavOutputSettings& settings);

// Whether a kLibav output to target needs a seekable file (MP4 and MOV write their index
// at the start once the end is known): standard output then goes through a temporary file.
bool LibavOutputNeedsSeek(const std::string& target, const LibavOutputSettings& settings);

// The writer of an output through FFmpeg's libraries. When input was read through them too,
// its audio and subtitle streams are copied beside the video (input hands its packets to the
// writer from now on); an AVI file's audio streams are read from the file by the writer (not
// from standard input). notes gets a line for each stream not written as it came. Throws
// UnusableError when the encoder or the container does not start.
std::unique_ptr<FrameWriter> MakeLibavWriter(SafeOutput& out, const std::string& target,
                                             const LibavOutputSettings& settings,
                                             const VideoFormat& format, InputMedia& input,
                                             std::vector<std::string>& notes);
