/*
 * Loads a picture named by a script. The resource lookup resolves the name with its fallback. A
 * missing file becomes a 1 x 1 picture, and a kind with no decoder is reported and rejected. Any
 * other file is read and passed to decode by its kind. Every successful path ends in
 * normalise_transparent, and only a decoded or placeholder-figure load updates the last-load time.
 */
#include "image/image_loader.h"

#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/decoders.h"
#include "platform/clock.h"
#include "resource/resources.h"

namespace mireta::image {
namespace {

using resource::FileKind;

// The picture for a missing file: one pixel of value 0, without per-pixel alpha.
void make_missing_picture(PixelImage& image, Messages& messages) {
  allocate_pixels(image, 1, 1, {}, messages);
  image.width = 1;
  image.height = 1;
  image.per_pixel_alpha = 0;
  image.set_pixel(0, 0, 0);
}

}  // namespace

ImageLoader::ImageLoader(const resource::Resources& resources, Messages& messages,
                         platform::Clock& clock, std::string load_command_name)
    : resources_(resources),
      messages_(messages),
      clock_(clock),
      load_command_name_(std::move(load_command_name)) {}

// Failures of the JPEG and GIF decoders get an extra message naming the kind. The other decoders'
// results are returned unchanged, and any kind not listed fails with 1.
int ImageLoader::decode(int kind, const std::vector<std::uint8_t>& bytes, PixelImage& image,
                        std::string_view name) {
  switch (static_cast<FileKind>(kind)) {
    case FileKind::kBmp:
      return decode_bmp(bytes, image, name, messages_);
    case FileKind::kPng:
      return decode_png(bytes, image, name, messages_);
    case FileKind::kJpg:
      if (decode_jpeg(bytes, image, name, messages_) == 0) return 0;
      messages_.show_message(msg::kJpegFailed, true);
      return 1;
    case FileKind::kGif:
      if (decode_gif(bytes, image, name, messages_) == 0) return 0;
      messages_.show_message(msg::kGifFailed, true);
      return 1;
    case FileKind::kPsd:
      return probe_psd(bytes, image, name, messages_);
    case FileKind::kQcg:
      return decode_qcg(bytes, image, name, messages_, workers_);
    default:
      return 1;
  }
}

int ImageLoader::load_image_file(PixelImage& image, std::string_view script_name) {
  std::string found;
  return load_image_file(image, script_name, found);
}

int ImageLoader::load_image_file(PixelImage& image, std::string_view script_name,
                                 std::string& found) {
  resource::ResourceHandle handle;
  found.clear();
  const int located =
      resources_.locate_with_fallback(script_name, handle, resource::ResourceClass::kImage, found);
  // located is negative on failure and 1 when nothing was found. Any other value means handle
  // describes a file.
  if (located < 0) return -1;
  if (located == 1) {
    make_missing_picture(image, messages_);
    normalise_transparent(image);
    return 0;
  }
  image.per_pixel_alpha = 0;
  if (handle.kind == FileKind::kPsb) {
    // No animated-figure player on this platform: a 2 x 2 picture that draws nothing.
    if (!allocate_pixels(image, 2, 2, found, messages_)) return -1;
    image.width = image.height = 2;
    std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{0});
    image.per_pixel_alpha = 1;
  } else {
    // The kind is checked before reading, so an unsupported file is reported with the command name
    // and is never read.
    const auto kind = handle.kind;
    if (kind != FileKind::kBmp && kind != FileKind::kPng && kind != FileKind::kJpg &&
        kind != FileKind::kGif && kind != FileKind::kPsd && kind != FileKind::kQcg) {
      messages_.show_message_args(msg::kWrongFileKind, true, load_command_name_, found);
      return -1;
    }
    if (resources_.read_resource(handle, found) != 0) return -1;
    if (decode(static_cast<int>(kind), handle.data, image, found) != 0) return -1;
  }
  normalise_transparent(image);
  last_load_ms_ = clock_.now_ms();
  return 0;
}

}  // namespace mireta::image
