// PNG through libpng, read from memory. The setjmp/longjmp error path lives
// in one C-style function with no C++ objects alive across setjmp.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "base/expansion_limits.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/decoders.h"

namespace mireta::image {
namespace {

struct PngRead {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
  // Called once the header is known; returns the first row or null to stop.
  std::uint8_t* (*allocate)(void* context, std::uint32_t width, std::uint32_t height);
  void* context;
  int colour_type;
  std::uint64_t allocation_limit;  // largest buffer libpng may have
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* state = static_cast<PngRead*>(png_get_io_ptr(png));
  if (n > state->size - state->pos) png_error(png, "read past the end of the data");
  std::memcpy(out, state->data + state->pos, n);
  state->pos += n;
}

// libpng's own memory goes through operator new like the rest of the
// engine's, one buffer at most `*limit` bytes (png_get_mem_ptr): libpng
// sizes some chunk buffers by the chunk's recorded length before reading it.
png_voidp allocate_memory(png_structp png, png_alloc_size_t size) {
  const auto* limit = static_cast<const std::uint64_t*>(png_get_mem_ptr(png));
  if (limit != nullptr && size > *limit) return nullptr;
  return ::operator new(size, std::nothrow);
}
void free_memory(png_structp, png_voidp p) {
  ::operator delete(p);
}

// The fewest bytes of inflated image data that hold every pixel of the
// header's picture (filter bytes not counted).
std::uint64_t least_image_data(png_structp png, png_infop info) {
  const std::uint64_t bits_per_pixel =
      std::uint64_t{png_get_channels(png, info)} * png_get_bit_depth(png, info);
  return std::uint64_t{png_get_image_width(png, info)} * png_get_image_height(png, info) *
         bits_per_pixel / 8;
}

// libpng's own limit on one chunk's buffer; it is lowered further to what the
// file could inflate to.
constexpr std::uint64_t kLibraryChunkLimit = PNG_USER_CHUNK_MALLOC_MAX;
// Besides chunk buffers libpng allocates its structures and a few rows: the
// widest row (8192 pixels of 16-bit RGBA, 64 KiB) with room to spare.
constexpr std::uint64_t kLibraryRowAllowance = std::uint64_t{256} << 10;

std::uint64_t chunk_limit(std::size_t file_size) {
  return std::min(max_inflated_size(file_size), kLibraryChunkLimit);
}

void ignore_warning(png_structp, png_const_charp) {}
void jump_on_error(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void set_transforms(png_structp png, png_infop info) {
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (type != PNG_COLOR_TYPE_GRAY_ALPHA && type != PNG_COLOR_TYPE_RGB_ALPHA)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  double file_gamma = 0;
  if (png_get_gAMA(png, info, &file_gamma))
    png_set_gamma(png, static_cast<double>(2.2f), file_gamma);
}

// 0 success, 1 libpng error or stopped by the allocator, 2 no structures.
int run_png(PngRead* state) {
  state->allocation_limit = chunk_limit(state->size) + kLibraryRowAllowance;
  png_structp png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning,
                               &state->allocation_limit, allocate_memory, free_memory);
  if (png == nullptr) return 2;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 2;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  png_set_read_fn(png, state, read_bytes);
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(chunk_limit(state->size)));
  png_read_info(png, info);
  // A header declaring more pixels than the file's data could inflate to
  // fails here, before the picture is allocated.
  // Oversize pictures are reported by the allocation below.
  const bool within_limits = png_get_image_width(png, info) <= kMaxImageSide &&
                             png_get_image_height(png, info) <= kMaxImageSide;
  if (within_limits && least_image_data(png, info) > max_inflated_size(state->size)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  state->colour_type = png_get_color_type(png, info);
  set_transforms(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  std::uint8_t* first = state->allocate(state->context, width, height);
  if (first == nullptr || png_get_rowbytes(png, info) != std::size_t{4} * width) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, first + std::size_t{4} * width * y, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

struct PngTarget {
  PixelImage* image;
  std::string_view name;
  Messages* messages;
  bool refused = false;
};

std::uint8_t* allocate_target(void* context, std::uint32_t width, std::uint32_t height) {
  auto* t = static_cast<PngTarget*>(context);
  if (width > kMaxImageSide || height > kMaxImageSide) {
    t->messages->show_message_args(msg::kPictureTooLarge, true, t->name);
    t->refused = true;
    return nullptr;
  }
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  if (!allocate_pixels(*t->image, w, h, t->name, *t->messages)) {
    t->refused = true;
    return nullptr;
  }
  t->image->width = w;
  t->image->height = h;
  return t->image->pixels.data();
}

}  // namespace

int decode_png(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages) {
  PngTarget target{&image, file_name, &messages};
  PngRead state{file.data(), file.size(), 0, allocate_target, &target, 0, 0};
  const int result = run_png(&state);
  if (result != 0) {
    if (!target.refused) messages.show_message(msg::kPngFailed, true);
    return 1;
  }
  const int type = state.colour_type;
  image.per_pixel_alpha =
      (type == PNG_COLOR_TYPE_GRAY_ALPHA || type == PNG_COLOR_TYPE_RGB_ALPHA) ? 1 : 0;
  return 0;
}

}  // namespace mireta::image
