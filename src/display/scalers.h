// The presentation scalers: nearest-neighbour in 16.16 steps, and bilinear
// with 8-bit weights and a sharpened fraction (separable: each source row is
// scaled across once, then pairs of such rows are blended per output row). Source buffers carry the
// spare row and pixel of every picture buffer.
#pragma once

#include <cstdint>

#include "image/pixel_image.h"

namespace mireta::display {

class WorkerPool;

// Scales source rectangle (x0, y0)-(x1, y1) inclusive into `dst`, which
// must already be out_w x out_h. False (nothing written) on bad sizes.
bool scale_nearest(image::PixelImage& dst, const image::PixelImage& src, std::int32_t x0,
                   std::int32_t y0, std::int32_t x1, std::int32_t y1, WorkerPool* pool);

enum class BilinearVariant { kSerial, kParallel };

// Rectangle and output size in hundredths of a pixel; `dst` must be
// (out_w100 / 100) x (out_h100 / 100).
bool scale_bilinear(image::PixelImage& dst, const image::PixelImage& src, std::int64_t x0,
                    std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t out_w100,
                    std::int64_t out_h100, BilinearVariant variant, WorkerPool* pool);

struct BilinearRows;
// As scale_bilinear, with the given row routines (every set gives the same
// bytes; tests compare them).
bool scale_bilinear_with(const BilinearRows& rows_set, image::PixelImage& dst,
                         const image::PixelImage& src, std::int64_t x0, std::int64_t y0,
                         std::int64_t x1, std::int64_t y1, std::int64_t out_w100,
                         std::int64_t out_h100, BilinearVariant variant, WorkerPool* pool);

// The whole source into the whole destination, as presentation does.
bool scale_whole_bilinear(image::PixelImage& dst, const image::PixelImage& src,
                          BilinearVariant variant, WorkerPool* pool);

}  // namespace mireta::display
