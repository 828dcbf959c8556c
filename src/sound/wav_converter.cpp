/*
 * Decodes a WAV data chunk in a non-PCM format into interleaved 16-bit little-endian PCM with
 * libavcodec. The format tag picks the decoder, and the context is set from the format chunk and
 * its extra bytes. MPEG audio goes through a parser that cuts out each frame, while other codecs
 * get fixed-size packets of whole blocks. Each decoded frame is drained into out, with every
 * sample converted to signed 16-bit. A null packet at the end flushes the frames the decoder still
 * holds.
 */
#include "sound/wav_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace mireta::sound {
namespace {

// The target packet size for the plain codecs, rounded down to whole blocks.
constexpr std::size_t kPcmChunk = 4096;

// Tag 3 picks the double decoder for 64-bit samples and the 32-bit float decoder for any other
// size. Unlisted tags give NONE, which the caller reports as kNoConversion.
AVCodecID codec_for(const WaveFormat& f) {
  switch (f.tag) {
    case 2:
      return AV_CODEC_ID_ADPCM_MS;
    case 0x11:
      return AV_CODEC_ID_ADPCM_IMA_WAV;
    case 6:
      return AV_CODEC_ID_PCM_ALAW;
    case 7:
      return AV_CODEC_ID_PCM_MULAW;
    case 3:
      return f.bits == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
    case 0x31:
      return AV_CODEC_ID_GSM_MS;
    case 0x55:
      return AV_CODEC_ID_MP3;
    default:
      return AV_CODEC_ID_NONE;
  }
}

// Deleters for unique_ptr: the free functions take the pointer's address, and av_parser_close
// takes the pointer itself.
struct ContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ParserFree {
  void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};

// The clamp keeps the scaled value inside int16: 1.0 gives 32767, -1.0 gives -32768 and 0.5 gives
// 16384.
std::int16_t to_s16(double v) {
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 32767.0 / 32768.0) * 32768.0));
}

// Sample s of channel c of a decoded frame, whatever its layout.
std::int16_t sample(const AVFrame& f, int c, int s) {
  const auto fmt = static_cast<AVSampleFormat>(f.format);
  const int channels = f.ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(fmt) != 0;
  const int plane = planar ? c : 0;
  const int index = planar ? s : s * channels + c;
  const std::uint8_t* p = f.extended_data[plane];
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const std::int16_t*>(p)[index];
    case AV_SAMPLE_FMT_S32:
      return static_cast<std::int16_t>(reinterpret_cast<const std::int32_t*>(p)[index] >> 16);
    case AV_SAMPLE_FMT_FLT:
      return to_s16(reinterpret_cast<const float*>(p)[index]);
    case AV_SAMPLE_FMT_DBL:
      return to_s16(reinterpret_cast<const double*>(p)[index]);
    case AV_SAMPLE_FMT_U8:
      return static_cast<std::int16_t>((p[index] - 128) << 8);
    default:
      return 0;
  }
}

// Takes frames until the decoder needs more input (EAGAIN) or has finished (EOF). Each sample is
// written low byte first. A frame whose channel count differs from the header fails. Unref lets
// the frame be reused.
bool drain(AVCodecContext& ctx, AVFrame& frame, int channels, std::vector<std::uint8_t>& out) {
  for (;;) {
    const int r = avcodec_receive_frame(&ctx, &frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    if (frame.ch_layout.nb_channels != channels) return false;
    for (int s = 0; s < frame.nb_samples; ++s)
      for (int c = 0; c < channels; ++c) {
        const auto v = static_cast<std::uint16_t>(sample(frame, c, s));
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    av_frame_unref(&frame);
  }
}

// MPEG audio frames have sizes of their own: the parser finds them in the
// data chunk before each goes to the decoder.
int decode_frames(AVCodecContext& ctx, AVFrame& frame, AVPacket& packet, int channels,
                  std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  std::unique_ptr<AVCodecParserContext, ParserFree> parser(av_parser_init(ctx.codec_id));
  if (!parser) return kConversionFailed;
  // The copy has zeroed padding past the data, because the parser and decoder may read up to the
  // padding size beyond the end.
  std::vector<std::uint8_t> padded(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(padded.data(), data.data(), data.size());
  std::size_t at = 0;
  bool flushed = false;
  while (!flushed) {
    std::uint8_t* frame_data = nullptr;
    int frame_size = 0;
    // left is capped to fit the parser's int size.
    const int left = static_cast<int>(std::min<std::size_t>(data.size() - at, INT32_MAX));
    const int used = av_parser_parse2(parser.get(), &ctx, &frame_data, &frame_size,
                                      left > 0 ? padded.data() + at : nullptr, left, AV_NOPTS_VALUE,
                                      AV_NOPTS_VALUE, 0);
    if (used < 0) return kConversionFailed;
    if (used == 0 && frame_size == 0 && left > 0) break;  // the parser stalls: nothing more
    at += static_cast<std::size_t>(used);
    // The call made with no data left flushes the parser's last frame, and the loop ends after it.
    flushed = left == 0;
    if (frame_size == 0) continue;
    packet.data = frame_data;
    packet.size = frame_size;
    // A damaged frame is skipped; the decoder finds the next one.
    if (avcodec_send_packet(&ctx, &packet) >= 0 && !drain(ctx, frame, channels, out))
      return kConversionFailed;
  }
  // The null packet flushes the decoder; drain then collects its remaining frames.
  avcodec_send_packet(&ctx, nullptr);
  return drain(ctx, frame, channels, out) ? 0 : kConversionFailed;
}

}  // namespace

// out is cleared first. On failure it keeps whatever was decoded before the failure. The zero
// block-align check also guards the division in the chunk size below.
int convert_to_pcm16(const WaveFormat& format, std::span<const std::uint8_t> extra,
                     std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  out.clear();
  const AVCodecID id = codec_for(format);
  const AVCodec* codec = id != AV_CODEC_ID_NONE ? avcodec_find_decoder(id) : nullptr;
  if (codec == nullptr || format.channels < 1 || format.channels > 2 || format.rate == 0 ||
      format.block_align == 0)
    return kNoConversion;
  std::unique_ptr<AVCodecContext, ContextFree> ctx(avcodec_alloc_context3(codec));
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!ctx || !frame || !packet) return kConversionFailed;
  // The rate is capped to fit the context's int field.
  ctx->sample_rate = static_cast<int>(std::min<std::uint32_t>(format.rate, INT32_MAX));
  av_channel_layout_default(&ctx->ch_layout, format.channels);
  ctx->block_align = format.block_align;
  ctx->bits_per_coded_sample = format.bits;
  if (!extra.empty()) {
    // The extra bytes are copied with zeroed padding, as libavcodec expects, and freed with the
    // context.
    ctx->extradata =
        static_cast<std::uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (ctx->extradata == nullptr) return kConversionFailed;
    std::memcpy(ctx->extradata, extra.data(), extra.size());
    ctx->extradata_size = static_cast<int>(extra.size());
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return kConversionFailed;
  if (id == AV_CODEC_ID_MP3) {
    return decode_frames(*ctx, *frame, *packet, format.channels, data, out);
  }
  // ADPCM and GSM decode whole blocks; the plain codecs take any whole number of samples.
  const bool blocks =
      id == AV_CODEC_ID_ADPCM_MS || id == AV_CODEC_ID_ADPCM_IMA_WAV || id == AV_CODEC_ID_GSM_MS;
  // Block codecs get one block per packet; the others get kPcmChunk / block_align blocks, with at
  // least one. Block align 4 gives 1024 × 4 = 4096; block align 6000 gives max(0, 1) × 6000 =
  // 6000.
  const std::size_t chunk =
      blocks ? format.block_align
             : std::max<std::size_t>(kPcmChunk / format.block_align, 1) * format.block_align;
  std::vector<std::uint8_t> padded(chunk + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t n = std::min(chunk, data.size() - at);
    if (blocks && n < chunk) break;  // a last partial block holds no whole samples
    std::memcpy(padded.data(), data.data() + at, n);
    // The padding after n is zeroed again, because a shorter last chunk would otherwise be
    // followed by bytes left from the previous chunk.
    std::memset(padded.data() + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet->data = padded.data();
    packet->size = static_cast<int>(n);
    if (avcodec_send_packet(ctx.get(), packet.get()) < 0) return kConversionFailed;
    if (!drain(*ctx, *frame, format.channels, out)) return kConversionFailed;
  }
  avcodec_send_packet(ctx.get(), nullptr);
  if (!drain(*ctx, *frame, format.channels, out)) return kConversionFailed;
  return 0;
}

}  // namespace mireta::sound
