// The installed font faces as the engine numbers them: one entry per family,
// named as CP932, flagged Japanese or not, with its pitch class and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace mireta::text {

inline constexpr std::uint8_t kJapaneseScript = 0;
inline constexpr std::uint8_t kOtherScript = 1;
inline constexpr std::uint8_t kFixedPitch = 0;
inline constexpr std::uint8_t kProportionalPitch = 1;
inline constexpr std::uint8_t kUnknownPitch = 255;

struct FontFile {
  std::string path;
  std::int32_t index = 0;  // face index inside a collection
  bool operator==(const FontFile&) const = default;
};

struct FontEntry {
  std::string name;  // CP932
  std::uint8_t script_flag = kOtherScript;
  std::uint8_t pitch_class = kProportionalPitch;
  FontFile regular;
  std::optional<FontFile> bold;  // a bold face of the family, when one is installed
};

class FontList {
 public:
  FontList() = default;
  explicit FontList(std::vector<FontEntry> entries) : entries_(std::move(entries)) {}

  // The outline faces `config` knows (nullptr: the system's configuration,
  // loaded for this call only), sorted by name. Families whose names CP932
  // cannot hold are left out.
  static FontList enumerate(FcConfig* config);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const FontEntry& operator[](std::size_t index) const { return entries_[index]; }

  // The first entry named exactly `name` (byte comparison).
  std::optional<std::size_t> find(std::string_view name) const;
  // The first entry flagged Japanese.
  std::optional<std::size_t> first_japanese() const;

 private:
  std::vector<FontEntry> entries_;
};

}  // namespace mireta::text
