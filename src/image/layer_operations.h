// What IMAGE_EFFECT does to layers: the numbered effects with their result
// buffer and destination rules, rotation, drawing one layer onto another,
// cross-fades and mask transitions, cut-outs, trimming, canvas changes and
// swapping. Every operation allocates its new picture before it changes a
// layer, so a failed allocation leaves the layers as they were.
#pragma once

#include <cstdint>

#include "image/layer.h"
#include "image/picture_effects.h"
#include "image/pixel_routines.h"

namespace mireta {
class Messages;
}

namespace mireta::image {

// A zeroed buffer for a width x height picture, sized in 64 bits: sides
// above the picture limit show the size box and 100010, no memory 104030.
bool allocate_result(PixelImage& image, std::int64_t width, std::int64_t height,
                     Messages& messages);

// Replaces the layer's picture (pixels and size), keeping its other fields.
void take_picture(Layer& layer, PixelImage&& picture);

// The effect engine: with a destination the result goes to `dst` (which
// takes S's per-pixel-alpha flag, and for the copy with properties S's
// properties), without one S itself is replaced (and so cropped to the
// area). 0, or -1 after an allocation message.
int apply_effect(const EffectValues& e, ObjectNode& src, ObjectNode* dst, const EffectArea& area,
                 const EffectContext& context, Messages& messages);

// The part of a source placed at (x, y) that lies on a destination:
// source start, destination start, and the column and row counts (both
// positive, or nothing to draw).
struct ClipRect {
  std::int64_t src_x = 0, src_y = 0, dst_x = 0, dst_y = 0, columns = 0, rows = 0;
  bool empty() const { return columns <= 0 || rows <= 0; }
};
ClipRect clip_rect(std::int64_t dst_width, std::int64_t dst_height, std::int64_t src_width,
                   std::int64_t src_height, std::int64_t x, std::int64_t y);
// Narrows `r` so that its source columns and rows also lie inside a second
// picture read at the same coordinates.
void clip_to_source(ClipRect& r, const PixelImage& also_read);

void draw_over(const PixelRoutines& pr, Layer& src, Layer& dst, std::int64_t x, std::int64_t y);
void draw_over_faded(const PixelRoutines& pr, Layer& src, Layer& dst, std::int64_t x,
                     std::int64_t y);
// D2 = S cross-faded toward D1 with weight min(v + 1, 256).
void crossfade_layers(const PixelRoutines& pr, Layer& src, Layer& d1, Layer& d2, std::int64_t x,
                      std::int64_t y, std::int64_t v);
// D3 = the transition from S to D1 through the mask D2 at progress v with
// softness p.
void mask_transition(Layer& src, Layer& d1, Layer& mask, Layer& d3, std::int64_t x, std::int64_t y,
                     std::int64_t v, std::int64_t p);
// The mask transition's weight per mask byte.
std::array<std::int32_t, 256> transition_weights(std::int64_t v, std::int64_t p);
void cut_out_difference(Layer& src, Layer& dst, std::int64_t x, std::int64_t y);
void cut_out_equal(Layer& src, Layer& dst, std::int64_t x, std::int64_t y);

// Sides of trim_layer.
inline constexpr std::uint32_t kTrimTop = 8, kTrimBottom = 4, kTrimLeft = 2, kTrimRight = 1;
int trim_layer(ObjectNode& src, ObjectNode* dst, std::uint32_t sides, Messages& messages);

// "リサイズ後のサイズが不正です。" when the new size is not positive.
int extend_canvas(ObjectNode& src, ObjectNode* dst, std::int64_t left, std::int64_t right,
                  std::int64_t top, std::int64_t bottom, Messages& messages);

// Mode 1 swaps the pictures, mode 2 the display settings as well.
void swap_layers(ObjectNode& a, ObjectNode& b, int mode);

// Mode 11 clears what falls outside the picture, 12 leaves it; any other
// mode gives a cleared picture.
enum class RotateMode : std::uint8_t { kClear = 11, kFast = 12 };
int rotate_layer(ObjectNode& src, ObjectNode* dst, std::int64_t degrees, int mode,
                 Messages& messages);
// The rotation of `src` about its centre into `out` (same size); pixels
// from outside are cleared when `clear`.
void rotate_picture(const PixelImage& src, PixelImage& out, std::int32_t degrees, bool clear);

}  // namespace mireta::image
