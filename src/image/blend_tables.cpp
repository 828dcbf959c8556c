/*
 * Implements the per-channel blend formulas and fills the shared lookup tables from them. build
 * evaluates blend_function for every mode and every source and destination level, then fills the
 * product and reciprocal tables. blend_tables runs build once, on its first call, and returns a
 * const reference every time after that.
 */
#include "image/blend_tables.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace mireta::image {
namespace {

int clamp255(int v) {
  return std::clamp(v, 0, 255);
}

int divide(int d, int s) {
  // A zero destination gives 0 for a zero source and 255 otherwise. Otherwise, for example, d 128
  // and s 64 give 16320 / 128 = 127.
  if (d == 0) return s == 0 ? 0 : 255;
  return std::min(255, (255 * s) / d);
}

int overlay(int d, int s) {
  if (d < 128) return (s * 2 * d) / 255;
  if (d == 128) return s;
  // For d above 128: d 200 and s 100 give 11200 / 255 = 43, plus 400 - 257, so 186.
  return (s * (512 - 2 * d)) / 255 + 2 * d - 257;
}

int hard_light(int d, int s) {
  return overlay(s, d);
}

// The W3C compositing soft light, rounded to the nearest level.
int soft_light(int d, int s) {
  const double cb = d / 255.0, cs = s / 255.0;
  double result;
  if (cs <= 0.5) {
    result = cb - (1 - 2 * cs) * cb * (1 - cb);
  } else {
    const double dd = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    result = cb + (2 * cs - 1) * (dd - cb);
  }
  return clamp255(static_cast<int>(std::lround(result * 255)));
}

int vivid_light(int d, int s) {
  // Integer division truncates toward zero, so d 100 and s 64 give 255 * -27 / 128 = -53, clamped
  // to 0. The zero checks on both halves keep each divisor non-zero.
  if (s < 128) return s == 0 ? 0 : std::max(0, (255 * (d + 2 * s - 255)) / (2 * s));
  return s == 255 ? 255 : std::min(255, (255 * d) / (510 - 2 * s));
}

int pin_light(int d, int s) {
  return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
}

std::unique_ptr<BlendTables> build() {
  // make_unique value-initializes the aggregate, so reciprocal row 0, which the loop never fills,
  // stays all zeros.
  auto t = std::make_unique<BlendTables>();
  for (int m = 0; m < kBlendModeCount; ++m)
    for (int s = 0; s < 256; ++s)
      for (int d = 0; d < 256; ++d) t->mode[m][s * 256 + d] = blend_function(m, d, s);
  for (int x = 0; x <= 256; ++x)
    for (int y = -255; y <= 256; ++y)
      t->product[x][y + 255] = static_cast<std::int16_t>((x * y) / 255);
  for (int b = 1; b < 256; ++b)
    for (int i = 0; i < 256; ++i) t->reciprocal[b][i] = static_cast<std::uint16_t>((256 * i) / b);
  return t;
}

}  // namespace

std::uint8_t blend_function(int mode, int d, int s) {
  // Starting from s makes kNormal, and any mode the switch does not list, return the source level.
  int v = s;
  switch (mode) {
    case kAdd:
      v = std::min(d + s, 255);
      break;
    case kSubtract:
      v = std::max(s - d, 0);
      break;
    case kMultiply:
      v = (d * s) / 255;
      break;
    case kDivide:
      v = divide(d, s);
      break;
    case kScreen:
      v = d + s - (d * s) / 255;
      break;
    case kLighten:
      v = std::max(d, s);
      break;
    case kDarken:
      v = std::min(d, s);
      break;
    case kDifference:
      v = std::abs(d - s);
      break;
    case kExclusion:
      v = d + s - 2 * ((d * s) / 255);
      break;
    case kOverlay:
      v = overlay(d, s);
      break;
    case kColourDodge:
      v = std::min(255, (256 * d) / (256 - s));
      break;
    case kColourBurn:
      v = std::max(0, 255 - (256 * (255 - d)) / (s + 1));
      break;
    case kLinearBurn:
      v = clamp255(d + s - 255);
      break;
    case kHardLight:
      v = hard_light(d, s);
      break;
    case kSoftLight:
      v = soft_light(d, s);
      break;
    case kVividLight:
      v = vivid_light(d, s);
      break;
    case kLinearLight:
      v = clamp255(d + 2 * s - 256);
      break;
    case kPinLight:
      v = pin_light(d, s);
      break;
    default:
      break;
  }
  return static_cast<std::uint8_t>(clamp255(v));
}

const BlendTables& blend_tables() {
  static const std::unique_ptr<BlendTables> tables = build();
  return *tables;
}

}  // namespace mireta::image
