/*
 * Lists the outline fonts fontconfig knows and groups them into one entry per family, keyed by the
 * family's CP932 name. enumerate gathers each font's file, face index, weight, slant and spacing
 * into a Family. It then picks a regular style with nearest_style and, when one is heavy enough, a
 * bold one. A family counts as Japanese when any of its fonts covers Japanese. The std::map keeps
 * families in CP932 byte order, which becomes the order of the entry numbers; find and
 * first_japanese scan that order and return the first hit.
 */
#include "text/font_list.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "platform/encoding.h"

namespace mireta::text {
namespace {

// The defaults are fontconfig's regular, upright, normal-width and proportional values, the same
// ones integer_or falls back to when a font leaves a property out.
struct FontStyle {
  FontFile file;
  std::int32_t weight = FC_WEIGHT_REGULAR;
  std::int32_t slant = FC_SLANT_ROMAN;
  std::int32_t width = FC_WIDTH_NORMAL;
  std::int32_t spacing = FC_PROPORTIONAL;
};

struct Family {
  bool japanese = false;
  std::vector<FontStyle> styles;
};

// A font can carry several family names, each paired by index with a language. The one tagged "ja"
// is preferred; otherwise the first name is used.
std::string family_name(FcPattern* font) {
  FcChar8* first = nullptr;
  FcChar8* value = nullptr;
  for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &value) == FcResultMatch; ++k) {
    if (k == 0) first = value;
    FcChar8* lang = nullptr;
    if (FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
        std::string_view(reinterpret_cast<const char*>(lang)) == "ja") {
      return reinterpret_cast<const char*>(value);
    }
  }
  return first != nullptr ? reinterpret_cast<const char*>(first) : "";
}

bool supports_japanese(FcPattern* font) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
  // Both an exact match and a different-territory match count; only a different language fails.
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

std::int32_t integer_or(FcPattern* font, const char* object, std::int32_t fallback) {
  int value = 0;
  return FcPatternGetInteger(font, object, 0, &value) == FcResultMatch ? value : fallback;
}

// The upright style whose weight is nearest `weight` among those at or above
// `at_least`, then the one nearest normal width; ties go to the smaller file
// path and index.
const FontStyle* nearest_style(const std::vector<FontStyle>& styles, std::int32_t weight,
                               std::int32_t at_least) {
  const FontStyle* best = nullptr;
  auto key = [weight](const FontStyle& s) {
    return std::make_tuple(std::abs(s.weight - weight), std::abs(s.width - FC_WIDTH_NORMAL),
                           s.file.path, s.file.index);
  };
  for (const FontStyle& s : styles) {
    if (s.slant != FC_SLANT_ROMAN || s.weight < at_least) continue;
    // Tuples compare field by field. Against a target of 80, weights 50 and 100 lie 30 and 20
    // away, so 100 wins; width, path and index decide only when the distances are equal.
    if (best == nullptr || key(s) < key(*best)) best = &s;
  }
  return best;
}

std::uint8_t pitch_class(std::int32_t spacing) {
  // A font with no spacing value reaches this point as proportional through integer_or.
  return spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL ? kFixedPitch
                                                                            : kProportionalPitch;
}

}  // namespace

FontList FontList::enumerate(FcConfig* config) {
  // Without a configuration, the system's own is loaded for this one listing
  // and dropped again, so no fontconfig state outlives it.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> own(nullptr, &FcConfigDestroy);
  if (config == nullptr) {
    own.reset(FcInitLoadConfigAndFonts());
    if (!own) return {};
    config = own.get();
  }
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                  &FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_LANG, FC_FILE, FC_INDEX, FC_WEIGHT,
                       FC_SLANT, nullptr),
      &FcObjectSetDestroy);
  if (!pattern || !objects) return {};
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(config, pattern.get(), objects.get()), &FcFontSetDestroy);
  if (!fonts) return {};

  std::map<std::string, Family> families;  // by CP932 name: the list's order
  for (int k = 0; k < fonts->nfont; ++k) {
    FcPattern* font = fonts->fonts[k];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    const std::optional<std::string> name = platform::utf8_to_cp932(family_name(font));
    // An empty name comes from a font with no family name, and that font is skipped as well.
    if (!name || name->empty()) continue;
    // A family is created only here, just before its first style is pushed, so every family holds
    // at least one style.
    Family& family = families[*name];
    family.japanese = family.japanese || supports_japanese(font);
    family.styles.push_back({{reinterpret_cast<const char*>(file), integer_or(font, FC_INDEX, 0)},
                             integer_or(font, FC_WEIGHT, FC_WEIGHT_REGULAR),
                             integer_or(font, FC_SLANT, FC_SLANT_ROMAN),
                             integer_or(font, FC_WIDTH, FC_WIDTH_NORMAL),
                             integer_or(font, FC_SPACING, FC_PROPORTIONAL)});
  }

  std::vector<FontEntry> entries;
  for (auto& [name, family] : families) {
    const FontStyle* regular = nearest_style(family.styles, FC_WEIGHT_REGULAR, 0);
    if (regular == nullptr) {
      // Only slanted styles: take the first by path.
      regular = &*std::min_element(
          family.styles.begin(), family.styles.end(), [](const FontStyle& a, const FontStyle& b) {
            return std::tie(a.file.path, a.file.index) < std::tie(b.file.path, b.file.index);
          });
    }
    FontEntry entry;
    entry.name = name;
    entry.script_flag = family.japanese ? kJapaneseScript : kOtherScript;
    // The pitch class comes from the chosen regular style alone.
    entry.pitch_class = pitch_class(regular->spacing);
    entry.regular = regular->file;
    // A bold style needs at least FC_WEIGHT_BOLD and must be upright, so a family with only
    // lighter weights gets no bold file.
    if (const FontStyle* bold = nearest_style(family.styles, FC_WEIGHT_BOLD, FC_WEIGHT_BOLD)) {
      entry.bold = bold->file;
    }
    entries.push_back(std::move(entry));
  }
  return FontList(std::move(entries));
}

std::optional<std::size_t> FontList::find(std::string_view name) const {
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    if (entries_[k].name == name) return k;
  }
  return std::nullopt;
}

std::optional<std::size_t> FontList::first_japanese() const {
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    if (entries_[k].script_flag == kJapaneseScript) return k;
  }
  return std::nullopt;
}

}  // namespace mireta::text
