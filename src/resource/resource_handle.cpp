/*
 * Gives loose files their one-byte kind by testing a fixed list of endings in order, and wraps the
 * name comparisons the lookup uses, so every caller compares names the same way.
 */
#include "resource/resource_handle.h"

#include <array>
#include <utility>

#include "base/ascii.h"
#include "base/sjis.h"

namespace mireta::resource {

namespace {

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
  return ascii::ends_with_ignoring_case(name, extension);
}

bool same_resource_name(std::string_view a, std::string_view b) {
  return sjis::equal_ignoring_ascii_case(a, b);
}

// "bg.PNG" gives kPng; a name with no listed ending gives kOther.
FileKind file_kind_from_name(std::string_view name) {
  for (const auto& [ending, kind] : kKindEndings) {
    if (has_extension(name, ending)) return kind;
  }
  return FileKind::kOther;
}

}  // namespace mireta::resource
