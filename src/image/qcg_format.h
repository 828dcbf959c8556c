// Layout of the engine's own picture format: a 56-byte header, then the
// pixels in display layout (B,G,R,A rows top-down), raw or as two zlib
// streams back to back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mireta::image::qcg {

inline constexpr std::size_t kHeaderSize = 56;
inline constexpr char kMagic[4] = {'Q', 'C', 'G', '\0'};
inline constexpr std::size_t kWidthOffset = 4;
inline constexpr std::size_t kHeightOffset = 8;
inline constexpr std::size_t kCompressionOffset = 16;
inline constexpr std::size_t kPart1SizeOffset = 32;
inline constexpr std::size_t kPart1PackedOffset = 36;
inline constexpr std::size_t kPart2SizeOffset = 48;
inline constexpr std::size_t kPart2PackedOffset = 52;

enum Compression : std::uint32_t { kRaw = 0, kZlibTwoParts = 1 };

}  // namespace mireta::image::qcg
