/*
 * Picks the face a slot starts with and supplies the built-in substitution table. Names are
 * written in UTF-8 and converted to CP932 when used, so they compare with the font list's CP932
 * names.
 */
#include "text/face_choice.h"

#include <array>

#include "platform/encoding.h"

namespace mireta::text {
namespace {

// Written in UTF-8 here and held as CP932.
constexpr std::array<std::string_view, 5> kPreferredFaces = {
    "ＭＳ ゴシック", "標準ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "標準明朝"};

constexpr std::array<std::array<std::string_view, 2>, 7> kSubstitutions = {{
    {"ＭＳ ゴシック", "IPAゴシック"},
    {"標準ゴシック", "IPAゴシック"},
    {"ＭＳ Ｐゴシック", "IPA Pゴシック"},
    {"ＭＳ 明朝", "IPA明朝"},
    {"標準明朝", "IPA明朝"},
    {"ＭＳ Ｐ明朝", "IPA P明朝"},
    {"メイリオ", "IPA Pゴシック"},
}};

std::string cp932(std::string_view utf8) {
  return platform::utf8_to_cp932_lossy(utf8);
}

}  // namespace

std::vector<FaceSubstitution> default_face_substitutions() {
  std::vector<FaceSubstitution> table;
  for (const auto& [wanted, installed] : kSubstitutions) {
    table.push_back({cp932(wanted), cp932(installed)});
  }
  return table;
}

std::optional<std::size_t> find_face(const FontList& list, std::string_view name,
                                     const std::vector<FaceSubstitution>& substitutions) {
  if (std::optional<std::size_t> exact = list.find(name)) return exact;
  for (const FaceSubstitution& s : substitutions) {
    // Substitutions are tried in table order, so an earlier entry for the same name wins when its
    // face is installed.
    if (s.wanted != name) continue;
    if (std::optional<std::size_t> installed = list.find(s.installed)) return installed;
  }
  return std::nullopt;
}

std::size_t choose_default_face(const FontList& list,
                                const std::vector<FaceSubstitution>& substitutions) {
  // The first pass looks at exact names only, so any installed preferred face beats a substitute
  // for a face earlier in the list.
  for (std::string_view preferred : kPreferredFaces) {
    if (std::optional<std::size_t> k = list.find(cp932(preferred))) return *k;
  }
  for (std::string_view preferred : kPreferredFaces) {
    if (std::optional<std::size_t> k = find_face(list, cp932(preferred), substitutions)) return *k;
  }
  // With no Japanese face, 0 is returned even for an empty list; rasterise_glyph skips the cache
  // for a face past the list's end.
  return list.first_japanese().value_or(0);
}

}  // namespace mireta::text
