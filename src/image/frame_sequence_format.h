// The frame-sequence file: a little-endian header, a table of frame blocks
// and JPEG frames (each optionally followed by a grey JPEG alpha image),
// scrambled by file position. Shared by the engine's reader and the writer.
//
//   0   8 bytes  tag for people reading the file (not read)
//   8   i32      frame count
//   12  i32      alpha flag (1: every frame carries an alpha image)
//   16  3 x i32  values kept for scripts
//   28  4 bytes  not read
//   32  count x i32 colour-data offsets, count x i32 colour lengths,
//       count x i32 alpha lengths; a frame's alpha data follows its colour data
//
// Every byte from the end of the table to the end of the file is XORed with
// kScramble[file offset mod 16].
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mireta::image::frameseq {

inline constexpr std::array<std::uint8_t, 8> kTag = {'M', 'R', 'F', 'S', 'E', 'Q', '0', '1'};
inline constexpr std::size_t kCountOffset = 8;
inline constexpr std::size_t kAlphaFlagOffset = 12;
inline constexpr std::size_t kValuesOffset = 16;
inline constexpr std::size_t kTableOffset = 32;
inline constexpr std::size_t kTableEntryBytes = 12;  // offset, colour length, alpha length

inline constexpr std::array<std::uint8_t, 16> kScramble = {
    0x5A, 0xC3, 0x17, 0x9E, 0x64, 0x2B, 0xF0, 0x81, 0x3D, 0xB6, 0x48, 0xE2, 0x0F, 0x7C, 0xA9, 0xD5};

// XORs `bytes`, which start at `file_offset` in the file, with the pattern.
// Applying it twice restores the bytes.
inline void scramble(std::span<std::uint8_t> bytes, std::size_t file_offset) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= kScramble[(file_offset + i) % 16];
}

struct FrameBlock {
  std::uint32_t offset = 0;
  std::uint32_t colour_length = 0;
  std::uint32_t alpha_length = 0;
};

struct Layout {
  std::int32_t alpha_flag = 0;
  std::array<std::int32_t, 3> values{};
  std::vector<FrameBlock> frames;
  std::size_t data_offset = kTableOffset;  // end of the table
};

// The header and table of `file`, when the count is not negative, the table
// fits and every frame's colour and alpha data lie between the end of the
// table and the end of the file; nullopt otherwise.
std::optional<Layout> read_layout(std::span<const std::uint8_t> file);

}  // namespace mireta::image::frameseq
