// Bounds-checked little-endian reading of untrusted bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace mireta {

// The unsigned little-endian value of the `width` (at most 8) bytes at `p`;
// the caller has made sure they are there.
constexpr std::uint64_t load_le(const std::uint8_t* p, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}
constexpr std::uint16_t load_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(load_le(p, 2));
}
constexpr std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(load_le(p, 4));
}

// A cursor over a byte span. Every read checks the remaining length; a read
// past the end fails, sets the failed state and yields zero, so a loader can
// read a whole record and check `ok()` once.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return !failed_; }
  std::size_t position() const { return pos_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }

  bool seek(std::size_t pos) {
    if (pos > bytes_.size()) return fail();
    pos_ = pos;
    return true;
  }
  bool skip(std::size_t n) {
    if (n > remaining()) return fail();
    pos_ += n;
    return true;
  }

  std::uint8_t u8() { return static_cast<std::uint8_t>(uint_le(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(uint_le(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(uint_le(4)); }
  std::uint64_t u64() { return uint_le(8); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  double f64() {
    std::uint64_t bits = u64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  // `n` bytes as a view into the buffer; empty and failed when fewer remain.
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (n > remaining()) {
      fail();
      return {};
    }
    auto view = bytes_.subspan(pos_, n);
    pos_ += n;
    return view;
  }
  std::string_view text(std::size_t n) {
    auto b = bytes(n);
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  // A NUL-terminated text; fails when no terminator lies before the end.
  std::string_view cstring() {
    if (failed_) return {};
    const auto* start = bytes_.data() + pos_;
    const void* nul = std::memchr(start, 0, bytes_.size() - pos_);
    if (nul == nullptr) {
      fail();
      return {};
    }
    std::size_t len = static_cast<const std::uint8_t*>(nul) - start;
    pos_ += len + 1;
    return {reinterpret_cast<const char*>(start), len};
  }

 private:
  bool fail() {
    failed_ = true;
    return false;
  }
  std::uint64_t uint_le(std::size_t width) {
    if (width > remaining()) {
      fail();
      return 0;
    }
    const std::uint64_t v = load_le(bytes_.data() + pos_, width);
    pos_ += width;
    return v;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// Little-endian appending, used by writers and tests.
template <typename Buffer>
void put_le(Buffer& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace mireta
