/*
 * Builds audio test data: WAV images with overridable header fields, 16-bit PCM sample blocks, and
 * Ogg Vorbis streams encoded with libvorbis. wav_bytes assembles a RIFF container from a WavSpec.
 * sine16 and constant16 produce interleaved little-endian samples, which constant_wav wraps in a
 * default WavSpec. ogg_sine synthesises a tone for ogg_samples, which runs the encoder and
 * collects every Ogg page into one vector.
 */
#include "sound_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

namespace mireta::sound::fixtures {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_text(std::vector<std::uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::vector<std::uint8_t> wav_bytes(const WavSpec& spec) {
  std::vector<std::uint8_t> body;
  put_text(body, spec.wave);
  if (spec.with_fmt) {
    std::vector<std::uint8_t> fmt;
    put_u16(fmt, spec.tag);
    put_u16(fmt, spec.channels);
    put_u32(fmt, spec.rate);
    // Block align defaults to bytes per frame: 2 channels of 16 bits give 4, so a 22050 Hz rate
    // stores a byte rate of 88200.
    const std::uint16_t align =
        spec.block_align.value_or(static_cast<std::uint16_t>(spec.channels * spec.bits / 8));
    put_u32(fmt, spec.rate * align);
    put_u16(fmt, align);
    put_u16(fmt, spec.bits);
    // Resizing to fmt_size truncates or zero-pads the standard fields, and the chunk's size field
    // reports fmt_size.
    fmt.resize(spec.fmt_size, 0);
    put_text(body, "fmt ");
    put_u32(body, spec.fmt_size);
    body.insert(body.end(), fmt.begin(), fmt.end());
    // RIFF chunks are even-aligned, so an odd fmt body gets one pad byte that its size field does
    // not count.
    if ((fmt.size() & 1) != 0) body.push_back(0);
  }
  if (spec.with_data) {
    put_text(body, "data");
    // The data chunk gets no pad byte, and its size field may be overridden to disagree with the
    // bytes written.
    put_u32(body, spec.data_size_field.value_or(static_cast<std::uint32_t>(spec.data.size())));
    body.insert(body.end(), spec.data.begin(), spec.data.end());
  }
  std::vector<std::uint8_t> out;
  put_text(out, spec.riff);
  put_u32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> sine16(std::uint32_t frames, std::uint16_t channels, std::uint32_t rate,
                                 double hz, double amplitude) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t i = 0; i < frames; ++i) {
    // The same rounded sample goes to every channel of a frame; amplitude 0.5 at a peak gives
    // lround(16383.5) = 16384.
    const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate);
    for (std::uint16_t c = 0; c < channels; ++c)
      put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
  }
  return out;
}

std::vector<std::uint8_t> constant16(std::uint32_t frames, std::uint16_t channels,
                                     std::int16_t value) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t i = 0; i < frames * channels; ++i)
    put_u16(out, static_cast<std::uint16_t>(value));
  return out;
}

std::vector<std::uint8_t> constant_wav(std::uint32_t ms, std::uint32_t rate, std::uint16_t channels,
                                       std::int16_t value) {
  WavSpec spec;
  spec.channels = channels;
  spec.rate = rate;
  // The frame count truncates: 44100 Hz for 10 ms gives 441 frames.
  spec.data = constant16(rate * ms / 1000, channels, value);
  return wav_bytes(spec);
}

std::vector<std::uint8_t> ogg_sine(std::uint32_t ms, std::uint16_t channels, std::uint32_t rate,
                                   double hz, int serial) {
  std::vector<float> samples(rate * ms / 1000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
  return ogg_samples(samples, channels, rate, serial);
}

std::vector<std::uint8_t> ogg_samples(const std::vector<float>& samples, std::uint16_t channels,
                                      std::uint32_t rate, int serial) {
  std::vector<std::uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // If the VBR setup at quality 0.1 fails, an empty vector is returned.
  if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), 0.1f) != 0) return out;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  // The three header packets are flushed onto their own pages before any audio is encoded.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  auto take = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) take(page);
  const auto frames = static_cast<std::uint32_t>(samples.size());
  constexpr std::uint32_t kChunk = 1024;
  // Frames go in blocks of up to 1024; once all are written n is 0, so vorbis_analysis_wrote(0)
  // marks end of stream and done moves past frames to end the loop after that last drain. 2500
  // frames go in as 1024, 1024, 452, then 0.
  for (std::uint32_t done = 0; done <= frames;) {
    const std::uint32_t n = std::min(kChunk, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
      done = frames + 1;
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint16_t c = 0; c < channels; ++c) buffer[c][i] = samples[done + i];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    // Drains finished blocks into packets and packets into full pages after each write; the final
    // flush emits the partial last page.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) take(page);
      }
    }
  }
  while (ogg_stream_flush(&os, &page) != 0) take(page);
  // State is cleared in the reverse order of its initialisation.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace mireta::sound::fixtures
