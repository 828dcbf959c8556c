// Character-level editing of Shift-JIS texts for the text commands: a lead
// byte and the byte after it are one character, a lone lead byte at the end
// of a text is one character, and nothing is read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mireta::vm::sjis_text {

// Number of characters.
std::size_t character_count(std::string_view text);

struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

enum class RangeError { kNone, kStart, kLength };

struct RangeResult {
  ByteRange range;
  RangeError error = RangeError::kNone;
};

// The bytes of `length` characters from the 1-based character position
// `start` (start <= 1: the beginning; length <= 0: an empty range). kStart
// when skipping start - 1 characters reaches the end of the text; kLength
// when a character is to be taken at or past the end.
RangeResult character_range(std::string_view text, std::int64_t start, std::int64_t length);

// Half-width (ASCII, katakana) to full-width; the result is at most twice as long.
std::string to_full_width(std::string_view text);
// Full-width characters that have a single-byte form to that byte.
std::string to_half_width(std::string_view text);

// ASCII letters only, double-byte characters untouched: sjis::upper_ascii and
// sjis::lower_ascii. ASCII letters and the double-byte letters of the code page with a case.
void upper_code_page(std::string& text);
void lower_code_page(std::string& text);

}  // namespace mireta::vm::sjis_text
