// GIF87a/89a: every image is recorded with the control values in effect;
// the first image is drawn onto the logical screen, clipped to it.
#include "image/gif_decoder.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/expansion_limits.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/gif_lzw.h"

namespace mireta::image {
namespace {

// Control values carried from block to block. Each graphic control or application extension
// overwrites them, and each recorded image copies the values in effect, so a later extension
// affects only the images after it.
struct GifState {
  std::vector<std::uint32_t> palette;
  std::uint8_t disposal = 0;
  std::uint8_t transparent = 0;
  std::uint16_t delay = 0;
  std::uint8_t transparent_index = 0;
  std::int32_t loop_count = 1;
};

std::vector<std::uint32_t> read_palette(ByteReader& r, std::uint8_t flags) {
  // The low three flag bits give the size: flags 7 gives 2^8 = 256 entries, and flags 0 gives 2.
  const std::size_t count = std::size_t{1} << ((flags & 7) + 1);
  std::vector<std::uint32_t> palette(count);
  for (auto& e : palette) {
    const std::uint32_t red = r.u8(), green = r.u8(), blue = r.u8();
    // Entries are packed as opaque colours, with alpha in the top byte and red in bits 16 to 23.
    e = 0xFF000000u | red << 16 | green << 8 | blue;
  }
  return palette;
}

// Skips data sub-blocks up to and including the terminator.
bool skip_sub_blocks(ByteReader& r) {
  for (std::uint8_t n = r.u8(); r.ok() && n != 0; n = r.u8()) r.skip(n);
  return r.ok();
}

bool read_sub_blocks(ByteReader& r, std::vector<std::uint8_t>& out) {
  for (std::uint8_t n = r.u8(); r.ok() && n != 0; n = r.u8()) {
    auto b = r.bytes(n);
    out.insert(out.end(), b.begin(), b.end());
  }
  return r.ok();
}

bool read_graphic_control(ByteReader& r, GifState& s) {
  const std::uint8_t size = r.u8();
  auto block = r.bytes(size);
  // A block shorter than 4 bytes leaves the earlier control values in place, but the sub-blocks
  // after it are still skipped.
  if (block.size() >= 4) {
    s.disposal = (block[0] >> 2) & 7;
    s.transparent = block[0] & 1;
    s.delay = load_le16(block.data() + 1);
    s.transparent_index = block[3];
  }
  return r.ok() && skip_sub_blocks(r);
}

bool read_application(ByteReader& r, GifState& s) {
  const std::uint8_t size = r.u8();
  r.skip(size);  // identifier
  const std::uint8_t data_size = r.u8();
  // A zero data size is itself the terminator, so nothing more follows to skip.
  if (!r.ok() || data_size == 0) return r.ok();
  auto data = r.bytes(data_size);
  // Only a data block of at least 3 bytes whose first byte is 1 sets the loop count, from the
  // 16-bit value after that byte.
  if (data.size() >= 3 && data[0] == 1) s.loop_count = load_le16(data.data() + 1);
  return r.ok() && skip_sub_blocks(r);
}

bool read_extension(ByteReader& r, GifState& s) {
  const std::uint8_t label = r.u8();
  if (label == 0xF9) return read_graphic_control(r, s);
  if (label == 0xFF) return read_application(r, s);
  return skip_sub_blocks(r);  // comment, plain text, unknown: every sub-block
}

// Stream row order to picture row for the four interlace passes.
std::vector<std::int32_t> row_order(std::int32_t height, bool interlaced) {
  std::vector<std::int32_t> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (std::int32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  // The passes take rows 0, 8, 16…, then 4, 12…, then 2, 6, 10…, then the odd rows. Height 5 gives
  // the stream order 0, 4, 2, 1, 3.
  constexpr std::int32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (std::int32_t y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

bool read_image(ByteReader& r, GifState& s, GifFrameTable& table) {
  GifFrame f;
  f.left = r.u16();
  f.top = r.u16();
  f.width = r.u16();
  f.height = r.u16();
  const std::uint8_t flags = r.u8();
  if (flags & 0x80) s.palette = read_palette(r, flags);
  const int min_code = r.u8();
  std::vector<std::uint8_t> data;
  // Reading the data before the checks leaves the reader past it, which the skip below needs so
  // block parsing can continue.
  if (!read_sub_blocks(r, data)) return false;
  if (f.width > kMaxImageSide || f.height > kMaxImageSide) return false;
  const std::size_t area = std::size_t(f.width) * f.height;
  // More indices than the image data could decode to: damage.
  if (area > data.size() * kMaxLzwRatio) return false;
  // Images past the count or the index budget are skipped, not recorded.
  if (table.frames.size() >= kMaxGifFrames || area > kMaxGifIndexBytes - table.index_bytes)
    return true;
  table.index_bytes += area;
  std::vector<std::uint8_t> stream(area);
  if (!lzw_decode(data, min_code, stream)) return false;
  f.indices.resize(stream.size());
  const auto rows = row_order(f.height, (flags & 0x40) != 0);
  // Stream row i goes to picture row rows[i]: with interlacing and height 5, the third stream row
  // lands on picture row 2.
  for (std::size_t i = 0; i < rows.size(); ++i)
    std::copy_n(stream.begin() + std::ptrdiff_t(i * f.width), f.width,
                f.indices.begin() + std::ptrdiff_t(std::size_t(rows[i]) * f.width));
  f.disposal = s.disposal;
  f.transparent = s.transparent;
  f.delay = s.delay;
  f.transparent_index = s.transparent_index;
  f.loop_count = s.loop_count;
  f.palette = s.palette;
  table.frames.push_back(std::move(f));
  return true;
}

bool read_blocks(ByteReader& r, GifState& s, GifFrameTable& table) {
  while (r.remaining() > 0) {
    const std::uint8_t block = r.u8();
    // 0x3B is the trailer. Any byte other than 0x2C (image) or 0x21 (extension) leaves ok false
    // and fails the whole file.
    if (block == 0x3B) return true;
    bool ok = false;
    if (block == 0x2C) ok = read_image(r, s, table);
    if (block == 0x21) ok = read_extension(r, s);
    if (!ok) return false;
  }
  return true;  // a missing trailer ends the picture
}

void draw_first(PixelImage& image, const GifFrame& f) {
  image.per_pixel_alpha = f.transparent;
  // Clips to the screen: an image at left 90 with width 20 on a 100-wide screen draws 10 columns.
  // A left beyond the screen gives a negative bound and draws nothing.
  const std::int32_t x_end = std::min<std::int32_t>(f.width, image.width - f.left);
  const std::int32_t y_end = std::min<std::int32_t>(f.height, image.height - f.top);
  for (std::int32_t y = 0; y < y_end; ++y) {
    for (std::int32_t x = 0; x < x_end; ++x) {
      const std::uint8_t index = f.indices[std::size_t(y) * f.width + x];
      // Indices past the palette, including every index when there is no palette, draw opaque
      // black.
      std::uint32_t colour = index < f.palette.size() ? f.palette[index] : 0xFF000000u;
      // The transparent index keeps its colour but has its alpha byte cleared.
      if (f.transparent && index == f.transparent_index) colour &= 0x00FFFFFFu;
      image.set_pixel(f.left + x, f.top + y, colour);
    }
  }
}

}  // namespace

int decode_gif(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages) {
  ByteReader r(file);
  r.skip(6);
  const std::int32_t width = r.u16();
  const std::int32_t height = r.u16();
  const std::uint8_t flags = r.u8();
  // Background colour index and aspect ratio, which are not used.
  r.skip(2);
  if (!r.ok()) return 1;
  if (width > kMaxImageSide || height > kMaxImageSide || width < 1) {
    messages.show_message_args(msg::kPictureTooLarge, true, file_name);
    return 1;
  }
  // No image of the file can cover more of the screen than its data decodes to.
  if (std::uint64_t(width) * std::uint64_t(height) > file.size() * kMaxLzwRatio) return 1;
  GifState state;
  if (flags & 0x80) state.palette = read_palette(r, flags);
  auto table = std::make_unique<GifFrameTable>();
  if (!r.ok() || !read_blocks(r, state, *table)) return 1;
  // Pixels are allocated only after every block has parsed, so a stream that fails to parse
  // allocates no picture memory.
  if (!allocate_pixels(image, width, height, file_name, messages)) return 1;
  image.width = width;
  image.height = height;
  std::fill_n(image.pixels.begin(), std::size_t{4} * width * height, std::uint8_t{0});
  if (!table->frames.empty()) draw_first(image, table->frames.front());
  // The table, with every recorded image, moves to the image after the first image has been drawn
  // from it.
  image.gif_frames = std::move(table);
  return 0;
}

}  // namespace mireta::image
