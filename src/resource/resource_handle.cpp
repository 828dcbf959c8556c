#include "resource/resource_handle.h"

#include <array>
#include <utility>

#include "base/sjis.h"

namespace mireta::resource {

namespace {

char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Tested in this order; the first matching ending decides.
constexpr std::array<std::pair<std::string_view, FileKind>, 9> kKindEndings{{
    {".bmp", FileKind::kBmp},
    {".png", FileKind::kPng},
    {".jpg", FileKind::kJpg},
    {".gif", FileKind::kGif},
    {".psd", FileKind::kPsd},
    {".qcg", FileKind::kQcg},
    {".psb", FileKind::kPsb},
    {".wav", FileKind::kWav},
    {".ogg", FileKind::kOgg},
}};

}  // namespace

bool has_extension(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  std::string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (lower_ascii(tail[i]) != lower_ascii(extension[i])) return false;
  }
  return true;
}

bool same_resource_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (sjis::is_lead_byte(static_cast<std::uint8_t>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (lower_ascii(a[i]) != lower_ascii(b[i])) {
      return false;
    }
  }
  return true;
}

FileKind file_kind_from_name(std::string_view name) {
  for (const auto& [ending, kind] : kKindEndings) {
    if (has_extension(name, ending)) return kind;
  }
  return FileKind::kOther;
}

}  // namespace mireta::resource
