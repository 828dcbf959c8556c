// JPEG through libjpeg-turbo's libjpeg API, read from memory. Library errors
// jump back to the one C-style function that holds the decompressor.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "base/expansion_limits.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/decoders.h"

namespace mireta::image {
namespace {

// jpeg_error_mgr must stay the first member. The library hands back only its err pointer, and
// jump_on_error casts that pointer to the enclosing JpegError to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Replaces the library's default exit on a fatal error with a jump back to the setjmp in run_jpeg.
void jump_on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void ignore_message(j_common_ptr) {}

void init_source(j_decompress_ptr) {}
// The whole file was offered at the start; asking for more is an error.
boolean fill_input(j_decompress_ptr cinfo) {
  cinfo->err->msg_code = JERR_INPUT_EOF;
  cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  return FALSE;
}
// Skipping past the end only empties the buffer. The next read then calls fill_input, which fails
// the decode.
void skip_input(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(count), src->bytes_in_buffer);
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}
void term_source(j_decompress_ptr) {}

// allocate gets the context and the output size, and returns a buffer of 4 bytes per pixel, or
// null to abandon the decode.
struct JpegRun {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t* (*allocate)(void* context, std::uint32_t width, std::uint32_t height);
  void* context;
};

// Runs from the last pixel down, so each grey byte at x is read before bytes 4x to 4x + 3 are
// written. For width 3 the writes go to 8-11, then 4-7, then 0-3, never over a byte still unread.
void expand_grey(std::uint8_t* row, JDIMENSION width) {
  for (JDIMENSION x = width; x-- > 0;) {
    const std::uint8_t g = row[x];
    std::uint8_t* p = row + std::size_t{4} * x;
    p[0] = p[1] = p[2] = g;
    p[3] = 0xFF;
  }
}

void prepare(jpeg_decompress_struct* cinfo, jpeg_source_mgr* src, const JpegRun* run) {
  src->next_input_byte = run->data;
  src->bytes_in_buffer = run->size;
  src->init_source = init_source;
  src->fill_input_buffer = fill_input;
  src->skip_input_data = skip_input;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = term_source;
  cinfo->src = src;
}

// Every 8 x 8 block of a component needs at least one bit of entropy-coded
// data for its DC value, so the file's bits bound the blocks of its largest
// component.
bool blocks_fit_data(const jpeg_decompress_struct& cinfo, std::size_t file_size) {
  // Example: a 1000-byte file allows at most 8000 blocks, so a component of 100 x 100 blocks is
  // rejected.
  std::uint64_t most = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    most = std::max(most, std::uint64_t{c.width_in_blocks} * c.height_in_blocks);
  }
  return most <= std::uint64_t{file_size} * 8;
}

// 0 success, 1 failure.
int run_jpeg(const JpegRun* run) {
  jpeg_decompress_struct cinfo;
  JpegError error;
  jpeg_source_mgr src;
  cinfo.err = jpeg_std_error(&error.base);
  error.base.error_exit = jump_on_error;
  error.base.output_message = ignore_message;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  jpeg_create_decompress(&cinfo);
  prepare(&cinfo, &src, run);
  jpeg_read_header(&cinfo, TRUE);
  // Colour input is decoded straight to 4-byte BGRA. Grey input keeps one byte per pixel and is
  // widened afterwards. Any other layout gets no buffer, so the decode fails.
  if (cinfo.num_components == 3) cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(&cinfo);
  // Oversize pictures are reported by the allocation below.
  const bool within_limits =
      cinfo.output_width <= kMaxImageSide && cinfo.output_height <= kMaxImageSide;
  // The data check is skipped for oversize pictures, so they reach allocate_target and its size
  // report.
  if (within_limits && !blocks_fit_data(cinfo, run->size)) {
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  const int components = cinfo.out_color_components;
  std::uint8_t* first =
      (components == 4 && cinfo.out_color_space == JCS_EXT_BGRA) || components == 1
          ? run->allocate(run->context, cinfo.output_width, cinfo.output_height)
          : nullptr;
  if (first == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{4} * cinfo.output_width;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Rows are spaced 4 bytes per pixel apart even for grey, which leaves room for expand_grey to
    // widen each row in place.
    JSAMPROW row = first + stride * cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    if (components == 1) expand_grey(row, cinfo.output_width);
  }
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

struct JpegTarget {
  PixelImage* image;
  std::string_view name;
  Messages* messages;
};

// The side check comes before allocate_pixels so that an oversize picture gets the too-large
// report. Width and height are stored only once the buffer exists.
std::uint8_t* allocate_target(void* context, std::uint32_t width, std::uint32_t height) {
  auto* t = static_cast<JpegTarget*>(context);
  if (width > kMaxImageSide || height > kMaxImageSide) {
    t->messages->show_message_args(msg::kPictureTooLarge, true, t->name);
    return nullptr;
  }
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  if (!allocate_pixels(*t->image, w, h, t->name, *t->messages)) return nullptr;
  t->image->width = w;
  t->image->height = h;
  return t->image->pixels.data();
}

}  // namespace

int decode_jpeg(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
                Messages& messages) {
  JpegTarget target{&image, file_name, &messages};
  const JpegRun run{file.data(), file.size(), allocate_target, &target};
  return run_jpeg(&run);
}

}  // namespace mireta::image
