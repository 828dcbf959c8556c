/*
 * Classifies a script text as a number and reads its value, as unsigned hexadecimal after a
 * lowercase "0x" or as decimal when every byte is a digit, '.' or '-'.
 */
#include "base/number_text.h"

#include <charconv>
#include <limits>

namespace mireta::number_text {
namespace {

constexpr std::size_t kMaxHexDigits = 16;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Reading read(std::string_view text) {
  Reading r;
  if (text.starts_with("0x")) {
    const std::string_view digits = text.substr(2);
    std::size_t n = 0;
    while (n < digits.size() && is_hex_digit(digits[n])) ++n;
    // Sixteen digits fill 64 bits, so the unsigned read cannot overflow, and "0xFFFFFFFFFFFFFFFF"
    // becomes integer -1.
    if (n == 0 || n > kMaxHexDigits) {
      r.form = Form::kBadHexadecimal;
      return r;
    }
    std::uint64_t value = 0;
    std::from_chars(digits.data(), digits.data() + n, value, 16);
    r.form = Form::kHexadecimal;
    r.length = 2 + n;
    r.integer = static_cast<std::int64_t>(value);
    return r;
  }
  bool has_point = false;
  for (char c : text) {
    if (c == '.') has_point = true;
    // A leading '+', space or "0X" makes the text kNotNumeric, while an empty text reads as
    // kInteger of length 0.
    if (!(c == '.' || c == '-' || (c >= '0' && c <= '9'))) return r;
  }
  r.form = has_point ? Form::kReal : Form::kInteger;
  r.length = text.size();
  const char* end = text.data() + text.size();
  // Both reads take the longest valid prefix, so "12.5" gives integer 12 and real 12.5, and a lone
  // "-" leaves both 0.
  if (std::from_chars(text.data(), end, r.integer).ec == std::errc::result_out_of_range)
    r.integer = text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                      : std::numeric_limits<std::int64_t>::max();
  std::from_chars(text.data(), end, r.real);
  return r;
}

}  // namespace mireta::number_text
