// Resizing a layer's picture with one of five filters: nearest and bilinear
// (the presentation scalers), bicubic, supersampled bilinear (2 x 2
// sub-samples per output pixel, on the workers) and Lanczos.
#pragma once

#include <cstdint>

#include "image/layer.h"
#include "image/pixel_image.h"

namespace mireta {
class Messages;
}

namespace mireta::display {

class WorkerPool;

enum class ResizeMode : std::uint8_t {
  kNearest = 10,
  kBilinear = 21,
  kBicubic = 31,
  kSupersampled = 41,
  kLanczos = 51,
};

// The source rectangle and output size in hundredths of a pixel.
struct ResizeGeometry {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t out_w100 = 0, out_h100 = 0;
};

// `dst` is already (out_w100 / 100) x (out_h100 / 100).
void scale_bicubic(image::PixelImage& dst, const image::PixelImage& src, std::int64_t x0,
                   std::int64_t y0, std::int64_t x1, std::int64_t y1);
void scale_supersampled(image::PixelImage& dst, const image::PixelImage& src,
                        const ResizeGeometry& g, WorkerPool* pool);
// Always the whole source.
void scale_lanczos(image::PixelImage& dst, const image::PixelImage& src);

// Resizes S into D (or S itself without D) by `mode` (10, 21, 31, 41 or 51;
// any other mode gives a cleared picture). The output size must already lie
// in 1 .. 8192. 0, or -1 after an allocation message.
int resize_layer(image::ObjectNode& src, image::ObjectNode* dst, const ResizeGeometry& g, int mode,
                 WorkerPool* pool, Messages& messages);

}  // namespace mireta::display
