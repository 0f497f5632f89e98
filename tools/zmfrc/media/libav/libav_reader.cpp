/*
 * Demuxes a std::istream with libavformat, decodes its best video stream and converts each picture
 * into the layout that format_ describes. Opening runs as far as the first decoded picture,
 * because layout, size, field order and time origin are taken from it; that same picture is the
 * first one given out. Decoding drives the demuxer, so side packets turn up between video packets
 * and either go to the sink or wait in held_. A sink therefore has to be attached before the first
 * frame is read, when waiting packets are freed. One picture is decoded ahead so that a frame can
 * last until its successor starts.
 */
#include "tools/zmfrc/media/libav/libav_reader.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "tools/zmfrc/media/libav/libav_error.h"
#include "tools/zmfrc/media/libav/libav_io.h"
#include "tools/zmfrc/media/rate.h"

namespace {

constexpr AVRational kUnits{1, 10000000};  // 100 ns

struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// The decoder's flags of the first picture, else the stream's field order.
FieldOrder FieldOrderOf(const AVFrame& picture, AVFieldOrder order) {
  if (picture.interlaced_frame)
    return picture.top_field_first ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst;
  // In these constants the first letter is the field coded first and the second the field
  // displayed first, so BT counts as top first and TB as bottom first.
  switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_BT:
      return FieldOrder::kTopFirst;  // the top field shown first
    case AV_FIELD_BB:
    case AV_FIELD_TB:
      return FieldOrder::kBottomFirst;
    default:
      return FieldOrder::kProgressive;
  }
}

}  // namespace

// A stream that is not audio is called a subtitle, so callers pass only those two kinds.
std::string SideStreamName(const AVFormatContext& demuxer, int index) {
  const AVCodecParameters* par = demuxer.streams[index]->codecpar;
  return std::string(par->codec_type == AVMEDIA_TYPE_AUDIO ? "audio" : "subtitle") + " stream " +
         std::to_string(index) + " (" + avcodec_get_name(par->codec_id) + ")";
}

namespace {

// Tries the average rate before r_frame_rate. A candidate that is unset (0/0) or that MakeRate
// refuses is passed over, and 25 frames a second stands in when neither serves, since frame times
// and the length estimate need a rate.
Rate StreamRate(const AVStream& s) {
  for (AVRational r : {s.avg_frame_rate, s.r_frame_rate}) {
    if (r.num > 0 && r.den > 0) {
      try {
        return MakeRate(r.num, r.den);
      } catch (const MediaError&) {
      }
    }
  }
  return Rate{25, 1};
}

}  // namespace

LibavReader::LibavReader(std::istream& in, const std::string& formatName) : in_(in) {
  try {
    Open(formatName);
  } catch (...) {
    // A constructor that throws gets no destructor call, so whatever Open had acquired is freed
    // here.
    Release();
    throw;
  }
}

void LibavReader::Open(const std::string& formatName) {
  QuietLibav();
  const AVInputFormat* container = nullptr;
  if (!formatName.empty()) {
    container = av_find_input_format(formatName.c_str());
    if (container == nullptr)
      throw UnusableError("FFmpeg's libraries read no container named '" + formatName + "'");
  }
  io_ = OpenReadContext(in_);
  demuxer_ = avformat_alloc_context();
  if (demuxer_ == nullptr) throw MediaError("out of memory for the demuxer");
  demuxer_->pb = io_;
  // Marks pb as the caller's: avformat_close_input leaves it open and Release closes it.
  demuxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
  int r = avformat_open_input(&demuxer_, "", container, nullptr);  // frees demuxer_ on failure
  if (r < 0) throw UnusableError("cannot be read as a video file: " + AvErrorText(r));
  r = avformat_find_stream_info(demuxer_, nullptr);
  if (r < 0) throw UnusableError("its streams cannot be read: " + AvErrorText(r));

  const AVCodec* codec = nullptr;
  videoIndex_ = av_find_best_stream(demuxer_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (videoIndex_ == AVERROR_STREAM_NOT_FOUND) throw UnusableError("has no video stream");
  // A negative index other than "not found" means there is a video stream but no decoder for it.
  // The first video stream is then looked up just to name its codec, or its tag when the codec is
  // unknown, in the error.
  if (videoIndex_ < 0 || codec == nullptr) {
    const AVStream* any = nullptr;
    for (unsigned i = 0; i < demuxer_->nb_streams && any == nullptr; ++i) {
      if (demuxer_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        any = demuxer_->streams[i];
    }
    std::string codec = "unknown";
    if (any != nullptr && any->codecpar->codec_id != AV_CODEC_ID_NONE) {
      codec = avcodec_get_name(any->codecpar->codec_id);
    } else if (any != nullptr && any->codecpar->codec_tag != 0) {
      char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
      codec = "unknown, tag " + std::string(av_fourcc_make_string(tag, any->codecpar->codec_tag));
    }
    throw UnusableError("FFmpeg's libraries have no decoder for its video (" + codec + ")");
  }
  AVStream* stream = demuxer_->streams[videoIndex_];
  decoder_ = avcodec_alloc_context3(codec);
  picture_ = av_frame_alloc();
  ahead_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (decoder_ == nullptr || picture_ == nullptr || ahead_ == nullptr || packet_ == nullptr)
    throw MediaError("out of memory for the decoder");
  r = avcodec_parameters_to_context(decoder_, stream->codecpar);
  // Tells the decoder the unit of the packet times it is sent.
  decoder_->pkt_timebase = stream->time_base;
  decoder_->thread_count = 0;  // as many as the machine has
  if (r >= 0) r = avcodec_open2(decoder_, codec, nullptr);
  if (r < 0)
    throw UnusableError("its " + std::string(codec->name) +
                        " video cannot be decoded: " + AvErrorText(r));

  // Side packets met on the way to the first picture land in held_, as no sink can be attached
  // while the constructor runs.
  if (!DecodeNext(picture_)) {
    throw UnusableError("no frame of its " + std::string(codec->name) + " video decodes" +
                        (readError_.empty() ? std::string() : ": " + readError_));
  }
  pending_ = true;
  decoded_ = static_cast<AVPixelFormat>(picture_->format);
  const ConverterLayout layout = LayoutForDecoded(decoded_);
  format_.pixelFormat = layout.format;
  format_.width = picture_->width;
  format_.height = picture_->height;
  format_.rate = StreamRate(*stream);
  format_.interlaceFlags =
      InterlaceFlagsFor(FieldOrderOf(*picture_, stream->codecpar->field_order), format_.rate);
  format_.chromaSiting = SitingOf(stream->codecpar->chroma_location);
  format_.colourRange = RangeOf(stream->codecpar->color_range, decoded_);
  const AVRational aspect = av_guess_sample_aspect_ratio(demuxer_, stream, picture_);
  if (aspect.num > 0 && aspect.den > 0) {
    format_.aspectX = static_cast<uint32_t>(aspect.num);
    format_.aspectY = static_cast<uint32_t>(aspect.den);
  }
  try {
    // Called for its exception alone: a size that the layout cannot hold is refused at opening,
    // not at the first read.
    FrameBytes(format_);
  } catch (const MediaError& e) {
    throw UnusableError("its " + AvPixelFormatName(decoded_) +
                        " video cannot be converted: " + e.what());
  }
  if (!layout.exact) {
    note_ = AvPixelFormatName(decoded_) + " video goes to the converter as " +
            PixelFormatName(layout.format) + " through libswscale";
  }
  if (stream->nb_frames > 0) {
    declaredFrames_ = stream->nb_frames;
    declaredExactly_ = true;
  } else {
    const int64_t duration =
        stream->duration > 0 ? av_rescale_q(stream->duration, stream->time_base, kUnits)
        : demuxer_->duration > 0
            ? av_rescale_q(demuxer_->duration, AVRational{1, AV_TIME_BASE}, kUnits)
            : -1;
    if (duration > 0) {
      const Rate& rate = format_.rate;
      // Ten seconds are 100000000 units; at 30000/1001 that is 299.7, rounded to 300 frames.
      declaredFrames_ = av_rescale(duration, rate.num, rate.den * 10000000);
    }
  }
  // Whichever source is used, the first frame given out starts at 0: a stamped one has its own
  // stamp subtracted, and an unstamped one takes the initial lastStop_.
  originTs_ = picture_->best_effort_timestamp != AV_NOPTS_VALUE ? picture_->best_effort_timestamp
              : stream->start_time != AV_NOPTS_VALUE            ? stream->start_time
                                                                : 0;
  importer_ = std::make_unique<PictureImporter>(format_);
}

LibavReader::~LibavReader() { Release(); }

// Also runs after an Open that stopped halfway; the libav free functions accept null pointers. The
// demuxer is closed before the I/O context it reads through.
void LibavReader::Release() {
  for (AVPacket* p : held_) av_packet_free(&p);
  held_.clear();
  av_packet_free(&packet_);
  av_frame_free(&picture_);
  av_frame_free(&ahead_);
  avcodec_free_context(&decoder_);
  avformat_close_input(&demuxer_);
  CloseIoContext(io_);
}

// Asks the decoder for a picture first and feeds it one packet only when it reports EAGAIN, so a
// packet is not sent while finished pictures are waiting. One packet may yield no picture or
// several, hence the loop.
bool LibavReader::DecodeNext(AVFrame* into) {
  for (;;) {
    int r = avcodec_receive_frame(decoder_, into);
    if (r == 0) return true;
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) {  // a picture that did not decode; the next ones may
      ++lost_;
      continue;
    }
    if (draining_) return false;
    r = av_read_frame(demuxer_, packet_);
    if (r < 0) {
      // A read error ends the stream as its real end does, so the pictures already inside the
      // decoder still come out; the text is kept for the warning.
      if (r != AVERROR_EOF) readError_ = AvErrorText(r);
      draining_ = true;
      // A null packet starts the flush: the decoder gives out its delayed pictures and then
      // AVERROR_EOF.
      avcodec_send_packet(decoder_, nullptr);
      continue;
    }
    if (packet_->stream_index == videoIndex_) {
      r = avcodec_send_packet(decoder_, packet_);
      av_packet_unref(packet_);
      if (r < 0) ++lost_;
    } else {
      HandOn(packet_);
    }
  }
}

// Leaves the packet empty on each path that returns (dropped, taken by the sink, or moved into
// held_), so that DecodeNext can read the next one into it.
void LibavReader::HandOn(AVPacket* packet) {
  const AVMediaType type = demuxer_->streams[packet->stream_index]->codecpar->codec_type;
  if ((type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE) ||
      (sink_ == nullptr && streaming_)) {
    av_packet_unref(packet);
    return;
  }
  if (sink_ != nullptr) {
    Deliver(packet);
    return;
  }
  PacketPtr p(av_packet_alloc());
  if (!p) throw MediaError("out of memory for a packet");
  av_packet_move_ref(p.get(), packet);
  held_.push_back(p.release());
}

// The origin is in the video's time base and must be converted before it is subtracted. An origin
// of 3600 at 1/90000 is 1920 at 1/48000. Packets from before the first picture get negative times.
void LibavReader::Deliver(AVPacket* packet) {
  const int64_t shift = av_rescale_q(originTs_, demuxer_->streams[videoIndex_]->time_base,
                                     demuxer_->streams[packet->stream_index]->time_base);
  if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
  if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
  sink_->WriteSidePacket(packet);
}

std::vector<std::string> LibavReader::SideStreamNames() const {
  std::vector<std::string> names;
  for (unsigned i = 0; i < demuxer_->nb_streams; ++i) {
    if (static_cast<int>(i) == videoIndex_) continue;
    const AVCodecParameters* par = demuxer_->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO || par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      names.push_back(SideStreamName(*demuxer_, static_cast<int>(i)));
    }
  }
  return names;
}

// Sets sink_ first because Deliver writes to it, then empties the queue from the front, so the
// sink sees the packets in file order. The sink takes the data; the PacketPtr frees the packet
// itself.
void LibavReader::AttachPacketSink(PacketSink* sink) {
  sink_ = sink;
  while (!held_.empty()) {
    PacketPtr p(held_.front());
    held_.pop_front();
    Deliver(p.get());
  }
}

int64_t LibavReader::Units(int64_t ts) const {
  return av_rescale_q(ts, demuxer_->streams[videoIndex_]->time_base, kUnits);
}

// Matroska and WebM keep times in milliseconds, so a 30000/1001 recording arrives at 0, 33, 67,
// 100 ms: off its own frame grid by up to half a tick, enough to move a field or a frame into
// the next output slot. A time within one tick of the stream's grid goes back onto it; a time
// further off (a variable rate, a gap) is kept as it is.
int64_t LibavReader::OnFrameGrid(int64_t t) const {
  // One tick of the time base in 100 ns units, 10000 for milliseconds. At 30000/1001 a stamp of 33
  // ms is 330000, nearest to frame 1 at about 333667; the difference of some 3667 is within a
  // tick, so the grid time is returned.
  const int64_t tick = Units(1);
  const Rate& r = format_.rate;
  if (tick <= 1 || t < 0) return t;
  const int64_t n = av_rescale_rnd(t, r.num, r.den * 10'000'000, AV_ROUND_NEAR_INF);
  const int64_t onGrid = FrameStart(r, n);
  return onGrid - t <= tick && t - onGrid <= tick ? onGrid : t;
}

bool LibavReader::ReadFrame(std::vector<uint8_t>& frame) {
  if (!NextPicture()) return false;
  frame.resize(static_cast<size_t>(FrameBytes(format_)));
  importer_->Import(*picture_, frame.data());
  av_frame_unref(picture_);
  return true;
}

bool LibavReader::ReadFrameInto(uint8_t* data, size_t capacity) {
  // Checked before a picture is taken, so that a failure here does not use one up.
  CheckFits(capacity);
  if (!NextPicture()) return false;
  importer_->Import(*picture_, data);
  av_frame_unref(picture_);
  return true;
}

bool LibavReader::NextPicture() {
  // The first read settles the held packets: without a sink they are freed, and from then on
  // HandOn drops new ones instead of queueing them.
  if (!streaming_) {
    streaming_ = true;
    if (sink_ == nullptr) {
      for (AVPacket* p : held_) av_packet_free(&p);
      held_.clear();
    }
  }
  if (haveAhead_) {
    // av_frame_move_ref overwrites its target without releasing it, so picture_ is emptied first.
    av_frame_unref(picture_);
    av_frame_move_ref(picture_, ahead_);
    haveAhead_ = false;
  } else if (!pending_ && !DecodeNext(picture_)) {
    SetWarning();
    return false;
  }
  pending_ = false;
  ++given_;
  // A frame's time never goes back: one stamped no later than the frame before follows it.
  const int64_t ts = picture_->best_effort_timestamp;
  // A picture without a stamp starts where the one before it stopped.
  int64_t start = ts == AV_NOPTS_VALUE ? lastStop_ : OnFrameGrid(Units(ts - originTs_));
  if (lastStart_ >= 0 && start <= lastStart_)
    start = lastStop_ > lastStart_ ? lastStop_ : lastStart_ + 1;
  int64_t duration =
      picture_->pkt_duration > 0 ? Units(picture_->pkt_duration) : AvgTimePerFrame(format_.rate);
  // Keeps stop after start even when the duration rounds to nothing.
  if (duration < 1) duration = 1;
  int64_t stop = OnFrameGrid(start + duration);
  // A frame stays until the next one starts: a variable-rate recording's durations, missing or
  // shorter than the gap to the next frame, would let the converter show the next frame early.
  haveAhead_ = DecodeNext(ahead_);
  if (haveAhead_ && ahead_->best_effort_timestamp != AV_NOPTS_VALUE) {
    const int64_t next = OnFrameGrid(Units(ahead_->best_effort_timestamp - originTs_));
    if (next > stop) stop = next;
  }
  lastStart_ = start;
  // Snapping to the grid can pull stop back onto start when the duration is shorter than a tick;
  // the plain sum is used then.
  lastStop_ = stop > start ? stop : start + duration;
  return true;
}

void LibavReader::SetWarning() {
  std::vector<std::string> parts;
  if (lost_ > 0) {
    parts.push_back(std::to_string(lost_) + " video frame" + (lost_ == 1 ? "" : "s") +
                    " could not be decoded; the others were converted");
  }
  if (!readError_.empty()) parts.push_back("reading stopped early: " + readError_);
  // A length told from the duration may be one frame off, and is no count at all for a
  // recording of variable rate or with gaps: said as what it is.
  if (declaredFrames_ > 0 && given_ + (declaredExactly_ ? 0 : 1) < declaredFrames_) {
    // With 300 frames estimated from the duration, 299 read pass without remark and 298 are
    // reported. An exact count of 300 already reports 299.
    parts.push_back(declaredExactly_
                        ? "only " + std::to_string(given_) + " of its " +
                              std::to_string(declaredFrames_) + " frames could be read"
                        : std::to_string(given_) + " frames were read where its duration holds " +
                              std::to_string(declaredFrames_) + " at " + FormatRate(format_.rate) +
                              " frames/s (frames lost, or a variable rate)");
  }
  for (const std::string& part : parts) warning_ += (warning_.empty() ? "" : "; ") + part;
}

bool LibavReader::FrameTimes(int64_t& start, int64_t& stop) const {
  // Starts given out are 0 or more, so -1 means that no frame has been read yet.
  if (lastStart_ < 0) return false;
  start = lastStart_;
  stop = lastStop_;
  return true;
}
