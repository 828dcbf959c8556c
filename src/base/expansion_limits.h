// How much output compressed data can possibly stand for. A header that
// declares more than its data could produce is damage, and is refused before
// anything of the declared size is allocated.
#pragma once

#include <cstdint>

namespace mireta {

// No zlib (deflate) stream expands its input more than about 1032 times
// (a 258-byte match in two bits); the slack covers stream headers and tiny
// inputs.
inline constexpr std::uint64_t kMaxInflateRatio = 1032;
inline constexpr std::uint64_t kInflateSlack = 1024;

constexpr std::uint64_t max_inflated_size(std::uint64_t packed) {
  return packed * kMaxInflateRatio + kInflateSlack;
}

// GIF LZW: a code read with b bits stands for at most 2^b indices, so a bit
// of data gives at most 4096 / 12 indices: under 2731 per byte.
inline constexpr std::uint64_t kMaxLzwRatio = 2731;

}  // namespace mireta
