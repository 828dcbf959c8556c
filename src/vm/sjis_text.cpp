/*
 * Implements character-level Shift-JIS editing. Every loop steps with sjis::char_length, so a lead
 * byte and its trail byte are handled as one unit and no index lands inside a character. Counting
 * and range finding only measure the text. Width conversion builds a new string from the cp932
 * tables. Case conversion maps ASCII letters with the sjis helpers, then rewrites double-byte
 * letters in place through a sorted pair table.
 */
#include "vm/sjis_text.h"

#include <algorithm>

#include "base/sjis.h"
#include "vm/cp932_tables.h"

namespace mireta::vm::sjis_text {
namespace {

std::uint8_t byte_at(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

void append_code(std::string& out, std::uint16_t code) {
  out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

// The single-byte form of a double-byte character, or 0.
std::uint8_t half_form(std::uint8_t lead, std::uint8_t trail) {
  // A code below 0x8100 wraps to a huge unsigned index and fails the size check. For example,
  // 0x8140 gives index 0x40. A table value of 0 means the character has no single-byte form.
  const unsigned index = ((static_cast<unsigned>(lead) << 8) | trail) - 0x8100u;
  return index < cp932::kFullToHalf.size() ? cp932::kFullToHalf[index] : 0;
}

template <std::size_t N>
void map_pairs(std::string& text, const std::array<cp932::CasePair, N>& pairs) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sjis::char_length(text, i);
    if (n == 2) {
      const auto code = static_cast<std::uint16_t>((byte_at(text, i) << 8) | byte_at(text, i + 1));
      // lower_bound needs the pairs sorted by `from`. Only an exact match rewrites the two bytes,
      // so the text length never changes.
      auto it =
          std::lower_bound(pairs.begin(), pairs.end(), code,
                           [](const cp932::CasePair& p, std::uint16_t c) { return p.from < c; });
      if (it != pairs.end() && it->from == code) {
        text[i] = static_cast<char>(it->to >> 8);
        text[i + 1] = static_cast<char>(it->to & 0xFF);
      }
    }
    i += n;
  }
}

}  // namespace

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += sjis::char_length(text, i)) ++count;
  return count;
}

RangeResult character_range(std::string_view text, std::int64_t start, std::int64_t length) {
  RangeResult r;
  std::size_t pos = 0;
  // Skips start - 1 characters; for start <= 1 the loop does not run. Example: "ab" with start 3
  // skips 'a' (pos 1), then 'b' (pos 2, the end), so it fails with kStart.
  for (std::int64_t k = 1; k < start; ++k) {
    if (pos < text.size()) pos += sjis::char_length(text, pos);
    if (pos >= text.size()) {
      r.error = RangeError::kStart;
      return r;
    }
  }
  r.range.begin = pos;
  // Every character taken must begin before the end. "ab" from start 2 with length 2 takes 'b',
  // then fails with kLength. With length <= 0, end equals begin, so an empty text with start 1
  // gives an empty range without error.
  for (std::int64_t k = 0; k < length; ++k) {
    if (pos >= text.size()) {
      r.error = RangeError::kLength;
      return r;
    }
    pos += sjis::char_length(text, pos);
  }
  r.range.end = pos;
  return r;
}

std::string to_full_width(std::string_view text) {
  std::string out;
  // In the worst case every byte becomes two.
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sjis::char_length(text, i);
    const std::uint8_t b = byte_at(text, i);
    // Two-byte characters are copied. Half-width katakana 0xA1-0xDF and printable ASCII 0x20-0x7E
    // are widened through their tables. Control bytes and a lone lead byte are copied unchanged.
    if (n == 2)
      out.append(text.substr(i, 2));
    else if (b >= 0xA1 && b <= 0xDF)
      append_code(out, cp932::kHalfKanaToFull[b - 0xA1]);
    else if (b >= 0x20 && b <= 0x7E)
      append_code(out, cp932::kAsciiToFull[b - 0x20]);
    else
      out.push_back(static_cast<char>(b));
    i += n;
  }
  return out;
}

std::string to_half_width(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sjis::char_length(text, i);
    // Only two-byte characters can shrink; when half is 0 the original bytes are kept.
    const std::uint8_t half = n == 2 ? half_form(byte_at(text, i), byte_at(text, i + 1)) : 0;
    if (half != 0)
      out.push_back(static_cast<char>(half));
    else
      out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

void upper_code_page(std::string& text) {
  sjis::upper_ascii(text);
  map_pairs(text, cp932::kUpperPairs);
}

void lower_code_page(std::string& text) {
  sjis::lower_ascii(text);
  map_pairs(text, cp932::kLowerPairs);
}

}  // namespace mireta::vm::sjis_text
