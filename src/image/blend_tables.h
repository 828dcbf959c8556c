// The 19 blend modes as per-channel functions F(d, s) and the lookup tables
// built from them once; shared read-only by every drawing thread.
#pragma once

#include <array>
#include <cstdint>

namespace mireta::image {

inline constexpr int kBlendModeCount = 19;

enum BlendMode : int {
  kNormal = 0,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kScreen,
  kLighten,
  kDarken,
  kDifference,
  kExclusion,
  kOverlay,
  kColourDodge,
  kColourBurn,
  kLinearBurn,
  kHardLight,
  kSoftLight,
  kVividLight,
  kLinearLight,
  kPinLight,
};

// F(d, s) of `mode` computed from its formula (d destination, s source).
std::uint8_t blend_function(int mode, int d, int s);

struct BlendTables {
  // mode[m][s * 256 + d] = F(d, s)
  std::array<std::array<std::uint8_t, 65536>, kBlendModeCount> mode;
  // P(x, y) = (x * y) / 255 for x 0-256, y -255-256: product[x][y + 255]
  std::array<std::array<std::int16_t, 512>, 257> product;
  // R(b, i) = (256 * i) / b for b 1-255 (row 0 unused)
  std::array<std::array<std::uint16_t, 256>, 256> reciprocal;

  std::uint8_t f(int m, int d, int s) const { return mode[m][s * 256 + d]; }
  int p(int x, int y) const { return product[x][y + 255]; }
  int r(int b, int i) const { return reciprocal[b][i]; }
};

// Built on first use and never changed afterwards.
const BlendTables& blend_tables();

}  // namespace mireta::image
