// How a script text reads as a number, for the conversions of expressions and
// of the variable-editing command: "0x" and 1 to 16 hexadecimal digits, or a
// text of nothing but digits, '.' and '-', read as a decimal integer or, with
// a '.', as a real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mireta::number_text {

enum class Form {
  kHexadecimal,     // "0x" and 1-16 hexadecimal digits (more bytes may follow)
  kInteger,         // only digits and '-'
  kReal,            // only digits, '-' and '.', with at least one '.'
  kBadHexadecimal,  // "0x" followed by no or more than 16 hexadecimal digits
  kNotNumeric,      // any other byte
};

struct Reading {
  Form form = Form::kNotNumeric;
  std::size_t length = 0;    // bytes the number takes; only a hexadecimal one may be shorter
  std::int64_t integer = 0;  // the hexadecimal value, or the longest decimal prefix,
                             // saturated to the 64-bit range
  double real = 0.0;         // the longest real prefix (0 for a hexadecimal number)
};

Reading read(std::string_view text);

}  // namespace mireta::number_text
