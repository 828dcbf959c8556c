/*
 * Reads the header fields and the three column-wise arrays of the frame table with unchecked
 * little-endian loads. read_layout therefore bounds every offset by the file size before reading
 * it.
 */
#include "image/frame_sequence_format.h"

#include "base/byte_reader.h"

namespace mireta::image::frameseq {
namespace {

std::int32_t read_i32(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::int32_t>(load_le32(file.data() + at));
}

}  // namespace

std::optional<Layout> read_layout(std::span<const std::uint8_t> file) {
  if (file.size() < kTableOffset) return std::nullopt;
  const std::int32_t count = read_i32(file, kCountOffset);
  if (count < 0) return std::nullopt;
  const std::uint64_t n = static_cast<std::uint64_t>(count);
  // In 64-bit arithmetic a count of 2^31 - 1 gives about 25.8 billion, past any file size, so the
  // check fails instead of wrapping.
  const std::uint64_t data_offset = kTableOffset + kTableEntryBytes * n;
  if (data_offset > file.size()) return std::nullopt;
  Layout layout;
  layout.alpha_flag = read_i32(file, kAlphaFlagOffset);
  for (std::size_t i = 0; i < 3; ++i) layout.values[i] = read_i32(file, kValuesOffset + 4 * i);
  layout.data_offset = static_cast<std::size_t>(data_offset);
  layout.frames.reserve(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t offset = read_i32(file, kTableOffset + 4 * i);
    // Lengths sit in the second array, count entries after the offsets: with 3 frames, frame 1's
    // colour length is at 32 + 4 * 4 = 48.
    const std::int32_t colour = read_i32(file, kTableOffset + 4 * (n + i));
    const std::int32_t alpha = read_i32(file, kTableOffset + 4 * (2 * n + i));
    if (offset < 0 || colour < 0 || alpha < 0) return std::nullopt;
    const std::uint64_t end = std::uint64_t(offset) + std::uint64_t(colour) + std::uint64_t(alpha);
    if (std::uint64_t(offset) < data_offset || end > file.size()) return std::nullopt;
    layout.frames.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(colour),
                             static_cast<std::uint32_t>(alpha)});
  }
  return layout;
}

}  // namespace mireta::image::frameseq
