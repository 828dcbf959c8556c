// Constant width and case tables of code page 932 (generated; see
// tools/cp932_tables/generate_cp932_tables.py).
#pragma once

#include <array>
#include <cstdint>

namespace mireta::vm::cp932 {

struct CasePair {
  std::uint16_t from;
  std::uint16_t to;
};

// ASCII 0x20-0x7E -> double-byte code of the full-width form.
extern const std::array<std::uint16_t, 95> kAsciiToFull;
// Half-width katakana and punctuation 0xA1-0xDF -> double-byte code.
extern const std::array<std::uint16_t, 63> kHalfKanaToFull;
// Double-byte codes 0x8100-0x83FF -> their single-byte form, 0 for none.
extern const std::array<std::uint8_t, 768> kFullToHalf;
// Double-byte characters with another case, sorted by `from`.
extern const std::array<CasePair, 103> kUpperPairs;
extern const std::array<CasePair, 103> kLowerPairs;

}  // namespace mireta::vm::cp932
