/*
 * Decodes a movie from a random-access file with FFmpeg. open() puts custom read and seek
 * callbacks over the file and opens the container with a format whitelist, no protocols and a
 * refusal of nested opens. It then takes the best video stream and, when an audio rate is given,
 * the audio stream related to it, opening a decoder for each. step() is called repeatedly: it
 * reads one packet, feeds its decoder and drains every ready frame until the end or a failure.
 * Video becomes BGRA MovieFrames with millisecond timestamps, and audio becomes interleaved stereo
 * 16-bit samples at the requested rate. interrupt() sets a flag that step() and FFmpeg's blocking
 * calls both check.
 */
#include "sound/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mireta::sound {
namespace {

// The I/O buffer comes from av_malloc and is handed to the AVIOContext.
constexpr int kIoBufferSize = 64 * 1024;
// Containers a game's movie may come in; anything else is not probed, so a
// playlist or a concatenation list can never make FFmpeg open other files.
constexpr const char* kFormatWhitelist =
    "mpeg,mpegvideo,mpegts,m4v,h264,hevc,avi,asf,mov,matroska,ogg,flv,ivf";
// Packets in a row that no decoder accepts before the movie counts as broken.
constexpr int kMaxBadPackets = 256;
constexpr AVRational kMilliseconds{1, 1000};
constexpr AVRational kTimeBase{1, AV_TIME_BASE};

struct FormatFree {
  // avformat_close_input takes the pointer's address and nulls it.
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoFree {
  void operator()(AVIOContext* io) const {
    // avio_context_free does not free the I/O buffer, and FFmpeg may have replaced it, so the
    // current io->buffer is the one freed.
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

// Installed as io_open: any attempt by a demuxer to open another file fails with EPERM.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

struct MovieDecoder::State {
  std::unique_ptr<platform::RandomAccessFile> file;
  std::uint64_t position = 0;
  // Set by interrupt(), possibly from another thread, and read by step() and by FFmpeg through
  // interrupt_check.
  std::atomic<bool> interrupted{false};

  // Members are destroyed in reverse order, so the decoders and the format context go before io,
  // which the format context reads through.
  std::unique_ptr<AVIOContext, IoFree> io;
  std::unique_ptr<AVFormatContext, FormatFree> format;
  std::unique_ptr<AVCodecContext, CodecFree> video;
  std::unique_ptr<AVCodecContext, CodecFree> audio;
  std::unique_ptr<AVFrame, FrameFree> frame;
  std::unique_ptr<AVPacket, PacketFree> packet;
  std::unique_ptr<SwsContext, SwsFree> scaler;
  std::unique_ptr<SwrContext, SwrFree> resampler;
  int video_stream = -1;
  int audio_stream = -1;
  std::int32_t audio_rate = 0;
  std::int32_t target_w = 0, target_h = 0;
  std::int64_t last_video_ms = -1;
  std::int64_t frame_ms = 33;
  bool input_done = false;
  int bad_packets = 0;
  std::vector<std::int16_t> resampled;

  // Reads at most what remains: with a total of 1000, position 900 and a request of 65536, it
  // returns 100 bytes. At the end it returns AVERROR_EOF.
  static int read(void* opaque, std::uint8_t* buffer, int size) {
    auto* s = static_cast<State*>(opaque);
    const std::uint64_t total = s->file->size();
    if (s->position >= total || size <= 0) return AVERROR_EOF;
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), total - s->position));
    if (!s->file->read_at(s->position, std::span(buffer, n))) return AVERROR(EIO);
    s->position += n;
    return static_cast<int>(n);
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<State*>(opaque);
    const auto total = static_cast<std::int64_t>(s->file->size());
    // AVSEEK_SIZE asks only for the file size; the position does not move.
    if (whence & AVSEEK_SIZE) return total;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        base = static_cast<std::int64_t>(s->position);
        break;
      case SEEK_END:
        base = total;
        break;
      default:
        return AVERROR(EINVAL);
    }
    // Rejecting offsets beyond the file's size before adding keeps base + offset from overflowing.
    if (offset > total || offset < -total) return AVERROR(EINVAL);
    const std::int64_t to = base + offset;
    // A target outside [0, total] fails and the position is left as it was.
    if (to < 0 || to > total) return AVERROR(EINVAL);
    s->position = static_cast<std::uint64_t>(to);
    return to;
  }

  static int interrupt_check(void* opaque) {
    return static_cast<State*>(opaque)->interrupted.load(std::memory_order_relaxed) ? 1 : 0;
  }

  // A known container start time replaces the stream's own; with time base 1/90000 and start 0,
  // timestamp 90000 becomes 1000 ms.
  std::int64_t to_ms(std::int64_t ts, int stream) const {
    const AVStream* st = format->streams[stream];
    std::int64_t start = 0;
    if (st->start_time != AV_NOPTS_VALUE) start = st->start_time;
    if (format->start_time != AV_NOPTS_VALUE)
      start = av_rescale_q(format->start_time, kTimeBase, st->time_base);
    return av_rescale_q(ts - start, st->time_base, kMilliseconds);
  }

  std::unique_ptr<AVCodecContext, CodecFree> open_decoder(int stream) {
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) return nullptr;
    // Tells the decoder the units of the packet timestamps it receives.
    ctx->pkt_timebase = format->streams[stream]->time_base;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
  }

  bool convert_video(std::vector<MovieFrame>& out) {
    const AVFrame& f = *frame;
    if (f.width <= 0 || f.height <= 0 || f.width > kMaxMovieSide || f.height > kMaxMovieSide)
      return false;
    // A target side of 0 means the frame's own size.
    const std::int32_t w = target_w > 0 ? target_w : f.width;
    const std::int32_t h = target_h > 0 ? target_h : f.height;
    // sws_getCachedContext reuses the context when the parameters match, or frees it and makes a
    // new one; hence release() into it and reset() from its result.
    scaler.reset(sws_getCachedContext(scaler.release(), f.width, f.height,
                                      static_cast<AVPixelFormat>(f.format), w, h, AV_PIX_FMT_BGRA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return false;
    MovieFrame m;
    m.width = w;
    m.height = h;
    m.bgra.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::uint8_t* planes[4] = {m.bgra.data(), nullptr, nullptr, nullptr};
    // A packed BGRA picture: one plane, 4 bytes per pixel, no row padding.
    int strides[4] = {w * 4, 0, 0, 0};
    // sws_scale returns the number of output rows; anything short of h counts as a failure.
    if (sws_scale(scaler.get(), f.data, f.linesize, 0, f.height, planes, strides) != h)
      return false;
    const std::int64_t ts = f.best_effort_timestamp;
    // A frame without a timestamp follows the last one by one frame time; a first such frame gets
    // -1 + 33 = 32 ms.
    m.pts_ms = ts != AV_NOPTS_VALUE ? to_ms(ts, video_stream) : last_video_ms + frame_ms;
    // Timestamps that run backwards (a damaged stream) still go forwards.
    if (m.pts_ms < last_video_ms) m.pts_ms = last_video_ms;
    // Negative times, from a stream starting before its container, are held at 0.
    if (m.pts_ms < 0) m.pts_ms = 0;
    last_video_ms = m.pts_ms;
    out.push_back(std::move(m));
    return true;
  }

  bool convert_audio(std::vector<std::int16_t>& out) {
    AVFrame& f = *frame;
    // The resampler is built from the first audio frame's layout, format and rate, and later
    // frames go through that same context.
    if (!resampler) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      SwrContext* r = nullptr;
      if (swr_alloc_set_opts2(&r, &stereo, AV_SAMPLE_FMT_S16, audio_rate, &f.ch_layout,
                              static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr) < 0)
        return false;
      resampler.reset(r);
      if (swr_init(r) < 0) return false;
    }
    const int room = swr_get_out_samples(resampler.get(), f.nb_samples);
    if (room < 0) return false;
    // swr_get_out_samples gives an upper bound per channel, buffered input included; times 2 for
    // interleaved stereo, plus a spare frame.
    resampled.resize(static_cast<std::size_t>(room) * 2 + 2);
    std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(resampled.data())};
    const int n = swr_convert(resampler.get(), dst, room,
                              const_cast<const std::uint8_t**>(f.extended_data), f.nb_samples);
    if (n < 0) return false;
    // n is per channel, so 2n interleaved samples are appended.
    out.insert(out.end(), resampled.begin(),
               resampled.begin() + static_cast<std::ptrdiff_t>(n) * 2);
    return true;
  }

  // Every frame the decoder has ready; false when one cannot be converted.
  bool drain(AVCodecContext& ctx, bool is_video, std::vector<MovieFrame>& frames,
             std::vector<std::int16_t>& samples) {
    for (;;) {
      const int r = avcodec_receive_frame(&ctx, frame.get());
      // EAGAIN and EOF mean nothing more is ready yet or at all.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return true;  // a damaged frame is skipped
      const bool ok = is_video ? convert_video(frames) : convert_audio(samples);
      // The frame is unreferenced before the result is checked, so it is empty for the next
      // receive either way.
      av_frame_unref(frame.get());
      if (!ok) return false;
    }
  }
};

MovieDecoder::MovieDecoder(std::unique_ptr<State> state) : s_(std::move(state)) {}
MovieDecoder::~MovieDecoder() = default;

std::unique_ptr<MovieDecoder> MovieDecoder::open(std::unique_ptr<platform::RandomAccessFile> file,
                                                 std::int32_t audio_rate) {
  if (!file) return nullptr;
  auto s = std::make_unique<State>();
  s->file = std::move(file);
  s->audio_rate = audio_rate;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return nullptr;
  // Read-only I/O (write flag 0, no write callback). The opaque pointer is the State on the heap,
  // which stays at the same address when it moves into the decoder.
  s->io.reset(
      avio_alloc_context(buffer, kIoBufferSize, 0, s.get(), &State::read, nullptr, &State::seek));
  if (!s->io) {
    // No context owns the buffer yet, so it is freed here.
    av_free(buffer);
    return nullptr;
  }
  AVFormatContext* f = avformat_alloc_context();
  if (f == nullptr) return nullptr;
  f->pb = s->io.get();
  // With custom I/O, closing the format context leaves pb alone; IoFree frees it.
  f->flags |= AVFMT_FLAG_CUSTOM_IO;
  f->io_open = &refuse_nested_open;
  // Lets FFmpeg's blocking calls stop once interrupt() has been called.
  f->interrupt_callback = {&State::interrupt_check, s.get()};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
  // No protocol may be opened, so the container is read only through the callbacks.
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  const int opened = avformat_open_input(&f, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return nullptr;  // f is freed on failure
  s->format.reset(f);
  if (avformat_find_stream_info(f, nullptr) < 0) return nullptr;
  // A negative result means no video; a movie with audio alone may still open.
  s->video_stream = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->video_stream >= 0) {
    s->video = s->open_decoder(s->video_stream);
    const AVCodecParameters* par = f->streams[s->video_stream]->codecpar;
    // A video stream that cannot be decoded or whose size is outside 1 to kMaxMovieSide refuses
    // the whole movie.
    if (!s->video || par->width <= 0 || par->height <= 0 || par->width > kMaxMovieSide ||
        par->height > kMaxMovieSide)
      return nullptr;
    const AVRational rate = f->streams[s->video_stream]->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0)
      s->frame_ms = std::max<std::int64_t>(1, av_rescale(1000, rate.den, rate.num));
  }
  if (audio_rate > 0) {
    // Passing the video stream prefers the audio that belongs with it; with no video it is
    // negative and means no preference.
    s->audio_stream = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, s->video_stream, nullptr, 0);
    if (s->audio_stream >= 0) {
      s->audio = s->open_decoder(s->audio_stream);
      if (!s->audio) s->audio_stream = -1;  // the pictures still play
    }
  }
  // At least one decoder must have opened.
  if (!s->video && !s->audio) return nullptr;
  s->frame.reset(av_frame_alloc());
  s->packet.reset(av_packet_alloc());
  if (!s->frame || !s->packet) return nullptr;
  return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(s)));
}

bool MovieDecoder::has_video() const {
  return s_->video != nullptr;
}
bool MovieDecoder::has_audio() const {
  return s_->audio != nullptr;
}
std::int32_t MovieDecoder::video_width() const {
  return s_->video ? s_->video->width : 0;
}
std::int32_t MovieDecoder::video_height() const {
  return s_->video ? s_->video->height : 0;
}
std::int64_t MovieDecoder::duration_ms() const {
  const std::int64_t d = s_->format->duration;
  // An unknown or non-positive duration reads as 0.
  return d != AV_NOPTS_VALUE && d > 0 ? av_rescale_q(d, kTimeBase, kMilliseconds) : 0;
}

std::int64_t MovieDecoder::frame_duration_ms() const {
  return s_->frame_ms;
}

void MovieDecoder::set_frame_size(std::int32_t w, std::int32_t h) {
  if (w <= 0 || h <= 0) {
    s_->target_w = s_->target_h = 0;
    return;
  }
  // Each side is limited to kMaxMovieSide.
  s_->target_w = std::min(w, kMaxMovieSide);
  s_->target_h = std::min(h, kMaxMovieSide);
}

void MovieDecoder::interrupt() {
  s_->interrupted.store(true, std::memory_order_relaxed);
}

MovieDecoder::Step MovieDecoder::step(std::vector<MovieFrame>& frames,
                                      std::vector<std::int16_t>& audio) {
  State& s = *s_;
  // Once the input has ended, every later call returns kEnd straight away.
  if (s.input_done) return Step::kEnd;
  if (s.interrupted.load(std::memory_order_relaxed)) return Step::kFailed;
  // One packet per call, so the caller can stop or interrupt between packets.
  const int r = av_read_frame(s.format.get(), s.packet.get());
  if (r < 0) {
    // The end of the file, or a damaged tail: what was decoded plays.
    s.input_done = true;
    for (AVCodecContext* c : {s.video.get(), s.audio.get()}) {
      if (c == nullptr) continue;
      // A null packet puts the decoder into draining mode, so the frames it still holds come out
      // before kEnd.
      avcodec_send_packet(c, nullptr);
      if (!s.drain(*c, c == s.video.get(), frames, audio)) return Step::kFailed;
    }
    return Step::kEnd;
  }
  AVCodecContext* c = nullptr;
  if (s.packet->stream_index == s.video_stream) c = s.video.get();
  if (s.packet->stream_index == s.audio_stream) c = s.audio.get();
  // Packets of other streams, and of the audio stream when there is no audio decoder, are dropped.
  if (c == nullptr) {
    av_packet_unref(s.packet.get());
    return Step::kMore;
  }
  const int sent = avcodec_send_packet(c, s.packet.get());
  av_packet_unref(s.packet.get());
  if (sent < 0 && sent != AVERROR(EAGAIN)) {
    // Only refusals in a row count: any accepted packet resets the count, and more than
    // kMaxBadPackets fails the movie.
    if (++s.bad_packets > kMaxBadPackets) return Step::kFailed;
    return Step::kMore;
  }
  s.bad_packets = 0;
  return s.drain(*c, c == s.video.get(), frames, audio) ? Step::kMore : Step::kFailed;
}

}  // namespace mireta::sound
