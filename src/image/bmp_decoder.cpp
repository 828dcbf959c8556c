// BMP: 14-byte file header, 40-byte information header, palette at 54,
// bottom-up rows padded to 4 bytes; 1, 4, 8, 24 and 32 bits per pixel.
#include <array>

#include "base/byte_reader.h"
#include "base/expansion_limits.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/decoders.h"

namespace mireta::image {
namespace {

struct BmpHeader {
  std::uint32_t pixel_offset = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
};

using Palette = std::array<std::uint32_t, 256>;

BmpHeader read_header(ByteReader& r) {
  BmpHeader h;
  r.seek(10);
  h.pixel_offset = r.u32();
  r.skip(4);  // information header size
  h.width = r.i32();
  h.height = r.i32();
  r.skip(2);  // planes
  h.bits = r.u16();
  h.compression = r.u32();
  r.skip(12);  // image size, resolution
  h.colours_used = r.u32();
  return h;
}

// Entries the file does not hold stay 0.
Palette read_palette(std::span<const std::uint8_t> file, const BmpHeader& h) {
  Palette palette{};
  std::size_t count =
      h.colours_used != 0 ? h.colours_used : (std::size_t{1} << std::min<int>(h.bits, 8));
  count = std::min<std::size_t>(count, std::size_t{1} << std::min<int>(h.bits, 8));
  ByteReader r(file);
  r.seek(54);
  for (std::size_t i = 0; i < count && r.remaining() >= 4; ++i) palette[i] = r.u32() | 0xFF000000u;
  return palette;
}

std::size_t row_stride(std::int32_t width, int bits) {
  return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
}

void put(std::uint8_t* out, std::uint32_t v) {
  std::memcpy(out, &v, 4);
}

void convert_row(const std::uint8_t* src, std::uint8_t* out, std::int32_t width, int bits,
                 const Palette& palette) {
  for (std::int32_t x = 0; x < width; ++x) {
    std::uint8_t* p = out + std::size_t{4} * x;
    switch (bits) {
      case 32:
        std::memcpy(p, src + std::size_t{4} * x, 4);
        break;
      case 24:
        put(p, src[3 * x] | src[3 * x + 1] << 8 | src[3 * x + 2] << 16 | 0xFF000000u);
        break;
      case 8:
        put(p, palette[src[x]]);
        break;
      case 4:
        put(p, palette[(x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4)]);
        break;
      default:  // 1
        put(p, palette[(src[x / 8] >> (7 - x % 8)) & 1]);
        break;
    }
  }
}

bool supported_depth(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Rows a cut file does not hold stay zero, but a picture larger than any
// compressed data of the file's size could stand for is damage: BMP rows are
// never compressed, so an honest file holds at least a 32nd of its picture.
bool size_fits_file(const BmpHeader& h, std::size_t file_size) {
  return std::uint64_t{4} * std::uint64_t(h.width) * std::uint64_t(h.height) <=
         max_inflated_size(file_size);
}

bool check_header(ByteReader& r, const BmpHeader& h, std::size_t file_size, std::string_view name,
                  Messages& messages) {
  if (!r.ok() || h.pixel_offset <= 10) {
    messages.show_message_args(msg::kBmpBadPixelOffset, true, name);
    return false;
  }
  if (h.width > kMaxImageSide || h.height > kMaxImageSide || h.width < 1) {
    messages.show_message_args(msg::kPictureTooLarge, true, name);
    return false;
  }
  if (h.height < 0) {
    messages.show_message_args(msg::kBmpTopDown, true, name);
    return false;
  }
  if (!size_fits_file(h, file_size)) {
    messages.show_message_args(msg::kPictureTooLarge, true, name);
    return false;
  }
  if ((h.bits == 8 || h.bits == 4) && h.compression != 0) {
    messages.show_message_args(msg::kBmpCompressed, true, name);
    return false;
  }
  return true;
}

}  // namespace

int decode_bmp(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages) {
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
    messages.show_message_args(msg::kBmpBadSignature, true, file_name);
    return 1;
  }
  ByteReader r(file);
  const BmpHeader h = read_header(r);
  if (!check_header(r, h, file.size(), file_name, messages)) return 1;
  if (!allocate_pixels(image, h.width, h.height, file_name, messages)) return 1;
  image.width = h.width;
  image.height = h.height;
  const std::size_t visible = std::size_t{4} * h.width * h.height;
  std::fill_n(image.pixels.begin(), visible, std::uint8_t{0});
  if (!supported_depth(h.bits)) return 0;
  if (h.bits == 32) image.per_pixel_alpha = 1;
  const Palette palette = read_palette(file, h);
  const std::size_t stride = row_stride(h.width, h.bits);
  // Rows the file does not hold stay zero; nothing is read past its end.
  for (std::int32_t y = 0; y < h.height; ++y) {
    const std::size_t start = h.pixel_offset + stride * static_cast<std::size_t>(y);
    if (start > file.size() || file.size() - start < stride) break;
    convert_row(file.data() + start, image.row(h.height - 1 - y), h.width, h.bits, palette);
  }
  return 0;
}

}  // namespace mireta::image
