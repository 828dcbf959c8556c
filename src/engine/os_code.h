// The one-byte operating-system code other parts compare against (65 and
// above: Vista or later). On this platform there is no Windows build number,
// so the code is 255.
#pragma once

#include <cstdint>
#include <optional>

namespace mireta {

inline constexpr std::uint8_t kUnknownOsCode = 255;

// The code for the low 16 bits of a Windows build number; nullopt (the
// version query failed) and unlisted builds give 255.
std::uint8_t os_code_from_build(std::optional<std::uint16_t> build);

// Codes 1-19 are systems the program refuses to start on.
constexpr bool os_refuses_start(std::uint8_t code) {
  return code >= 1 && code <= 19;
}

}  // namespace mireta
