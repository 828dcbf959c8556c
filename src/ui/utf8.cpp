/*
 * Converts between UTF-8 bytes and UTF-32 code points, and replaces anything malformed with U+FFFD
 * instead of failing. decode_utf8 sorts each lead byte by its length, gathers the continuation
 * bytes, then rejects sequences that are cut short, overlong, surrogates or above U+10FFFF.
 * encode_utf8 first substitutes invalid code points, then writes each one as one to four bytes.
 */
#include "ui/utf8.h"

#include <cstdint>

namespace mireta::ui {

std::u32string decode_utf8(std::string_view utf8) {
  std::u32string out;
  // Each code point takes at least one byte, so the output never holds more than utf8.size()
  // entries.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<std::uint8_t>(utf8[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    if ((b0 & 0xE0) == 0xC0) {
      length = 2, cp = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      length = 3, cp = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      length = 4, cp = b0 & 0x07, least = 0x10000;
    }
    std::size_t k = 1;
    for (; length != 0 && k < length && i + k < utf8.size(); ++k) {
      const auto b = static_cast<std::uint8_t>(utf8[i + k]);
      // A byte that is not a continuation ends the sequence early; it is then read again as the
      // start of the next one.
      if ((b & 0xC0) != 0x80) break;
      cp = cp << 6 | (b & 0x3F);
    }
    // `least` rejects overlong forms: C0 80 decodes to 0, below 0x80, and becomes one U+FFFD for
    // both bytes.
    if (length == 0 || k != length || cp < least || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
      i += k;  // the bytes read so far; at least the lead byte
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    // The substitution happens before the length is chosen, so the replacement is written as an
    // ordinary three-byte sequence.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'\uFFFD';
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace mireta::ui
