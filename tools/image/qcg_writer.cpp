/*
 * Lays out .qcg files: a zeroed header of fixed size gets the magic, width, height and compression
 * kind. It is followed either by the raw pixel bytes or by two zlib streams whose unpacked and
 * packed sizes are also recorded in the header.
 */
#include "qcg_writer.h"

#include <zlib.h>

#include <cstring>

#include "image/qcg_format.h"

namespace mireta::image::qcg {
namespace {

// compressBound gives a buffer large enough for any input; compress2 sets size to the bytes
// produced, and the vector is trimmed to it.
std::vector<std::uint8_t> deflate_bytes(std::span<const std::uint8_t> in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), Z_BEST_SPEED);
  out.resize(size);
  return out;
}

// Little-endian into the existing header, which must already span at+4 bytes.
void put_at(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  // Skips memcpy for empty input, where data() may be null.
  if (!bytes.empty()) std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

}  // namespace

std::vector<std::uint8_t> write_qcg(std::int32_t width, std::int32_t height,
                                    std::span<const std::uint8_t> pixels, bool compressed) {
  std::vector<std::uint8_t> out(kHeaderSize, 0);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  put_at(out, kWidthOffset, static_cast<std::uint32_t>(width));
  put_at(out, kHeightOffset, static_cast<std::uint32_t>(height));
  const std::size_t total = std::size_t{4} * width * height;
  // pixels must hold at least 4 x width x height bytes; anything beyond is ignored.
  const auto data = pixels.first(total);
  if (!compressed) {
    put_at(out, kCompressionOffset, kRaw);
    append(out, data);
    return out;
  }
  put_at(out, kCompressionOffset, kZlibTwoParts);
  // The first part gets height/2 rows, rounded down; for 6x5 it holds 48 bytes and the second part
  // 72.
  const std::size_t split = std::size_t{4} * width * (height / 2);
  const auto part1 = deflate_bytes(data.first(split));
  const auto part2 = deflate_bytes(data.subspan(split));
  put_at(out, kPart1SizeOffset, static_cast<std::uint32_t>(split));
  put_at(out, kPart1PackedOffset, static_cast<std::uint32_t>(part1.size()));
  put_at(out, kPart2SizeOffset, static_cast<std::uint32_t>(total - split));
  put_at(out, kPart2PackedOffset, static_cast<std::uint32_t>(part2.size()));
  append(out, part1);
  append(out, part2);
  return out;
}

}  // namespace mireta::image::qcg
