/*
 * Implements SaveCodecs with the resource block codec and with libdeflate zlib streams. Both
 * compress methods append to `out`, record where they started, and on failure trim `out` back so
 * the caller's earlier bytes remain. Both uncompress methods succeed only when the output fills
 * the given span exactly.
 */
#include "persist/save_codecs.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "resource/block_codec.h"

namespace mireta::persist {

namespace {

// Each call to the zlib methods allocates its own libdeflate object, and these deleters free it on
// every return path.
struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

bool StandardSaveCodecs::block_compress(std::span<const std::uint8_t> input,
                                        std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  // Room is made for the worst-case compressed length first; the vector is then shrunk to the
  // length compress reports.
  std::size_t length = resource::compressed_length(input.size());
  out.resize(start + length);
  if (resource::compress(input.data(), input.size(), out.data() + start, &length) != 0) {
    out.resize(start);
    return false;
  }
  out.resize(start + length);
  return true;
}

bool StandardSaveCodecs::block_uncompress(std::span<const std::uint8_t> input,
                                          std::span<std::uint8_t> out) {
  // The stream states its length first: anything but an exact fit is damage,
  // found before a byte is written.
  std::size_t stated = 0;
  // The stated length is read without writing anything. A damaged header, or a size other than
  // out.size(), fails before the output is touched.
  if (resource::uncompressed_length(input.data(), input.size(), &stated) != 0 ||
      stated != out.size())
    return false;
  // `length` is passed in as the buffer size and comes back as the bytes written, which must again
  // equal out.size().
  std::size_t length = out.size();
  return resource::uncompress(input.data(), input.size(), out.data(), &length) == 0 &&
         length == out.size();
}

bool StandardSaveCodecs::zlib_compress(std::span<const std::uint8_t> input, int level,
                                       std::vector<std::uint8_t>& out) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
  if (!compressor) return false;
  const std::size_t start = out.size();
  // The bound is the worst case for this input, so a compress call into that space should not run
  // out of room.
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), input.size());
  out.resize(start + bound);
  const std::size_t length = libdeflate_zlib_compress(compressor.get(), input.data(), input.size(),
                                                      out.data() + start, bound);
  // libdeflate reports failure as a length of 0, in which case `out` is cut back to its starting
  // size.
  out.resize(length == 0 ? start : start + length);
  return length != 0;
}

bool StandardSaveCodecs::zlib_uncompress(std::span<const std::uint8_t> input,
                                         std::span<std::uint8_t> out) {
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) return false;
  // With an actual-length pointer libdeflate also accepts output shorter than the buffer, so the
  // equality test below is what demands an exact fill.
  std::size_t length = 0;
  return libdeflate_zlib_decompress(decompressor.get(), input.data(), input.size(), out.data(),
                                    out.size(), &length) == LIBDEFLATE_SUCCESS &&
         length == out.size();
}

}  // namespace mireta::persist
