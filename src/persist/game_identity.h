// The brand and title that name this game's save-data folder.
#pragma once

#include <string_view>

namespace mireta::persist {

inline constexpr std::string_view kBrand = "HOLVENT";
inline constexpr std::string_view kTitle = "velvet_moths";

}  // namespace mireta::persist
