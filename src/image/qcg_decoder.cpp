// The engine's own .qcg pictures: raw, or two zlib parts that may be
// inflated at the same time.
#include <zlib.h>

#include <cstring>
#include <string>
#include <thread>

#include "base/byte_reader.h"
#include "base/expansion_limits.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/decoders.h"
#include "image/qcg_format.h"

namespace mireta::image {
namespace {

// The header fields exactly as read, with nothing checked yet; width and height are signed, so
// negative values reach the range check in decode_qcg.
struct QcgHeader {
  bool magic_ok = false;
  std::int32_t width = 0, height = 0;
  std::uint32_t compression = 0;
  std::uint32_t part1_size = 0, part1_packed = 0;
  std::uint32_t part2_size = 0, part2_packed = 0;
};

// Reads from the fixed offsets in qcg_format.h, so the caller must first make sure the file holds
// at least kHeaderSize bytes. Each part's packed count is read straight after its size, four bytes
// past the size offset.
QcgHeader read_header(std::span<const std::uint8_t> file) {
  QcgHeader h;
  ByteReader r(file);
  h.magic_ok = std::memcmp(file.data(), qcg::kMagic, 4) == 0;
  r.seek(qcg::kWidthOffset);
  h.width = r.i32();
  h.height = r.i32();
  r.seek(qcg::kCompressionOffset);
  h.compression = r.u32();
  r.seek(qcg::kPart1SizeOffset);
  h.part1_size = r.u32();
  h.part1_packed = r.u32();
  r.seek(qcg::kPart2SizeOffset);
  h.part2_size = r.u32();
  h.part2_packed = r.u32();
  return h;
}

void file_check_error(Messages& messages) {
  messages.message_box("", "File Check Error.");
}

// True when the recorded sizes fit the file and the pixel buffer, and each
// part's packed bytes could inflate to its size.
bool parts_fit(const QcgHeader& h, std::size_t file_size) {
  // Computed in 64 bits so that 4 × width × height cannot wrap. For example, a 100×50 picture
  // needs 20000 bytes, and part1_size + part2_size must equal that exactly.
  const std::uint64_t pixels = std::uint64_t{4} * std::uint64_t(h.width) * std::uint64_t(h.height);
  const std::uint64_t packed = std::uint64_t{h.part1_packed} + h.part2_packed;
  // Both packed streams must fit in the bytes after the header. Each part's size must also be one
  // that max_inflated_size allows for its packed length.
  return std::uint64_t{h.part1_size} + h.part2_size == pixels &&
         packed <= file_size - qcg::kHeaderSize &&
         h.part1_size <= max_inflated_size(h.part1_packed) &&
         h.part2_size <= max_inflated_size(h.part2_packed);
}

bool inflate_part(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                  std::size_t out_size) {
  // uncompress is told the buffer holds exactly out_size bytes. A stream that inflates to fewer
  // bytes fails the written == out_size test, just as a zlib error does.
  uLongf written = static_cast<uLongf>(out_size);
  const int status = uncompress(out, &written, in, static_cast<uLong>(in_size));
  return status == Z_OK && written == out_size;
}

int inflate_parts(std::span<const std::uint8_t> file, const QcgHeader& h, PixelImage& image,
                  Messages& messages, int workers) {
  // Part 2's stream starts right after part 1's packed bytes. Its output lands right after part
  // 1's inflated bytes in the pixel buffer.
  const std::uint8_t* part1 = file.data() + qcg::kHeaderSize;
  const std::uint8_t* part2 = part1 + h.part1_packed;
  std::uint8_t* out = image.pixels.data();
  bool ok1 = false, ok2 = false;
  // With two or more workers, part 2 inflates on its own thread while this thread does part 1. The
  // two write to separate ranges of the buffer, and the join comes before either flag is read.
  if (workers >= 2) {
    std::thread second(
        [&] { ok2 = inflate_part(part2, h.part2_packed, out + h.part1_size, h.part2_size); });
    ok1 = inflate_part(part1, h.part1_packed, out, h.part1_size);
    second.join();
  } else {
    ok1 = inflate_part(part1, h.part1_packed, out, h.part1_size);
    // On one thread, part 2 is not tried once part 1 has failed.
    ok2 = ok1 && inflate_part(part2, h.part2_packed, out + h.part1_size, h.part2_size);
  }
  if (!ok1 || !ok2) {
    // Error 1 reports a part-1 failure. Error 2 shows only when part 1 succeeded and part 2
    // failed.
    messages.message_box("", ok1 ? "Uncompress Status Error 2." : "Uncompress Status Error 1.");
    return 1;
  }
  return 0;
}

}  // namespace

int decode_qcg(std::span<const std::uint8_t> file, PixelImage& image, std::string_view file_name,
               Messages& messages, int workers) {
  // A file shorter than the header is refused before read_header reads it.
  if (file.size() < qcg::kHeaderSize) {
    file_check_error(messages);
    return 1;
  }
  const QcgHeader h = read_header(file);
  if (!h.magic_ok) file_check_error(messages);
  if (h.width > kMaxImageSide || h.height > kMaxImageSide || h.width < 1 || h.height < 0) {
    messages.show_message_args(msg::kPictureTooLarge, true, file_name);
    return 1;
  }
  // Four bytes per pixel (B, G, R, A); width and height have just been checked against
  // kMaxImageSide.
  const std::size_t pixel_bytes = std::size_t{4} * h.width * h.height;
  const std::size_t data_bytes = file.size() - qcg::kHeaderSize;
  // For example, a 10×10 raw picture needs 400 data bytes after the 56-byte header.
  const bool raw_fits = data_bytes >= pixel_bytes;
  // An unknown compression decodes nothing, but no data of the file's size
  // could stand for a larger picture either.
  const bool other_fits = pixel_bytes <= max_inflated_size(data_bytes);
  // Raw pictures need enough data bytes, and two-part pictures must pass parts_fit. Every
  // compression value, known or not, must also pass other_fits.
  if ((h.compression == qcg::kRaw && !raw_fits) ||
      (h.compression == qcg::kZlibTwoParts && !parts_fit(h, file.size())) || !other_fits) {
    file_check_error(messages);
    return 1;
  }
  // The width, height and alpha flag are set only after the buffer was allocated.
  if (!allocate_pixels(image, h.width, h.height, file_name, messages)) return 1;
  image.width = h.width;
  image.height = h.height;
  image.per_pixel_alpha = 1;
  if (h.compression == qcg::kRaw) {
    std::memcpy(image.pixels.data(), file.data() + qcg::kHeaderSize, pixel_bytes);
    return 0;
  }
  if (h.compression == qcg::kZlibTwoParts) return inflate_parts(file, h, image, messages, workers);
  // An unknown compression still succeeds, giving an all-zero picture: every B, G, R and A byte is
  // 0.
  std::fill_n(image.pixels.begin(), pixel_bytes, std::uint8_t{0});
  return 0;
}

int probe_psd(std::span<const std::uint8_t> file, PixelImage&, std::string_view file_name,
              Messages& messages) {
  // The size (big-endian height at 14, width at 18, when the file holds 22
  // bytes) is not needed: PSD pictures are always refused.
  (void)file;
  messages.show_message_args(msg::kPsdUnsupported, true, file_name);
  return 1;
}

}  // namespace mireta::image
