// CP932 <-> UTF-8 through glibc iconv. Each call opens its own descriptor,
// so conversions are independent and thread-safe.
#include <errno.h>
#include <iconv.h>

#include <cstddef>

#include "platform/encoding.h"

namespace mireta::platform {

class Cp932Decoder::Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of `in` as possible, appending to `out`. Returns 0 when
  // everything was converted, else the errno that stopped it (EILSEQ for an
  // invalid sequence, EINVAL for an incomplete one at the end); `in` is
  // advanced past the converted bytes.
  int convert(std::string_view& in, std::string& out) {
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    int error = 0;
    while (src_left > 0) {
      char buffer[1024];
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      error = errno;
      break;
    }
    in.remove_prefix(in.size() - src_left);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    return error;
  }

 private:
  iconv_t cd_;
};

namespace {

using Converter = Cp932Decoder::Converter;

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

// Bytes of the UTF-8 sequence starting with `lead` (1 for anything invalid).
std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

std::string cp932_to_utf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  Converter conv("UTF-8", "CP932");
  if (!conv.ok()) {
    for (unsigned char c : cp932) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else {
        out.append(kReplacementUtf8);
      }
    }
    return out;
  }
  while (!cp932.empty()) {
    if (conv.convert(cp932, out) == 0) break;
    // An invalid or truncated character: replace its first byte and go on.
    out.append(kReplacementUtf8);
    cp932.remove_prefix(1);
  }
  return out;
}

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
  std::string out;
  Converter conv("CP932", "UTF-8");
  if (!conv.ok() || conv.convert(utf8, out) != 0) return std::nullopt;
  return out;
}

std::string utf8_to_cp932_lossy(std::string_view utf8, char replacement) {
  std::string out;
  Converter conv("CP932", "UTF-8");
  if (!conv.ok()) return std::string(utf8.size(), replacement);
  while (!utf8.empty()) {
    if (conv.convert(utf8, out) == 0) break;
    out.push_back(replacement);
    std::size_t length = utf8_sequence_length(static_cast<unsigned char>(utf8.front()));
    std::size_t skip = 1;
    while (skip < length && skip < utf8.size() &&
           (static_cast<unsigned char>(utf8[skip]) & 0xC0) == 0x80) {
      ++skip;
    }
    utf8.remove_prefix(skip);
  }
  return out;
}

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(lead);
    if (length == 1 || i + length > text.size()) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

Cp932Decoder::Cp932Decoder() : converter_(std::make_unique<Converter>("UTF-8", "CP932")) {}

Cp932Decoder::~Cp932Decoder() = default;

std::optional<std::string> Cp932Decoder::to_utf8(std::string_view cp932) {
  std::string out;
  if (!converter_->ok() || converter_->convert(cp932, out) != 0) return std::nullopt;
  return out;
}

}  // namespace mireta::platform
