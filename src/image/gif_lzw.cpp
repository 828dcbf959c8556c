/*
 * Decodes a GIF LZW code stream into a caller-sized buffer of colour indices. BitReader takes
 * codes least-significant bit first. CodeTable stores each code's string as a prefix chain plus
 * its last byte, first byte and length, and emit walks that chain to write the string. lzw_decode
 * owns the table and the code width, and resets both at each clear code.
 */
#include "image/gif_lzw.h"

#include <array>
#include <memory>

namespace mireta::image {
namespace {

constexpr int kMaxCodes = 4096;

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}
  // -1 at the end of the data.
  int read(int width) {
    while (bits_ < width) {
      if (pos_ >= data_.size()) return -1;
      buffer_ |= std::uint32_t{data_[pos_++]} << bits_;
      bits_ += 8;
    }
    const int code = static_cast<int>(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return code;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  std::uint32_t buffer_ = 0;
  int bits_ = 0;
};

struct CodeTable {
  std::array<std::uint16_t, kMaxCodes> prefix{};
  std::array<std::uint8_t, kMaxCodes> suffix{};
  std::array<std::uint8_t, kMaxCodes> first{};
  std::array<std::uint16_t, kMaxCodes> length{};
};

// Writes the string of `code` at out[pos...], clipped to the output.
std::size_t emit(const CodeTable& t, int code, std::span<std::uint8_t> out, std::size_t pos) {
  const std::size_t len = t.length[code];
  // Goes from the last byte to the first, because the prefix chain gives a string's bytes in
  // reverse. Bytes past the end of out are dropped, but the returned position still moves on by
  // the full length.
  for (std::size_t i = len; i-- > 0;) {
    if (pos + i < out.size()) out[pos + i] = t.suffix[code];
    code = t.prefix[code];
  }
  return pos + len;
}

}  // namespace

bool lzw_decode(std::span<const std::uint8_t> data, int min_code_size,
                std::span<std::uint8_t> out) {
  if (min_code_size < 1 || min_code_size > 11) return false;
  auto t = std::make_unique<CodeTable>();
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  for (int i = 0; i < clear; ++i) {
    t->suffix[i] = t->first[i] = static_cast<std::uint8_t>(i);
    t->length[i] = 1;
  }
  BitReader bits(data);
  int width = min_code_size + 1;
  int next = clear + 2;
  int old = -1;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const int code = bits.read(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      width = min_code_size + 1;
      next = clear + 2;
      old = -1;
      continue;
    }
    // The first code after the start or a clear code must be a literal, since there is no previous
    // string to extend.
    if (old < 0) {
      if (code >= clear) return false;
      pos = emit(*t, code, out, pos);
      old = code;
      continue;
    }
    // A code can name at most the entry about to be made, whose string is the previous one plus
    // its own first byte. Once the table holds 4096 entries, no such entry can be made.
    if (code > next || (code == next && next >= kMaxCodes)) return false;
    if (next < kMaxCodes) {
      const int first = code == next ? t->first[old] : t->first[code];
      t->prefix[next] = static_cast<std::uint16_t>(old);
      t->suffix[next] = static_cast<std::uint8_t>(first);
      t->first[next] = t->first[old];
      t->length[next] = static_cast<std::uint16_t>(t->length[old] + 1);
      ++next;
      // The width grows when the next code no longer fits: with min_code_size 2, width 3 becomes 4
      // once next reaches 8. It stays at 12, and a full table adds nothing more until a clear
      // code.
      if (next == (1 << width) && width < 12) ++width;
    }
    pos = emit(*t, code, out, pos);
    old = code;
  }
  return true;
}

}  // namespace mireta::image
