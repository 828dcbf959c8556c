// Code points of the CP932 characters, built once so that drawing a
// character needs no conversion call.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mireta::text {

class Cp932Chars {
 public:
  Cp932Chars();

  // The code point of the first character of `text` (one byte, or two when
  // the first is a lead byte and a second follows); 0 when the text is empty
  // or the character has no code point.
  char32_t first_code_point(std::string_view text) const;

 private:
  std::vector<char32_t> single_;  // 256 entries
  std::vector<char32_t> double_;  // (lead, trail) -> code point, 65536 entries
};

}  // namespace mireta::text
