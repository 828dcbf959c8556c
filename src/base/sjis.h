// Shift-JIS (code page 932) helpers: every engine text and name is CP932 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace mireta::sjis {

// A byte that starts a two-byte character.
constexpr bool is_lead_byte(std::uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Length in bytes of the character starting at `pos` (1 or 2; a lead byte at
// the very end counts as one byte so nothing is read past the text).
inline std::size_t char_length(std::string_view text, std::size_t pos) {
  if (is_lead_byte(static_cast<std::uint8_t>(text[pos])) && pos + 1 < text.size()) return 2;
  return 1;
}

// Lower-cases (upper-cases) ASCII letters in place, leaving the second byte of
// double-byte characters alone.
inline void lower_ascii(std::string& text) {
  for (std::size_t i = 0; i < text.size(); i += char_length(text, i))
    text[i] = ascii::to_lower(text[i]);
}
inline void upper_ascii(std::string& text) {
  for (std::size_t i = 0; i < text.size(); i += char_length(text, i))
    text[i] = ascii::to_upper(text[i]);
}

inline std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  lower_ascii(out);
  return out;
}

// Replaces every `from` byte by `to` outside double-byte characters.
inline std::string replace_single_byte(std::string_view text, char from, char to) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); i += char_length(out, i)) {
    if (out[i] == from) out[i] = to;
  }
  return out;
}

// Length of the longest prefix of `text` no longer than `limit` bytes that
// does not split a double-byte character.
inline std::size_t truncate_length(std::string_view text, std::size_t limit) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = char_length(text, i);
    if (i + n > limit) break;
    i += n;
  }
  return i;
}

// ASCII-case-insensitive equality of two names (double-byte characters compared exactly).
inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i += char_length(a, i)) {
    if (char_length(a, i) == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else if (ascii::to_lower(a[i]) != ascii::to_lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace mireta::sjis
