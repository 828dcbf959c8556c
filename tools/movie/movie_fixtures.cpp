/*
 * Produces small test media entirely in memory with FFmpeg. write_movie encodes solid-colour or
 * moving-pattern YUV 4:2:0 pictures and an optional stereo sine tone, and interleaves both streams
 * by timestamp into a muxer. The muxer writes through MemoryOut's callbacks into a growable byte
 * vector. encoded_tone runs the same tone through one mono encoder and concatenates the raw
 * packets. The unique_ptr aliases free every codec context, frame and packet on each early return.
 */
#include "movie_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

namespace mireta::movie_fixtures {
namespace {

// Deleters for the libav objects: the free functions take a pointer to the pointer, so each
// operator() passes the address of its local copy.
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// A growing file in memory that the muxer may seek in.
struct MemoryOut {
  // The file contents; they may be longer than `at` after a backward seek.
  std::vector<std::uint8_t> bytes;
  // Current write position; seeks may move it before or past the end.
  std::size_t at = 0;
  // Writes at `at` and grows the vector first when the write runs past its end, so a seek beyond
  // the end followed by a write leaves zero bytes in the gap.
  static int write(void* opaque, std::uint8_t* buf, int size) {
    auto* m = static_cast<MemoryOut*>(opaque);
    const auto n = static_cast<std::size_t>(size);
    if (m->bytes.size() < m->at + n) m->bytes.resize(m->at + n);
    std::memcpy(m->bytes.data() + m->at, buf, n);
    m->at += n;
    return size;
  }
  // AVSEEK_SIZE asks only for the total size. Otherwise the offset is taken from the start, the
  // current position or the end, with AVSEEK_FORCE masked off, and positions before 0 are refused
  // with -1.
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<MemoryOut*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(m->bytes.size());
    std::int64_t base = 0;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) base = static_cast<std::int64_t>(m->at);
    if ((whence & ~AVSEEK_FORCE) == SEEK_END) base = static_cast<std::int64_t>(m->bytes.size());
    if (base + offset < 0) return -1;
    m->at = static_cast<std::size_t>(base + offset);
    return static_cast<std::int64_t>(m->at);
  }
};

// Converts 0xRRGGBB to limited-range BT.601 YUV and fills every plane. For example, 0xFF0000 gives
// y = round(16 + 65.535) = 82, u = round(128 - 37.74) = 90 and v = round(128 + 111.945) = 240.
void fill_colour(AVFrame& f, std::uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const auto y = static_cast<std::uint8_t>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
  const auto u = static_cast<std::uint8_t>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
  const auto v = static_cast<std::uint8_t>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
  // Rows are set separately because linesize may be wider than the picture.
  for (int row = 0; row < f.height; ++row) std::memset(f.data[0] + row * f.linesize[0], y, f.width);
  // In 4:2:0 the chroma planes have half the rows and columns, rounded up, so a 33-pixel side
  // needs 17 chroma samples.
  for (int row = 0; row < (f.height + 1) / 2; ++row) {
    std::memset(f.data[1] + row * f.linesize[1], u, (f.width + 1) / 2);
    std::memset(f.data[2] + row * f.linesize[2], v, (f.width + 1) / 2);
  }
}

// Gives each frame `n` a different picture: luma is a diagonal gradient XORed with row/8, and both
// chroma planes shift with n. The uint8 casts wrap the values modulo 256.
void fill_pattern(AVFrame& f, int n) {
  for (int row = 0; row < f.height; ++row)
    for (int x = 0; x < f.width; ++x)
      f.data[0][row * f.linesize[0] + x] =
          static_cast<std::uint8_t>((x * 3 + row + n * 5) ^ (row >> 3));
  for (int row = 0; row < (f.height + 1) / 2; ++row)
    for (int x = 0; x < (f.width + 1) / 2; ++x) {
      f.data[1][row * f.linesize[1] + x] = static_cast<std::uint8_t>(x + n * 2);
      f.data[2][row * f.linesize[2] + x] = static_cast<std::uint8_t>(row - n * 3);
    }
}

// Sample `i` of the tone into every channel of frame position `s`.
void put_sample(AVFrame& f, int s, double value) {
  // Interleaved formats store the channels side by side at s * channels + c. Planar formats use
  // one array per channel through extended_data.
  const int channels = f.ch_layout.nb_channels;
  for (int c = 0; c < channels; ++c) {
    switch (static_cast<AVSampleFormat>(f.format)) {
      case AV_SAMPLE_FMT_S16:
        // The tone peaks at 0.5, which gives 16383 in S16, so the scaling never overflows.
        reinterpret_cast<std::int16_t*>(f.data[0])[s * channels + c] =
            static_cast<std::int16_t>(value * 32767);
        break;
      case AV_SAMPLE_FMT_S16P:
        reinterpret_cast<std::int16_t*>(f.extended_data[c])[s] =
            static_cast<std::int16_t>(value * 32767);
        break;
      case AV_SAMPLE_FMT_FLT:
        reinterpret_cast<float*>(f.data[0])[s * channels + c] = static_cast<float>(value);
        break;
      case AV_SAMPLE_FMT_FLTP:
        reinterpret_cast<float*>(f.extended_data[c])[s] = static_cast<float>(value);
        break;
      case AV_SAMPLE_FMT_S32P:
        reinterpret_cast<std::int32_t*>(f.extended_data[c])[s] =
            static_cast<std::int32_t>(value * 2147483647.0);
        break;
      // Any other sample format leaves the frame untouched.
      default:
        break;
    }
  }
}

// Allocates and opens an encoder for `channels` at `rate`. It uses the codec's first listed sample
// format, or S16 when the codec lists none. It returns null when allocation or opening fails; the
// unique_ptr then frees the context.
Codec open_audio(const AVCodec* codec, int rate, int channels, bool global_header) {
  Codec c(avcodec_alloc_context3(codec));
  if (!c) return nullptr;
  c->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  c->sample_rate = rate;
  av_channel_layout_default(&c->ch_layout, channels);
  // GSM has one bit rate; the others take what suits a short tone.
  const bool gsm = codec->id == AV_CODEC_ID_GSM || codec->id == AV_CODEC_ID_GSM_MS;
  c->bit_rate = gsm ? 13000 : channels == 1 ? 64000 : 128000;
  // A time base of 1/rate makes pts count samples, which is what next_tone writes.
  c->time_base = {1, rate};
  // Needed when the container takes codec headers out of band; write_movie passes the muxer's
  // AVFMT_GLOBALHEADER flag here.
  if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
  return c;
}

// A reusable frame of the encoder's layout. Codecs that report frame_size 0 accept any frame size,
// and these get 1024 samples.
Frame audio_frame(const AVCodecContext& c) {
  Frame f(av_frame_alloc());
  f->format = c.sample_fmt;
  f->sample_rate = c.sample_rate;
  av_channel_layout_copy(&f->ch_layout, &c.ch_layout);
  f->nb_samples = c.frame_size > 0 ? c.frame_size : 1024;
  if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
  return f;
}

// Fills the next tone frame; false when the tone is over.
bool next_tone(AVFrame& f, std::int64_t& done, std::int64_t total, double hz) {
  // `done` counts samples already produced and `total` is the tone's length in samples.
  if (done >= total) return false;
  // The encoder may still hold a reference to the previous buffer; writing without this step would
  // change data it has not consumed.
  if (av_frame_make_writable(&f) < 0) return false;
  const int n = f.nb_samples;
  for (int s = 0; s < n; ++s) {
    const std::int64_t i = done + s;
    // The last frame is padded with silence. For example, 400 ms at 44100 Hz is 17640 samples;
    // with 1152-sample frames this makes 16 frames, and the last one has 360 tone samples.
    const double value =
        i < total
            ? 0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / f.sample_rate)
            : 0.0;
    put_sample(f, s, value);
  }
  f.pts = done;
  done += n;
  return true;
}

}  // namespace

// True when a libavcodec encoder with exactly this name can be found.
bool has_encoder(const std::string& name) {
  return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

// Returns an empty vector when the muxer or a requested encoder is not found, or when any step
// fails.
std::vector<std::uint8_t> write_movie(const MovieSpec& spec) {
  // Quiet: the program-stream muxer reports every late audio packet as an
  // error ("buffer underflow") although the file plays; real failures come
  // back as return values and end the write.
  av_log_set_level(AV_LOG_FATAL);
  const AVOutputFormat* format = av_guess_format(spec.container.c_str(), nullptr, nullptr);
  const AVCodec* vcodec = avcodec_find_encoder_by_name(spec.video_codec.c_str());
  const AVCodec* acodec =
      spec.audio_codec.empty() ? nullptr : avcodec_find_encoder_by_name(spec.audio_codec.c_str());
  // An empty audio_codec means video only; a named audio codec that cannot be found fails the
  // whole write.
  if (format == nullptr || vcodec == nullptr || (!spec.audio_codec.empty() && acodec == nullptr))
    return {};
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, format, nullptr, nullptr) < 0) return {};
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> holder(
      out, [](AVFormatContext* f) { avformat_free_context(f); });
  // Containers such as Matroska need codec extradata in the header, so both encoders get the
  // global-header flag.
  const bool global = (format->flags & AVFMT_GLOBALHEADER) != 0;

  Codec video(avcodec_alloc_context3(vcodec));
  video->width = spec.width;
  video->height = spec.height;
  video->time_base = {1, spec.fps};
  video->framerate = {spec.fps, 1};
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  // A keyframe every 5 frames and no B-frames keep packet order equal to display order.
  video->gop_size = 5;
  video->max_b_frames = 0;
  video->bit_rate = 800000;
  if (global) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(video.get(), vcodec, nullptr) < 0) return {};
  // The video stream is created first, so it gets stream index 0 and audio gets 1.
  AVStream* vs = avformat_new_stream(out, nullptr);
  avcodec_parameters_from_context(vs->codecpar, video.get());
  vs->time_base = video->time_base;

  Codec audio;
  AVStream* as = nullptr;
  if (acodec != nullptr) {
    // The movie's audio is always stereo.
    audio = open_audio(acodec, spec.audio_rate, 2, global);
    if (!audio) return {};
    as = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(as->codecpar, audio.get());
    // The muxer may replace this time base in avformat_write_header; send therefore rescales each
    // packet into st->time_base at write time.
    as->time_base = audio->time_base;
  }

  MemoryOut memory;
  constexpr int kIo = 4096;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIo));
  AVIOContext* io =
      avio_alloc_context(buffer, kIo, 1, &memory, nullptr, &MemoryOut::write, &MemoryOut::seek);
  out->pb = io;
  // Tells libavformat that pb belongs to the caller, so the format context does not close it; it
  // is released by hand below.
  out->flags |= AVFMT_FLAG_CUSTOM_IO;
  bool ok = avformat_write_header(out, nullptr) >= 0;

  Packet packet(av_packet_alloc());
  // Sends one frame, or null to start draining, then writes every ready packet. EAGAIN (needs more
  // input) and EOF (fully drained) both end the loop with success.
  auto send = [&](AVCodecContext* c, AVStream* st, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(c, packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      av_packet_rescale_ts(packet.get(), c->time_base, st->time_base);
      packet->stream_index = st->index;
      if (av_interleaved_write_frame(out, packet.get()) < 0) return false;
    }
  };

  Frame picture(av_frame_alloc());
  picture->format = video->pix_fmt;
  picture->width = spec.width;
  picture->height = spec.height;
  ok = ok && av_frame_get_buffer(picture.get(), 0) >= 0;
  Frame tone = audio ? audio_frame(*audio) : nullptr;
  // Computed in 64 bits: 44100 * 400 / 1000 = 17640 samples.
  const std::int64_t tone_total = audio ? std::int64_t{spec.audio_rate} * spec.audio_ms / 1000 : 0;
  std::int64_t tone_done = 0;
  int shown = 0;
  bool audio_open = audio != nullptr && tone != nullptr;
  // Runs until every picture is sent and the audio encoder has been flushed; any failure stops it.
  while (ok && (shown < spec.frames || audio_open)) {
    // Picks the stream that is behind in time. For example, with shown = 1 (0.04 s) and tone_done
    // = 1152 (about 0.026 s), the audio frame goes first.
    const bool video_first =
        shown < spec.frames &&
        (!audio_open || av_compare_ts(shown, video->time_base, tone_done, audio->time_base) <= 0);
    if (video_first) {
      ok = av_frame_make_writable(picture.get()) >= 0;
      if (!ok) break;
      // Colours cycle by frame number: with three colours, frame 3 reuses colours[0]. An empty
      // list gives 0, which is black.
      const std::uint32_t colour =
          spec.colours.empty()
              ? 0
              : spec.colours[static_cast<std::size_t>(shown) % spec.colours.size()];
      if (spec.moving_pattern)
        fill_pattern(*picture, shown);
      else
        fill_colour(*picture, colour);
      picture->pts = shown++;
      ok = send(video.get(), vs, picture.get());
    } else if (next_tone(*tone, tone_done, tone_total, spec.tone_hz)) {
      ok = send(audio.get(), as, tone.get());
    } else {
      // A null frame starts draining the audio encoder; audio_open then ends its part of the loop.
      ok = send(audio.get(), as, nullptr);
      audio_open = false;
    }
  }
  // The video encoder is flushed only after the loop, once all pictures have been sent.
  ok = ok && send(video.get(), vs, nullptr);
  ok = ok && av_write_trailer(out) >= 0;
  // Pushes the last buffered bytes into `memory` before the context is freed.
  avio_flush(io);
  // Frees the context's current buffer through io->buffer rather than the original `buffer`
  // pointer, then clears pb so the format context holds no dangling pointer.
  av_freep(&io->buffer);
  avio_context_free(&io);
  out->pb = nullptr;
  return ok ? memory.bytes : std::vector<std::uint8_t>{};
}

// Returns an empty vector when the encoder is missing or cannot be opened, or when a frame is
// refused.
std::vector<std::uint8_t> encoded_tone(const std::string& name, int rate, int ms, double hz) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (codec == nullptr) return {};
  Codec c = open_audio(codec, rate, 1, false);
  if (!c) return {};
  Frame f = audio_frame(*c);
  Packet packet(av_packet_alloc());
  if (!f || !packet) return {};
  std::vector<std::uint8_t> out;
  // Appends each ready packet's payload with no framing, and unrefs the packet so it can be
  // reused.
  auto drain = [&] {
    while (avcodec_receive_packet(c.get(), packet.get()) == 0) {
      out.insert(out.end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet.get());
    }
  };
  std::int64_t done = 0;
  // The multiplication is done in 64 bits so that large rate * ms values do not overflow int.
  const std::int64_t total = std::int64_t{rate} * ms / 1000;
  while (next_tone(*f, done, total, hz)) {
    if (avcodec_send_frame(c.get(), f.get()) < 0) return {};
    drain();
  }
  // The null frame flushes the encoder, and the final drain collects the packets it still held.
  avcodec_send_frame(c.get(), nullptr);
  drain();
  return out;
}

}  // namespace mireta::movie_fixtures
