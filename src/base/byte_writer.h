// Little-endian writing of binary records, the counterpart of ByteReader
// (base/byte_reader.h, whose put_le does the appending).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "base/byte_reader.h"

namespace mireta::bytes {

inline void put_u8(std::vector<std::uint8_t>& out, std::uint8_t v) {
  out.push_back(v);
}
inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  put_le(out, v, 2);
}
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_le(out, v, 4);
}
inline void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put_le(out, v, 8);
}
inline void put_f64(std::vector<std::uint8_t>& out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put_u64(out, bits);
}
inline void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Overwrites four bytes at `at` (which must already exist).
inline void store_u32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace mireta::bytes
