// The block a packaged executable carries after its built length v:
//   v+0  "QSER"
//   v+4  u32 X: start of the pack archive, relative to v
//   v+8  u32 screen-saver flag; non-zero: run as a screen saver, and the
//        length in bytes of the preview picture
//   v+12 u32 unused
//   v+16 the preview picture: a bitmap file (14-byte file header, 40-byte
//        information header with the width at byte 18 and the height at
//        byte 22, 24-bit pixels from byte 54 in bottom-up rows of exactly
//        width*3 bytes)
//   v+X  the pack archive
// All values are little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/files.h"

namespace mireta {

inline constexpr std::uint32_t kAppendedHeaderSize = 16;
inline constexpr std::uint32_t kPreviewHeaderSize = 54;
inline constexpr std::uint32_t kMaxPreviewSide = 8192;

enum class AppendedBlockStatus {
  kMissingBuiltLength,  // v == 0: the caller shows the "FS" box and ends
  kNotPackaged,         // no block: a development executable
  kPackaged,
  kArchiveOutOfRange,  // a block whose archive position lies at or past the end of the file
};

struct AppendedBlock {
  AppendedBlockStatus status = AppendedBlockStatus::kNotPackaged;
  std::uint64_t archive_position = 0;  // v + X
  bool screen_saver = false;
  std::uint32_t preview_length = 0;  // the screen-saver flag
  // The preview lies inside the file and is long enough for its own size.
  bool preview_in_range = false;
};

// Classifies the executable `file` whose built length is `built_length`.
AppendedBlock read_appended_block(std::uint32_t built_length,
                                  const platform::RandomAccessFile& file);

struct PreviewPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgr;  // rows top-down, width*3 bytes each
};

// Decodes a preview bitmap; nullopt for a picture that is too short, or whose
// width or height is not 1..8192 (the caller shows black).
std::optional<PreviewPicture> decode_preview_bitmap(std::span<const std::uint8_t> bytes);

// Reads and decodes the preview of a screen-saver block; nullopt when there is none or it is bad.
std::optional<PreviewPicture> load_preview(std::uint32_t built_length,
                                           const platform::RandomAccessFile& file);

// The preview bitmap file for `picture` (rows top-down in, bottom-up out).
std::vector<std::uint8_t> encode_preview_bitmap(const PreviewPicture& picture);

// `executable` (its size is the built length) with the block appended: the
// header, `preview` (empty: not a screen saver) and the archive right after.
std::vector<std::uint8_t> append_block(std::span<const std::uint8_t> executable,
                                       std::span<const std::uint8_t> preview,
                                       std::span<const std::uint8_t> archive);

}  // namespace mireta
