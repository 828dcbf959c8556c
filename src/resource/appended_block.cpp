// Reading and writing the block appended to a packaged executable.
#include "resource/appended_block.h"

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace mireta {
namespace {

// The first four bytes of the block; when they differ, read_appended_block treats the file as not
// packaged.
constexpr std::array<std::uint8_t, 4> kMagic = {'Q', 'S', 'E', 'R'};

struct PreviewSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Reads the width at byte 18 and the height at byte 22 as signed values; both callers pass at
// least kPreviewHeaderSize bytes.
PreviewSize read_preview_size(std::span<const std::uint8_t> header) {
  ByteReader reader(header);
  reader.seek(18);
  PreviewSize size;
  size.width = reader.i32();
  size.height = reader.i32();
  return size;
}

// Accepts 1..kMaxPreviewSide, so zero, negative (top-down bitmap) and oversized sides are all
// rejected.
bool side_ok(std::int32_t side) {
  return side >= 1 && static_cast<std::uint32_t>(side) <= kMaxPreviewSide;
}

// Computed in 64 bits: the largest accepted picture, 8192 x 8192, needs 201,326,592 bytes.
std::uint64_t pixel_bytes(const PreviewSize& size) {
  return static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) * 3;
}

// The preview's own size fits its length, and the length fits the file.
bool preview_fits(std::uint32_t built_length, std::uint32_t preview_length,
                  const platform::RandomAccessFile& file) {
  // room is the number of bytes from the end of the 16-byte header to the end of the file, the
  // most the preview may take.
  std::uint64_t room = file.size() - built_length - kAppendedHeaderSize;
  if (preview_length < kPreviewHeaderSize || preview_length > room) return false;
  std::array<std::uint8_t, kPreviewHeaderSize> header{};
  if (!file.read_at(static_cast<std::uint64_t>(built_length) + kAppendedHeaderSize, header)) {
    return false;
  }
  // Checks the declared size against the declared length, so a later read of preview_length bytes
  // holds every row; e.g. 4 x 2 needs 54 + 24 = 78 bytes.
  PreviewSize size = read_preview_size(header);
  return side_ok(size.width) && side_ok(size.height) &&
         kPreviewHeaderSize + pixel_bytes(size) <= preview_length;
}

}  // namespace

AppendedBlock read_appended_block(std::uint32_t built_length,
                                  const platform::RandomAccessFile& file) {
  AppendedBlock block;
  if (built_length == 0) {
    block.status = AppendedBlockStatus::kMissingBuiltLength;
    return block;
  }
  std::uint64_t size = file.size();
  std::array<std::uint8_t, kAppendedHeaderSize> header{};
  // Each of these cases, including a failed read or a wrong magic, leaves the default kNotPackaged
  // status.
  if (built_length == 4 || size == 0 || size == built_length ||
      !file.read_at(built_length, header) ||
      !std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    return block;
  }
  ByteReader reader(header);
  reader.skip(4);
  std::uint32_t archive_offset = reader.u32();
  block.preview_length = reader.u32();
  // screen_saver and preview_length come from the same header word.
  block.screen_saver = block.preview_length != 0;
  block.archive_position = static_cast<std::uint64_t>(built_length) + archive_offset;
  // Example: a built length of 1000 and an X of 94 give archive position 1094, which is kPackaged
  // only when the file is longer than that.
  block.status = block.archive_position < size ? AppendedBlockStatus::kPackaged
                                               : AppendedBlockStatus::kArchiveOutOfRange;
  // The preview is examined only for screen savers; otherwise preview_in_range stays false.
  block.preview_in_range =
      block.screen_saver && preview_fits(built_length, block.preview_length, file);
  return block;
}

std::optional<PreviewPicture> decode_preview_bitmap(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPreviewHeaderSize) return std::nullopt;
  PreviewSize size = read_preview_size(bytes);
  if (!side_ok(size.width) || !side_ok(size.height)) return std::nullopt;
  // Bytes after the pixels are ignored; only too few are rejected.
  if (kPreviewHeaderSize + pixel_bytes(size) > bytes.size()) return std::nullopt;
  PreviewPicture picture;
  picture.width = static_cast<std::uint32_t>(size.width);
  picture.height = static_cast<std::uint32_t>(size.height);
  std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
  picture.bgr.resize(stride * picture.height);
  for (std::size_t row = 0; row < picture.height; ++row) {
    // Rows are stored bottom-up.
    auto source = bytes.subspan(kPreviewHeaderSize + (picture.height - 1 - row) * stride, stride);
    std::copy(source.begin(), source.end(),
              picture.bgr.begin() + static_cast<std::ptrdiff_t>(row * stride));
  }
  return picture;
}

std::optional<PreviewPicture> load_preview(std::uint32_t built_length,
                                           const platform::RandomAccessFile& file) {
  AppendedBlock block = read_appended_block(built_length, file);
  // A missing block and a preview that failed preview_fits both stop here, before preview_length
  // bytes are allocated.
  if (block.status != AppendedBlockStatus::kPackaged || !block.preview_in_range) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(block.preview_length);
  if (!file.read_at(static_cast<std::uint64_t>(built_length) + kAppendedHeaderSize, bytes)) {
    return std::nullopt;
  }
  // decode_preview_bitmap repeats the size checks on the bytes actually read.
  return decode_preview_bitmap(bytes);
}

std::vector<std::uint8_t> encode_preview_bitmap(const PreviewPicture& picture) {
  std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
  // Rows are written without the usual 4-byte bitmap padding, which matches what
  // decode_preview_bitmap reads.
  auto pixels = static_cast<std::uint32_t>(stride * picture.height);
  std::vector<std::uint8_t> out = {'B', 'M'};
  bytes::put_u32(out, kPreviewHeaderSize + pixels);  // file size
  bytes::put_u32(out, 0);                            // reserved
  bytes::put_u32(out, kPreviewHeaderSize);           // pixel offset
  bytes::put_u32(out, 40);                           // information header size
  bytes::put_u32(out, picture.width);
  bytes::put_u32(out, picture.height);
  bytes::put_u16(out, 1);   // planes
  bytes::put_u16(out, 24);  // bits per pixel
  bytes::put_u32(out, 0);   // no compression
  bytes::put_u32(out, pixels);
  bytes::put_u32(out, 2835);  // 72 dpi
  bytes::put_u32(out, 2835);
  bytes::put_u32(out, 0);
  bytes::put_u32(out, 0);
  // The copy is resized to width*3*height, so a short bgr is padded with zero bytes and a long one
  // is cut.
  std::vector<std::uint8_t> rows = picture.bgr;
  rows.resize(stride * picture.height);
  // Counts down from height-1 to 0, so the bottom row is written first.
  for (std::size_t row = picture.height; row-- > 0;) {
    auto first = rows.begin() + static_cast<std::ptrdiff_t>(row * stride);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(stride));
  }
  return out;
}

std::vector<std::uint8_t> append_block(std::span<const std::uint8_t> executable,
                                       std::span<const std::uint8_t> preview,
                                       std::span<const std::uint8_t> archive) {
  std::vector<std::uint8_t> out(executable.begin(), executable.end());
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  // The archive offset covers the header plus the preview, so the archive follows the preview
  // directly; e.g. a 78-byte preview gives X = 94.
  bytes::put_u32(out, kAppendedHeaderSize + static_cast<std::uint32_t>(preview.size()));
  bytes::put_u32(out, static_cast<std::uint32_t>(preview.size()));
  bytes::put_u32(out, 0);
  out.insert(out.end(), preview.begin(), preview.end());
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

}  // namespace mireta
