// Conversion between CP932 (engine texts and names) and UTF-8 (the OS side).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mireta::platform {

// Bytes that are not valid CP932 become U+FFFD; never fails.
std::string cp932_to_utf8(std::string_view cp932);
// nullopt when the text has a character CP932 cannot hold.
std::optional<std::string> utf8_to_cp932(std::string_view utf8);
// Like utf8_to_cp932, but each character CP932 cannot hold (or each invalid
// UTF-8 sequence) becomes `replacement`; never fails.
std::string utf8_to_cp932_lossy(std::string_view utf8, char replacement = '?');

// Whether `text` is well-formed UTF-8 (shortest forms, no surrogates).
bool is_utf8(std::string_view text);

// Many CP932 texts to UTF-8 with one converter (the entries of a folder).
class Cp932Decoder {
 public:
  Cp932Decoder();
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;
  // nullopt when `cp932` is not valid CP932.
  std::optional<std::string> to_utf8(std::string_view cp932);

  class Converter;  // the system's conversion

 private:
  std::unique_ptr<Converter> converter_;
};

}  // namespace mireta::platform
