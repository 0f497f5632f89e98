/*
 * Opens a conversion's input and makes the writer for its output, one container at a time.
 * InputMedia settles where the bytes come from (standard input, a replay of its first bytes, the
 * named file or a temporary copy) and then builds the reader on that stream. The writer functions
 * look back at that input to decide whether its audio can go beside the video. With
 * ZMFRC_WITH_LIBAV undefined, the same functions exist but report that the build cannot do it.
 */
#include "tools/zmfrc/graph/media_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <system_error>

#include "tools/zmfrc/media/avi/avi_reader.h"
#include "tools/zmfrc/media/avi/avi_writer.h"
#include "tools/zmfrc/media/descriptor_stream.h"
#include "tools/zmfrc/media/media_error.h"
#ifdef ZMFRC_WITH_LIBAV
#include "tools/zmfrc/media/libav/libav_reader.h"
#include "tools/zmfrc/media/libav/libav_writer.h"
#endif
#include "tools/zmfrc/media/raw/raw_video.h"
#include "tools/zmfrc/media/y4m/y4m_reader.h"
#include "tools/zmfrc/media/y4m/y4m_writer.h"

namespace fs = std::filesystem;

namespace {

// Copies in (standard input, a named pipe) into a fresh temporary file and returns its name;
// every count is checked, so that a full disk or a file size limit is not taken for the end of
// the input.
fs::path SpoolInput(std::istream& in, const std::string& stem) {
  // The stem only goes into the temporary file's name; the caller owns the file once the path is
  // returned.
  const fs::path path = MakeTemporaryFile(fs::temp_directory_path(), stem);
  const int fd = OpenBinary(path.string().c_str(), O_WRONLY);  // empty; as SafeOutput
  int error = fd < 0 ? errno : 0;
  // Pieces no larger than a pipe holds: each is on disk as soon as it has come.
  char buffer[4096];
  // The last read usually comes up short and sets the fail bit, yet its gcount bytes are still
  // written before the loop ends: 10000 bytes go out as 4096, 4096 and 1808. A failed open skips
  // the loop.
  while (error == 0 && in) {
    in.read(buffer, sizeof buffer);
    error = WriteAll(fd, buffer, static_cast<size_t>(in.gcount()));
  }
  // Reaching the end sets eofbit and failbit too, so only badbit tells a read error from a normal
  // end.
  const bool readFailed = in.bad();
  // A write error may show only at close, so its result counts as well; an earlier error is kept,
  // since it is the cause.
  if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
  if (error != 0 || readFailed) {
    // The caller has no name to remove yet, so the partial copy is deleted here. The error_code
    // overload keeps a failed removal from hiding the real error.
    std::error_code ec;
    fs::remove(path, ec);
    if (readFailed) throw MediaError("cannot be read to its end");
    throw MediaError("cannot be copied to a temporary file in " +
                     fs::temp_directory_path().string() + ": " + SystemReason(error));
  }
  return path;
}

// A named pipe or another stream that cannot seek, which AVI input is copied out of first.
bool IsPipe(const fs::path& path) {
  std::error_code ec;
  // status follows symbolic links, so a link to a pipe counts as one. A path that cannot be
  // examined gives false and is left to the constructor's own checks.
  const fs::file_status status = fs::status(path, ec);
  return !ec && (fs::is_fifo(status) || fs::is_socket(status) || fs::is_character_file(status));
}

// The container whose signature starts head: YUV4MPEG2, or RIFF, a size and AVI.
Container ContainerOfStart(const std::string& head) {
  // rfind with position 0 can match only at the start, so this is a prefix test.
  if (head.rfind("YUV4MPEG2", 0) == 0) return Container::kY4m;
  // Bytes 4 to 7 hold the RIFF size and are not compared. The length test comes first because
  // compare throws when its position lies beyond the end of a short head.
  if (head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "AVI ") == 0)
    return Container::kAvi;
  // Anything unrecognised, empty input included, is left to the libraries to identify.
  if (LibavAvailable()) return Container::kLibav;
  throw MediaError(
      "is neither a y4m stream nor an AVI file by its first bytes; give --input-format");
}

}  // namespace

InputMedia::InputMedia(const std::string& input, Container container, const VideoFormat& rawFormat,
                       const std::string& libavFormat)
    : container_(container) {
  std::istream* in = &std::cin;
  if (input == "-" && container == Container::kByContent) {
    // Twelve bytes reach just to the end of the "AVI " tag. When replayed_ is set, all later
    // reading must go through it, or the peeked bytes would be missing from the stream.
    container_ = ContainerOfStart(PeekStart(std::cin, 12, replayed_));
    if (replayed_) in = replayed_.get();
  }
  // This tests container_, not the argument, so that AVI recognised by its first bytes is copied
  // too; *in may already be the replay.
  if (input == "-" && container_ == Container::kAvi) spool_.path = SpoolInput(*in, "stdin.avi");
  if (input != "-" && container_ == Container::kAvi && IsPipe(input)) {
    std::ifstream pipe(input, std::ios::binary);
    if (!pipe) throw UnusableError("cannot be read: " + SystemReason(errno));
    spool_.path = SpoolInput(pipe, fs::path(input).filename().string());
  }
  const fs::path path = spool_.path.empty() ? fs::path(input) : spool_.path;
  // Only standard input that was not copied skips this block: in stays on std::cin or the replay,
  // and path_ stays empty.
  if (input != "-" || !spool_.path.empty()) {
    std::error_code ec;
    if (!spool_.path.empty() || fs::exists(path, ec)) {
      // Opening a directory for reading can succeed on POSIX systems and fail only at the first
      // read, so it is refused by name here.
      if (fs::is_directory(path, ec)) throw UnusableError("is a directory, not a video file");
      file_.open(path, std::ios::binary);
      if (!file_) throw UnusableError("cannot be read: " + SystemReason(errno));
    } else {
      throw UnusableError("does not exist");
    }
    in = &file_;
    path_ = path;
  }
  // The reader is built on *in by reference, so file_ or replayed_ has to live as long as reader_.
  switch (container_) {
    case Container::kByContent:
      // Reached for a named file given as kByContent, since only the "-" branch replaces that
      // value.
      throw MediaError("only standard input is told by its first bytes");
    case Container::kAvi:
      reader_ = std::make_unique<AviReader>(*in);
      break;
    case Container::kY4m:
      reader_ = std::make_unique<Y4mReader>(*in);
      break;
    case Container::kRaw:
      reader_ = std::make_unique<RawReader>(*in, rawFormat);
      break;
    case Container::kLibav:
#ifdef ZMFRC_WITH_LIBAV
      reader_ = std::make_unique<LibavReader>(*in, libavFormat);
#else
      (void)libavFormat;
      throw UnusableError("this build reads no containers through FFmpeg's libraries");
#endif
      break;
  }
}

InputMedia::~InputMedia() {
  // The reader goes before the stream it reads. The file is closed here because spool_ is declared
  // after file_ and so is destroyed first; otherwise the copy would be removed while still open.
  reader_.reset();
  file_.close();
}

InputMedia::Spool::~Spool() {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

bool InputAudioCopied(const InputMedia& input, Container output) {
  // AVI from standard input qualifies as well, because its path is that of the temporary copy.
  return (output == Container::kAvi || output == Container::kLibav) &&
         input.container() == Container::kAvi && !input.path().empty();
}

std::unique_ptr<FrameWriter> MakeWriter(Container container, SafeOutput& out,
                                        const VideoFormat& format, const InputMedia& input) {
  switch (container) {
    case Container::kAvi: {
      // Gives null for any other reader, and audio then stays null, as it does for an AVI without
      // audio tracks.
      const auto* avi = dynamic_cast<const AviReader*>(&input.reader());
      std::unique_ptr<AviAudioCopy> audio;
      if (InputAudioCopied(input, container) && avi != nullptr && !avi->AudioTracks().empty()) {
        audio = std::make_unique<AviAudioCopy>(avi->AudioTracks(), input.path().string());
      }
      return std::make_unique<AviWriter>(out.stream(), format, AviWriter::kDefaultRiffLimit,
                                         std::move(audio));
    }
    case Container::kY4m:
      return std::make_unique<Y4mWriter>(out.stream(), format);
    case Container::kRaw:
      return std::make_unique<RawWriter>(out.stream(), format);
    case Container::kLibav:  // MakeLibavWriter
    case Container::kByContent:
      break;
  }
  throw MediaError("unknown container");
}

#ifdef ZMFRC_WITH_LIBAV

bool LibavAvailable() { return true; }

void CheckLibavOutput(const std::string& target, const LibavOutputSettings& settings) {
  // The choice itself is dropped; the call is made for the exception it raises on unusable
  // settings.
  ChooseLibavOutput(target, settings);
}

bool LibavOutputNeedsSeek(const std::string& target, const LibavOutputSettings& settings) {
  return MuxerNeedsSeek(ChooseLibavOutput(target, settings));
}

std::unique_ptr<FrameWriter> MakeLibavWriter(SafeOutput& out, const std::string& target,
                                             const LibavOutputSettings& settings,
                                             const VideoFormat& format, InputMedia& input,
                                             std::vector<std::string>& notes) {
  auto* reader = dynamic_cast<LibavReader*>(&input.reader());
  // An AVI input's audio is read from its file by FFmpeg's libraries beside our reader.
  const auto* avi = dynamic_cast<const AviReader*>(&input.reader());
  // An empty name means that no audio is read from a file, as when the input came through
  // LibavReader.
  const std::string audioFile =
      avi != nullptr && !avi->AudioTracks().empty() && InputAudioCopied(input, Container::kLibav)
          ? input.path().string()
          : std::string();
  auto writer =
      std::make_unique<LibavWriter>(out.stream(), target, settings, format, reader, audioFile);
  // The reader gets a plain pointer while the caller gets the ownership, so the writer must stay
  // alive for as long as the reader hands it packets.
  if (reader != nullptr) reader->AttachPacketSink(writer.get());
  notes.insert(notes.end(), writer->notes().begin(), writer->notes().end());
  return writer;
}

#else

bool LibavAvailable() { return false; }

void CheckLibavOutput(const std::string&, const LibavOutputSettings&) {
  throw UnusableError("this build writes no containers through FFmpeg's libraries");
}

// Answers without throwing; CheckLibavOutput and MakeLibavWriter are the ones that report the
// lack.
bool LibavOutputNeedsSeek(const std::string&, const LibavOutputSettings&) { return false; }

std::unique_ptr<FrameWriter> MakeLibavWriter(SafeOutput&, const std::string&,
                                             const LibavOutputSettings&, const VideoFormat&,
                                             InputMedia&, std::vector<std::string>&) {
  throw UnusableError("this build writes no containers through FFmpeg's libraries");
}

#endif
