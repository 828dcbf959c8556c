/*
 * Parses RIFF WAVE images held in memory. It checks the RIFF and WAVE tags, walks the chunks from
 * byte 12, and takes the first "fmt " and "data" chunks it finds. Their fields are read from an
 * 18-byte zero-filled copy, and the data size is clamped to the bytes present. It also checks
 * whether a format is plain PCM the mixer plays, and builds the keep-alive image.
 */
#include "sound/wav_reader.h"

#include <array>
#include <cstring>
#include <string_view>

#include "base/byte_reader.h"

namespace mireta::sound {
namespace {

constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kFormatArea = 18;

struct Chunk {
  std::string_view id;
  std::size_t offset = 0;  // of the body
  std::uint32_t size = 0;  // as written
};

// The chunks after "WAVE" until the image ends; false when a chunk's length
// runs past the image (the last one when it is "data" is kept, clamped).
bool walk(std::span<const std::uint8_t> image, std::vector<Chunk>& chunks) {
  ByteReader in(image);
  in.seek(12);
  while (in.remaining() >= kChunkHeader) {
    Chunk c;
    c.id = in.text(4);
    c.size = in.u32();
    c.offset = in.position();
    if (c.size > in.remaining()) {
      if (c.id != "data") return false;
      chunks.push_back(c);
      return true;
    }
    chunks.push_back(c);
    in.skip(c.size);
    if ((c.size & 1) != 0 && in.remaining() > 0) in.skip(1);
  }
  return true;
}

const Chunk* find(const std::vector<Chunk>& chunks, std::string_view id) {
  for (const Chunk& c : chunks)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

int read_wav(std::span<const std::uint8_t> image, WavInfo& info) {
  info = {};
  ByteReader head(image);
  if (head.text(4) != "RIFF" || !head.ok()) return kWavNotRiff;
  head.u32();
  if (head.text(4) != "WAVE" || !head.ok()) return kWavNotWave;
  std::vector<Chunk> chunks;
  const bool whole = walk(image, chunks);
  const Chunk* fmt = find(chunks, "fmt ");
  // A missing format chunk is reported before a failed walk, which otherwise gives kWavNoData.
  if (fmt == nullptr || fmt->offset + fmt->size > image.size()) return kWavNoFormat;
  if (!whole) return kWavNoData;
  std::array<std::uint8_t, kFormatArea> area{};
  // At most 18 bytes are copied into the zeroed area, so a short chunk reads as zeros. A standard
  // 16-byte chunk still fills all six fields read below.
  std::memcpy(area.data(), image.data() + fmt->offset,
              std::min<std::size_t>(fmt->size, kFormatArea));
  info.format_offset = fmt->offset;
  info.format_size = fmt->size;
  ByteReader f(area);
  info.format.tag = f.u16();
  info.format.channels = f.u16();
  info.format.rate = f.u32();
  info.format.bytes_per_second = f.u32();
  info.format.block_align = f.u16();
  info.format.bits = f.u16();
  const Chunk* data = find(chunks, "data");
  if (data == nullptr) return kWavNoData;
  info.data_offset = data->offset;
  // The data size is clamped to the bytes that follow the data offset.
  info.data_size = std::min<std::size_t>(data->size, image.size() - data->offset);
  return 0;
}

// Example: stereo 16-bit needs a block align of 2 × 16 / 8 = 4.
bool playable_pcm(const WaveFormat& format) {
  return (format.channels == 1 || format.channels == 2) &&
         (format.bits == 8 || format.bits == 16) && format.rate >= 100 && format.rate <= 200000 &&
         format.block_align == format.channels * format.bits / 8;
}

std::vector<std::uint8_t> keep_alive_wav() {
  constexpr std::uint32_t kSamples = 4000;
  std::vector<std::uint8_t> out;
  auto put = [&out](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  auto u32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&out](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put("RIFF");
  // The RIFF size is 36 plus the data bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header.
  u32(kSamples + 36);
  put("WAVE");
  put("fmt ");
  u32(16);
  u16(kWavePcm);
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  put("data");
  u32(kSamples);
  // 0x80 is the midpoint of unsigned 8-bit samples, and 4000 of them at 8000 Hz last half a
  // second.
  out.insert(out.end(), kSamples, std::uint8_t{0x80});
  return out;
}

}  // namespace mireta::sound
