/*
 * Allocates picture buffers with reported failures and resets the colour of fully transparent
 * pixels. allocate_pixels rejects negative sides or sides above kMaxImageSide, reporting them with
 * a message box and a fatal out-of-memory message before any resize. A failed resize becomes a
 * fatal message that names the file when one is given.
 */
#include "image/pixel_image.h"

#include <new>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/gif_decoder.h"

namespace mireta::image {
namespace {

// ＣＧサイズが大きすぎます。X=%d, Y=%d (CP932)
constexpr std::string_view kTooLargeFormat =
    "\x82\x62\x82\x66\x83\x54\x83\x43\x83\x59\x82\xaa\x91\xe5\x82\xab\x82\xb7\x82\xac\x82\xdc"
    "\x82\xb7\x81\x42"
    "X=%d, Y=%d";

}  // namespace

PixelImage::PixelImage() = default;
PixelImage::~PixelImage() = default;
PixelImage::PixelImage(PixelImage&&) noexcept = default;
PixelImage& PixelImage::operator=(PixelImage&&) noexcept = default;

bool allocate_pixels(PixelImage& image, std::int32_t width, std::int32_t height,
                     std::string_view file_name, Messages& messages) {
  if (width > kMaxImageSide || height > kMaxImageSide || width < 0 || height < 0) {
    messages.message_box("", kTooLargeFormat, width, height);
    messages.show_message(msg::kOutOfMemory, true);
    return false;
  }
  try {
    // Only the buffer is resized; the caller stores width and height.
    image.pixels.resize(pixel_buffer_size(width, height));
  } catch (const std::bad_alloc&) {
    if (file_name.empty()) {
      messages.show_message(msg::kOutOfMemory, true);
    } else {
      messages.show_message_args(msg::kNoMemoryForFile, true, file_name);
    }
    return false;
  }
  return true;
}

void normalise_transparent(PixelImage& image) {
  // Only width x height pixels are visited; the spare row and pixel keep their bytes.
  const std::size_t count = std::size_t{4} * image.width * image.height;
  std::uint8_t* p = image.pixels.data();
  for (std::size_t i = 0; i + 4 <= count; i += 4) {
    if (p[i + 3] == 0) {
      p[i] = 0x80;
      p[i + 1] = 0x80;
      p[i + 2] = 0x80;
    }
  }
}

}  // namespace mireta::image
