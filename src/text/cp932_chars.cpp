/*
 * Builds code point tables for every single byte and every lead/trail pair with two batched
 * conversion calls, then answers lookups by plain indexing. convert_all joins the codes with line
 * feeds and splits the result, so each code must convert to exactly one line. A code whose line is
 * missing, or holds other than one character, stays 0.
 */
#include "text/cp932_chars.h"

#include <string>

#include "base/sjis.h"
#include "platform/encoding.h"

namespace mireta::text {
namespace {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes `utf8` when it holds exactly one character; 0 otherwise or for U+FFFD.
char32_t only_code_point(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto b0 = static_cast<std::uint8_t>(utf8[0]);
  std::size_t length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || length != utf8.size()) return 0;
  // The mask keeps the lead byte's payload bits: 0x7F >> 2 is 0x1F for two bytes, so C3 A9 gives
  // 0x03 << 6 | 0x29 = 0xE9.
  char32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k)
    cp = cp << 6 | (static_cast<std::uint8_t>(utf8[k]) & 0x3F);
  return cp == kReplacement ? 0 : cp;
}

// Converts every code in `codes` (one character each) in one call, with a
// line feed after each, and hands each code's UTF-8 back in order.
template <typename Store>
void convert_all(const std::vector<std::string>& codes, Store store) {
  std::string joined;
  for (const std::string& code : codes) {
    joined += code;
    joined += '\n';
  }
  const std::string utf8 = platform::cp932_to_utf8(joined);
  std::size_t start = 0;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const std::size_t end = utf8.find('\n', start);
    if (end == std::string::npos) return;
    store(k, std::string_view(utf8).substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

Cp932Chars::Cp932Chars() : single_(256, 0), double_(65536, 0) {
  std::vector<std::string> singles;
  for (int b = 0; b < 256; ++b) {
    // Lead bytes are kept out because a lone lead byte would pair with the following line feed and
    // shift every later code. The line feed itself is the separator, so its entry is set by hand
    // below.
    if (!sjis::is_lead_byte(static_cast<std::uint8_t>(b)) && b != '\n') {
      singles.emplace_back(1, static_cast<char>(b));
    }
  }
  convert_all(singles, [this, &singles](std::size_t k, std::string_view utf8) {
    single_[static_cast<std::uint8_t>(singles[k][0])] = only_code_point(utf8);
  });
  single_['\n'] = '\n';
  std::vector<std::string> doubles;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!sjis::is_lead_byte(static_cast<std::uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      doubles.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  convert_all(doubles, [this, &doubles](std::size_t k, std::string_view utf8) {
    const auto lead = static_cast<std::uint8_t>(doubles[k][0]);
    const auto trail = static_cast<std::uint8_t>(doubles[k][1]);
    // Lead goes in the high byte and trail in the low, so lead 0x82 with trail 0xA0 gives index
    // 0x82A0.
    double_[std::size_t{lead} << 8 | trail] = only_code_point(utf8);
  });
}

char32_t Cp932Chars::first_code_point(std::string_view text) const {
  if (text.empty()) return 0;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (sjis::char_length(text, 0) == 1) return single_[lead];
  return double_[std::size_t{lead} << 8 | static_cast<std::uint8_t>(text[1])];
}

}  // namespace mireta::text
