// The numbered picture effects of IMAGE_EFFECT as pure functions over
// pictures: brightness, the box blurs and soft shadows, scatter, mirror and
// flip, colour shift, threshold, mosaic, the waves, fills, negative,
// saturation, sepia, swirl and the plain copy. Each reads the area of a
// source picture and writes an area-sized result, except threshold and the
// fills, which change a whole-sized picture in place.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "image/pixel_image.h"

namespace mireta::image {

// Columns x0..x1 and rows y0..y1 (inclusive), inside the picture.
struct EffectArea {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int32_t width() const { return x1 - x0 + 1; }
  std::int32_t height() const { return y1 - y0 + 1; }
};

enum class EffectCode : std::uint8_t {
  kBrightness = 1,
  kBoxBlur = 2,
  kBlurRows = 3,
  kBlurColumns = 4,
  kBoxBlurSums = 5,
  kSoftShadow = 6,
  kSoftShadowSums = 7,
  kCopyWithProperties = 8,
  kCopy = 9,
  kScatter = 10,
  kMirror = 11,
  kColourShift = 12,
  kThreshold = 19,
  kMosaic = 20,
  kWaveRows = 21,
  kWaveColumns = 22,
  kWaveBoth = 23,
  kFill = 24,
  kNegative = 27,
  kSaturation = 29,
  kFlip = 37,
  kSepia = 38,
  kSwirl = 39,
};

enum class FillKind : std::uint8_t { kNone = 0, kOpaqueColour = 1, kAlpha = 2, kColourAlpha = 3 };

// Threshold and the fills work on a whole-sized picture in place.
constexpr bool changes_in_place(EffectCode code) {
  return code == EffectCode::kThreshold || code == EffectCode::kFill;
}

// The swirl's distance table, kept between calls and rebuilt only when the
// area's size changes.
struct SwirlTable {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint16_t> distance;
  std::uint64_t builds = 0;
};

struct EffectValues {
  EffectCode code = EffectCode::kCopy;
  std::int32_t v = 0;  // the low 32 bits of the operation value
  std::int32_t p = 0;  // the low 32 bits of the second value
  FillKind fill = FillKind::kNone;
};

// What an effect may need beyond the pictures.
struct EffectContext {
  SwirlTable* swirl = nullptr;     // swirl: required
  std::mt19937* random = nullptr;  // scatter: required
};

// Writes the effect of `area` of `src` into `out`, which is area-sized (or,
// for threshold and fills, whole-sized and already holding the picture to
// change, which may be `src` itself).
void run_picture_effect(const EffectValues& e, const PixelImage& src, const EffectArea& area,
                        PixelImage& out, const EffectContext& context);

// The permutation scatter applies for a random number n: entry n % 24 of the
// permutations of (0, 1, 2, 3) in lexicographic order, each written backwards.
std::array<std::uint8_t, 4> scatter_permutation(std::uint32_t n);

// The box blur of effect 2 summed directly, and its running-sum form (effects
// 3, 4 and 5 by `rows` and `columns`); `all_bytes` averages alpha too,
// `shadow` averages only alpha and makes the colour black.
struct BlurShape {
  std::int32_t radius = 1;
  bool rows = true;
  bool columns = true;
  bool all_bytes = false;
  bool shadow = false;
  bool running_sums = true;
};
void box_blur(const PixelImage& src, const EffectArea& area, PixelImage& out,
              const BlurShape& shape);

}  // namespace mireta::image
