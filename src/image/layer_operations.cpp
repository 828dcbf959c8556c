/*
 * Picture operations on layers: effects, blending, masked transitions, cut-outs, trimming, canvas
 * extension, swapping and rotation. Drawing operations clip with clip_rect and address pixels
 * through pixel_at, which uses 4 bytes per pixel in rows of width pixels, and write into the
 * destination's pixels in place. Operations that change a picture's size build a new PixelImage
 * through allocate_result and move it in with take_picture. They call mark_dirty before and after,
 * so both the old and the new extent are redrawn.
 */
#include "image/layer_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "image/gif_decoder.h"

namespace mireta::image {
namespace {

// ＣＧサイズが大きすぎます。X=%d, Y=%d (CP932)
constexpr std::string_view kTooLargeFormat =
    "\x82\x62\x82\x66\x83\x54\x83\x43\x83\x59\x82\xaa\x91\xe5\x82\xab\x82\xb7\x82\xac\x82\xdc"
    "\x82\xb7\x81\x42"
    "X=%d, Y=%d";
// リサイズ後のサイズが不正です。 (CP932)
constexpr std::string_view kBadCanvasSize =
    "\x83\x8a\x83\x54\x83\x43\x83\x59\x8c\xe3\x82\xcc\x83\x54\x83\x43\x83\x59\x82\xaa\x95\x73"
    "\x90\xb3\x82\xc5\x82\xb7\x81\x42";
constexpr double kRadiansPerDegree = 0.017453292;

// Used for message arguments: a 64-bit size outside the int32 range shows as the nearest int32
// limit.
std::int32_t saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::uint8_t* pixel_at(PixelImage& p, std::int64_t x, std::int64_t y) {
  return p.pixels.data() + std::size_t{4} * (static_cast<std::size_t>(y) * p.width + x);
}
const std::uint8_t* pixel_at(const PixelImage& p, std::int64_t x, std::int64_t y) {
  return p.pixels.data() + std::size_t{4} * (static_cast<std::size_t>(y) * p.width + x);
}

// False for an empty picture or for a buffer shorter than 4 * width * height bytes. Callers test
// it before indexing pixels.
bool has_pixels(const Layer& l) {
  return l.width() > 0 && l.height() > 0 &&
         l.image.pixels.size() >= std::size_t{4} * l.width() * l.height();
}

// The effect-8 property copy (the picture itself is already D's).
void copy_properties(const Layer& s, Layer& d) {
  // Copies the placement, blending, mask, transform, tint and fade settings. D keeps its own
  // pixels, size, image_file and frame_sequence, and its GIF frames are dropped.
  d.image.gif_frames.reset();
  d.visible = s.visible;
  d.opacity = s.opacity;
  d.user_value_1 = s.user_value_1;
  d.user_value_2 = s.user_value_2;
  d.x = s.x;
  d.y = s.y;
  d.mask_threshold = s.mask_threshold;
  d.mask_softness = s.mask_softness;
  d.blend_mode = s.blend_mode;
  d.image.per_pixel_alpha = s.image.per_pixel_alpha;
  d.mask_name = s.mask_name;
  d.second_source_name = s.second_source_name;
  d.x_hundredths = s.x_hundredths;
  d.y_hundredths = s.y_hundredths;
  d.scale_x = s.scale_x;
  d.scale_y = s.scale_y;
  d.origin_x = s.origin_x;
  d.origin_y = s.origin_y;
  d.gpu_value_1 = s.gpu_value_1;
  d.gpu_value_2 = s.gpu_value_2;
  d.gpu_value_3 = s.gpu_value_3;
  d.angle_x = s.angle_x;
  d.angle_y = s.angle_y;
  d.angle_z = s.angle_z;
  d.tint_level = s.tint_level;
  d.tint_colour = s.tint_colour;
  d.user_flag = s.user_flag;
  d.fade_level = s.fade_level;
}

// The fills decide the flag of the layer that receives them.
void fill_flag(const EffectValues& e, const EffectArea& area, const PixelImage& whole,
               std::uint8_t& flag) {
  // A fill over less than the whole picture sets the flag. Example with kColourAlpha: 0x80FFFFFF
  // gives 1, and 0xFF000000 over the whole picture gives 0. Other fill kinds leave the flag
  // unchanged.
  const bool smaller = area.width() < whole.width || area.height() < whole.height;
  const auto v = static_cast<std::uint32_t>(e.v);
  if (e.fill == FillKind::kAlpha) flag = (v & 0xFF) != 0xFF || smaller ? 1 : 0;
  if (e.fill == FillKind::kColourAlpha) flag = v < 0xFF000000u || smaller ? 1 : 0;
}

void copy_rows(PixelImage& to, std::int64_t tx, std::int64_t ty, const PixelImage& from,
               std::int64_t fx, std::int64_t fy, std::int64_t columns, std::int64_t rows) {
  for (std::int64_t r = 0; r < rows; ++r)
    std::memmove(pixel_at(to, tx, ty + r), pixel_at(from, fx, fy + r),
                 std::size_t{4} * static_cast<std::size_t>(columns));
}

}  // namespace

bool allocate_result(PixelImage& image, std::int64_t width, std::int64_t height,
                     Messages& messages) {
  // Negative or oversize sides are reported with both sizes, saturated to 32 bits, followed by the
  // out-of-memory message. Width and height are stored only after allocation succeeds, so on
  // failure the image keeps its previous size.
  if (width > kMaxImageSide || height > kMaxImageSide || width < 0 || height < 0) {
    messages.message_box("", kTooLargeFormat, saturate32(width), saturate32(height));
    messages.show_message(msg::kOutOfMemory, true);
    return false;
  }
  try {
    image.pixels.assign(
        pixel_buffer_size(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)), 0);
  } catch (const std::bad_alloc&) {
    messages.show_message_args(msg::kNoMemoryForFile, true, "");
    return false;
  }
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(height);
  return true;
}

// Moves only the pixels and the size. Callers set per_pixel_alpha afterwards, and the GIF frames
// are left unchanged.
void take_picture(Layer& layer, PixelImage&& picture) {
  layer.image.pixels = std::move(picture.pixels);
  layer.image.width = picture.width;
  layer.image.height = picture.height;
}

int apply_effect(const EffectValues& e, ObjectNode& src_node, ObjectNode* dst_node,
                 const EffectArea& area, const EffectContext& context, Messages& messages) {
  Layer& s = *src_node.layer;
  const bool in_place = changes_in_place(e.code);
  PixelImage result;
  if (in_place && dst_node == nullptr) {
    run_picture_effect(e, s.image, area, s.image, context);
    fill_flag(e, area, s.image, s.image.per_pixel_alpha);
    return 0;
  }
  // In-place effects produce a picture of the source's size, pre-filled with a copy of the source
  // so that pixels outside the area survive. Other effects produce a picture of the area's size.
  const std::int64_t w = in_place ? s.width() : area.width();
  const std::int64_t h = in_place ? s.height() : area.height();
  if (!allocate_result(result, w, h, messages)) return -1;
  if (in_place)
    std::memcpy(result.pixels.data(), s.image.pixels.data(),
                std::size_t{4} * s.width() * s.height());
  run_picture_effect(e, s.image, area, result, context);
  if (dst_node == nullptr) {
    mark_dirty(src_node);
    take_picture(s, std::move(result));
    mark_dirty(src_node);
    return 0;
  }
  Layer& d = *dst_node->layer;
  // The destination inherits the source's flag. copy_properties and fill_flag may then override
  // it, in that order.
  const std::uint8_t flag = s.image.per_pixel_alpha;
  take_picture(d, std::move(result));
  mark_dirty(*dst_node);
  d.image.per_pixel_alpha = flag;
  // Skipped when both nodes share one layer.
  if (e.code == EffectCode::kCopyWithProperties && &d != &s) copy_properties(s, d);
  fill_flag(e, area, d.image, d.image.per_pixel_alpha);
  return 0;
}

ClipRect clip_rect(std::int64_t dst_width, std::int64_t dst_height, std::int64_t src_width,
                   std::int64_t src_height, std::int64_t x, std::int64_t y) {
  ClipRect r;
  // Wholly outside: nothing (this also keeps -x and x + width in range).
  if (x >= dst_width || y >= dst_height || x <= -src_width || y <= -src_height) return r;
  // Example: a 30 x 30 source at (-10, 70) on a 100 x 80 destination gives src_x 10, dst_x 0 and
  // 20 columns, and src_y 0, dst_y 70 and 10 rows.
  r.src_x = x < 0 ? -x : 0;
  r.dst_x = x < 0 ? 0 : x;
  r.columns = std::min(src_width - r.src_x, dst_width - r.dst_x);
  r.src_y = y < 0 ? -y : 0;
  r.dst_y = y < 0 ? 0 : y;
  r.rows = std::min(src_height - r.src_y, dst_height - r.dst_y);
  return r;
}

// For operations that also read a second picture at the source offsets. The counts shrink so that
// this picture is never read past its right or bottom edge.
void clip_to_source(ClipRect& r, const PixelImage& also_read) {
  r.columns = std::min<std::int64_t>(r.columns, also_read.width - r.src_x);
  r.rows = std::min<std::int64_t>(r.rows, also_read.height - r.src_y);
}

// Source and destination rows of `src` drawn at (x, y) on `dst`, clipped to
// both; `draw` gets each pair and the row's byte count. Both gain per-pixel
// alpha first, as every drawing does.
template <typename Draw>
void for_each_drawn_row(Layer& src, Layer& dst, std::int64_t x, std::int64_t y, Draw draw) {
  dst.image.per_pixel_alpha = 1;
  if (!has_pixels(src) || !has_pixels(dst)) return;
  const ClipRect r = clip_rect(dst.width(), dst.height(), src.width(), src.height(), x, y);
  if (r.empty()) return;
  const std::size_t n = std::size_t{4} * static_cast<std::size_t>(r.columns);
  for (std::int64_t i = 0; i < r.rows; ++i)
    draw(pixel_at(dst.image, r.dst_x, r.dst_y + i), pixel_at(src.image, r.src_x, r.src_y + i), n);
}

void draw_over(const PixelRoutines& pr, Layer& src, Layer& dst, std::int64_t x, std::int64_t y) {
  // A fully transparent source returns before the destination gains per-pixel alpha.
  if (src.opacity == 0) return;
  for_each_drawn_row(src, dst, x, y, [&](std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
    if (src.opacity >= 256) {
      pr.over_alpha(d, s, n);
    } else {
      pr.over_alpha_const(d, s, src.opacity, n);
    }
  });
}

void draw_over_faded(const PixelRoutines& pr, Layer& src, Layer& dst, std::int64_t x,
                     std::int64_t y) {
  // The destination's opacity is the fade amount. Unlike draw_over, a source opacity of 0 still
  // runs the row routine.
  for_each_drawn_row(src, dst, x, y, [&](std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
    if (src.opacity >= 256) {
      pr.over_alpha_faded(d, s, dst.opacity, n);
    } else {
      pr.over_alpha_scaled(d, s, dst.opacity, src.opacity, n);
    }
  });
}

void crossfade_layers(const PixelRoutines& pr, Layer& src, Layer& d1, Layer& d2, std::int64_t x,
                      std::int64_t y, std::int64_t v) {
  d2.image.per_pixel_alpha = 1;
  if (!has_pixels(src) || !has_pixels(d1) || !has_pixels(d2)) return;
  ClipRect r = clip_rect(d2.width(), d2.height(), src.width(), src.height(), x, y);
  // d1 is read at the source offsets, so it is aligned with src, not with d2.
  clip_to_source(r, d1.image);
  if (r.empty()) return;
  // v is clamped to -1..255 and shifted to a weight of 0..256, so v = 127 gives 128.
  const int weight = static_cast<int>(std::clamp<std::int64_t>(v, -1, 255) + 1);
  const std::size_t n = std::size_t{4} * static_cast<std::size_t>(r.columns);
  for (std::int64_t i = 0; i < r.rows; ++i)
    pr.crossfade(pixel_at(d2.image, r.dst_x, r.dst_y + i),
                 pixel_at(src.image, r.src_x, r.src_y + i),
                 pixel_at(d1.image, r.src_x, r.src_y + i), weight, n);
}

// Entry m is the share of the source that a mask byte m lets through, where 256 means all source.
// soft == 256 gives a hard edge at n. Other values give a ramp in m of slope soft / 2, capped at
// 256. Example: v = 128 and p = 2 give n = g = 128, so a = 128 + 128 + m - 256 + 1 = m + 1: 1 at m
// = 0, 128 at m = 127 and 256 at m = 255.
std::array<std::int32_t, 256> transition_weights(std::int64_t v, std::int64_t p) {
  std::array<std::int32_t, 256> table{};
  const std::int64_t n = std::min<std::int64_t>(v, 255);
  const std::int64_t g = 256 - n;
  // Script values are kept in a range where the products stay in 64 bits.
  const std::int64_t soft =
      std::clamp<std::int64_t>(p, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
  for (std::int64_t m = 0; m < 256; ++m) {
    std::int64_t a;
    if (soft == 256) {
      a = m >= n ? 256 : 0;
    } else {
      a = std::min<std::int64_t>(g * (soft >> 1) + g + ((m * soft) >> 1) - 128 * soft + 1, 256);
    }
    table[static_cast<std::size_t>(m)] = static_cast<std::int32_t>(
        std::max<std::int64_t>(a, std::numeric_limits<std::int32_t>::min()));
  }
  return table;
}

void mask_transition(Layer& src, Layer& d1, Layer& mask, Layer& d3, std::int64_t x, std::int64_t y,
                     std::int64_t v, std::int64_t p) {
  d3.image.per_pixel_alpha = 1;
  if (!has_pixels(src) || !has_pixels(d1) || !has_pixels(mask) || !has_pixels(d3)) return;
  ClipRect r = clip_rect(d3.width(), d3.height(), src.width(), src.height(), x, y);
  clip_to_source(r, d1.image);
  clip_to_source(r, mask.image);
  if (r.empty()) return;
  const std::int64_t n = std::min<std::int64_t>(v, 255);
  const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(r.columns);
  // At the two ends no blending is needed: n = 0 copies src, and n = 255 copies d1 over the
  // clipped area.
  if (n == 0 || n == 255) {
    const PixelImage& from = n == 0 ? src.image : d1.image;
    for (std::int64_t i = 0; i < r.rows; ++i)
      std::memmove(pixel_at(d3.image, r.dst_x, r.dst_y + i), pixel_at(from, r.src_x, r.src_y + i),
                   bytes);
    return;
  }
  const std::array<std::int32_t, 256> table = transition_weights(v, p);
  for (std::int64_t i = 0; i < r.rows; ++i) {
    std::uint8_t* d = pixel_at(d3.image, r.dst_x, r.dst_y + i);
    const std::uint8_t* s = pixel_at(src.image, r.src_x, r.src_y + i);
    const std::uint8_t* t = pixel_at(d1.image, r.src_x, r.src_y + i);
    const std::uint8_t* m = pixel_at(mask.image, r.src_x, r.src_y + i);
    for (std::int64_t j = 0; j < r.columns; ++j, d += 4, s += 4, t += 4, m += 4) {
      // The first byte of each mask pixel picks the weight. A weight above 1 blends from d1
      // towards src: with d1 = 200, src = 100 and a = 128 the result is 200 - (128 * 100 >> 8) =
      // 150. A weight of 1 or less copies d1's pixel unchanged.
      const std::int32_t a = table[m[0]];
      if (a > 1) {
        for (int c = 0; c < 4; ++c)
          d[c] = static_cast<std::uint8_t>(t[c] - ((a * (t[c] - s[c])) >> 8));
      } else {
        std::memmove(d, t, 4);
      }
    }
  }
}

namespace {

// Compares whole 4-byte pixels. With kKeepEqual, destination pixels equal to the source are kept
// and all others are zeroed. Without it, equal pixels are zeroed and differing ones take the
// source pixel.
template <bool kKeepEqual>
void cut_out(Layer& src, Layer& dst, std::int64_t x, std::int64_t y) {
  dst.image.per_pixel_alpha = 1;
  if (!has_pixels(src) || !has_pixels(dst)) return;
  const ClipRect r = clip_rect(dst.width(), dst.height(), src.width(), src.height(), x, y);
  for (std::int64_t i = 0; i < r.rows && r.columns > 0; ++i) {
    std::uint8_t* d = pixel_at(dst.image, r.dst_x, r.dst_y + i);
    const std::uint8_t* s = pixel_at(src.image, r.src_x, r.src_y + i);
    for (std::int64_t j = 0; j < r.columns; ++j, d += 4, s += 4) {
      const bool equal = std::memcmp(d, s, 4) == 0;
      if (kKeepEqual) {
        if (!equal) std::memset(d, 0, 4);
      } else if (equal) {
        std::memset(d, 0, 4);
      } else {
        std::memcpy(d, s, 4);
      }
    }
  }
}

}  // namespace

void cut_out_difference(Layer& src, Layer& dst, std::int64_t x, std::int64_t y) {
  cut_out<false>(src, dst, x, y);
}

void cut_out_equal(Layer& src, Layer& dst, std::int64_t x, std::int64_t y) {
  cut_out<true>(src, dst, x, y);
}

int trim_layer(ObjectNode& src_node, ObjectNode* dst_node, std::uint32_t sides,
               Messages& messages) {
  Layer& s = *src_node.layer;
  ObjectNode& target_node = dst_node != nullptr ? *dst_node : src_node;
  Layer& t = *target_node.layer;
  // Marked first, so the target's current extent is redrawn even if it then shrinks.
  mark_dirty(target_node);
  if (!has_pixels(s)) return 0;
  std::int64_t left = s.width(), right = -1, top = s.height(), bottom = -1;
  // Finds the bounding box of pixels whose fourth byte is non-zero. If there are none, right stays
  // -1.
  for (std::int32_t y = 0; y < s.height(); ++y)
    for (std::int32_t x = 0; x < s.width(); ++x)
      if (pixel_at(s.image, x, y)[3] != 0) {
        left = std::min<std::int64_t>(left, x);
        right = std::max<std::int64_t>(right, x);
        top = std::min<std::int64_t>(top, y);
        bottom = std::max<std::int64_t>(bottom, y);
      }
  // Nothing opaque to trim to: the picture stays as it is.
  if (right < 0 && (sides & 15) != 0) return 0;
  // Sides not asked for keep the full extent. Example: a 100 x 50 picture with opaque pixels in x
  // 10..19 and y 5..9, trimmed at the top and left only, gives top 5, left 10, bottom 49 and right
  // 99, so a 90 x 45 result.
  if ((sides & kTrimTop) == 0) top = 0;
  if ((sides & kTrimBottom) == 0) bottom = s.height() - 1;
  if ((sides & kTrimLeft) == 0) left = 0;
  if ((sides & kTrimRight) == 0) right = s.width() - 1;
  const std::int64_t w = right - left + 1, h = bottom - top + 1;
  if (w <= 0 || h <= 0) return 0;
  const std::uint8_t flag = s.image.per_pixel_alpha;
  // A distinct destination already of the result size takes the pixels into its own buffer. Its
  // size does not change, so the first dirty mark covers it.
  if (dst_node != nullptr && t.width() == w && t.height() == h && &t != &s) {
    t.image.per_pixel_alpha = flag;
    copy_rows(t.image, 0, 0, s.image, left, top, w, h);
    return 0;
  }
  PixelImage box;
  if (!allocate_result(box, w, h, messages)) return -1;
  copy_rows(box, 0, 0, s.image, left, top, w, h);
  take_picture(t, std::move(box));
  t.image.per_pixel_alpha = flag;
  mark_dirty(target_node);
  return 0;
}

int extend_canvas(ObjectNode& src_node, ObjectNode* dst_node, std::int64_t left, std::int64_t right,
                  std::int64_t top, std::int64_t bottom, Messages& messages) {
  Layer& s = *src_node.layer;
  ObjectNode& target_node = dst_node != nullptr ? *dst_node : src_node;
  Layer& t = *target_node.layer;
  mark_dirty(target_node);
  std::int64_t w = 0, h = 0;
  // The GCC and Clang builtin reports whether a sum wrapped. w is the width plus both horizontal
  // margins, h is the height plus both vertical margins, and negative margins crop.
  const bool overflow = __builtin_add_overflow(left, std::int64_t{s.width()}, &w) ||
                        __builtin_add_overflow(w, right, &w) ||
                        __builtin_add_overflow(top, std::int64_t{s.height()}, &h) ||
                        __builtin_add_overflow(h, bottom, &h);
  if (!overflow && (w <= 0 || h <= 0)) {
    messages.message_box("", kBadCanvasSize);
    return -1;
  }
  PixelImage canvas;
  // An overflowing size becomes the largest value, so allocate_result rejects it with its
  // too-large report.
  if (overflow) w = h = std::numeric_limits<std::int64_t>::max();
  if (!allocate_result(canvas, w, h, messages)) return -1;
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) std::memcpy(pixel_at(canvas, x, y), &kTransparentPixel, 4);
  // Example: a 40 x 30 source with left 5, right -10, top 0 and bottom 2 gives a 35 x 32 canvas.
  // The source lands at x 5, and 30 of its columns and all 30 rows are copied.
  const ClipRect r = clip_rect(w, h, s.width(), s.height(), left, top);
  if (!r.empty() && has_pixels(s))
    copy_rows(canvas, r.dst_x, r.dst_y, s.image, r.src_x, r.src_y, r.columns, r.rows);
  // Any positive margin adds transparent pixels, so the result needs per-pixel alpha. Cropping
  // alone keeps the source's flag.
  const std::uint8_t flag =
      left < 1 && right < 1 && top < 1 && bottom < 1 ? s.image.per_pixel_alpha : 1;
  take_picture(t, std::move(canvas));
  t.image.per_pixel_alpha = flag;
  mark_dirty(target_node);
  return 0;
}

void swap_layers(ObjectNode& a, ObjectNode& b, int mode) {
  // Both nodes are marked before and after, so their old and new areas are redrawn. A node swapped
  // with itself gets only the first marks.
  mark_dirty(a);
  mark_dirty(b);
  if (&a == &b) return;
  swap_order_keys(a, b);
  std::swap(a.name, b.name);
  // Each node keeps its own kind: the hash's group bit follows the node.
  a.name_hash = node_name_hash(a.name, a.is_group != 0);
  b.name_hash = node_name_hash(b.name, b.is_group != 0);
  Layer& la = *a.layer;
  Layer& lb = *b.layer;
  // Nodes sharing one layer have nothing to trade. Positions are always swapped, and mode 2 also
  // swaps visibility, opacity, mask settings and blend mode.
  if (&la != &lb) {
    std::swap(la.x, lb.x);
    std::swap(la.y, lb.y);
    if (mode == 2) {
      std::swap(la.visible, lb.visible);
      std::swap(la.opacity, lb.opacity);
      std::swap(la.mask_threshold, lb.mask_threshold);
      std::swap(la.mask_softness, lb.mask_softness);
      std::swap(la.blend_mode, lb.blend_mode);
    }
  }
  mark_dirty(a);
  mark_dirty(b);
}

// Fills out, of the source's size, with degrees expected in 0..359 as rotate_layer supplies. Each
// destination pixel is mapped back into the source by rotating about (w / 2, h / 2), and the
// source pixel it lands in is copied, with coordinates rounded down. Pixels landing outside are
// zeroed when clear is set and left as they were otherwise.
void rotate_picture(const PixelImage& src, PixelImage& out, std::int32_t degrees, bool clear) {
  const std::int32_t w = src.width, h = src.height;
  if (degrees == 0) {
    std::memmove(out.pixels.data(), src.pixels.data(), std::size_t{4} * w * h);
    return;
  }
  // Quarter turns are exact; other angles step in 16.16 fixed point.
  std::int64_t c, s;
  switch (degrees) {
    case 90:
      c = 0, s = 65536;
      break;
    case 180:
      c = -65536, s = 0;
      break;
    case 270:
      c = 0, s = -65536;
      break;
    default:
      c = static_cast<std::int64_t>(std::trunc(std::cos(degrees * kRadiansPerDegree) * 65536));
      s = static_cast<std::int64_t>(std::trunc(std::sin(degrees * kRadiansPerDegree) * 65536));
  }
  const std::int64_t cx = w / 2, cy = h / 2;
  for (std::int32_t y = 0; y < h; ++y) {
    // fx and fy hold the source position of the row's first pixel in 16.16 fixed point. Each step
    // right adds (c, s).
    std::int64_t fx = (cx << 16) - c * cx - s * (y - cy);
    std::int64_t fy = (cy << 16) - s * cx + c * (y - cy);
    std::uint8_t* d = out.row(y);
    for (std::int32_t x = 0; x < w; ++x, fx += c, fy += s, d += 4) {
      const std::int64_t sx = fx >> 16, sy = fy >> 16;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
        std::memcpy(d, pixel_at(src, sx, sy), 4);
      } else if (clear) {
        std::memset(d, 0, 4);
      }
    }
  }
}

int rotate_layer(ObjectNode& src_node, ObjectNode* dst_node, std::int64_t degrees, int mode,
                 Messages& messages) {
  Layer& s = *src_node.layer;
  ObjectNode& target_node = dst_node != nullptr ? *dst_node : src_node;
  Layer& t = *target_node.layer;
  // Brings any angle into 0..359: -90 becomes 270, and 450 becomes 90.
  const std::int32_t angle = static_cast<std::int32_t>(((degrees % 360) + 360) % 360);
  // Any angle other than 0 or 180 forces per-pixel alpha. Those two keep the source's flag.
  const std::uint8_t flag = angle % 180 != 0 ? 1 : s.image.per_pixel_alpha;
  const bool known =
      mode == static_cast<int>(RotateMode::kClear) || mode == static_cast<int>(RotateMode::kFast);
  // A destination of the same size takes the result in its own pixels,
  // unless it is the source's own record (which is read meanwhile).
  if (dst_node != nullptr && &t != &s && t.width() == s.width() && t.height() == s.height() &&
      has_pixels(t)) {
    // With an unknown mode, the destination is zeroed instead of rotated.
    if (known && has_pixels(s))
      rotate_picture(s.image, t.image, angle, mode == static_cast<int>(RotateMode::kClear));
    else if (!known)
      std::memset(t.image.pixels.data(), 0, std::size_t{4} * t.width() * t.height());
    t.image.per_pixel_alpha = flag;
    mark_dirty(target_node);
    return 0;
  }
  // Otherwise a new picture of the source's size is built. It stays all zero for an unknown mode
  // or a source without pixels, and the target is marked before and after taking it.
  PixelImage result;
  if (!allocate_result(result, s.width(), s.height(), messages)) return -1;
  if (known && has_pixels(s))
    rotate_picture(s.image, result, angle, mode == static_cast<int>(RotateMode::kClear));
  mark_dirty(target_node);
  take_picture(t, std::move(result));
  t.image.per_pixel_alpha = flag;
  mark_dirty(target_node);
  return 0;
}

}  // namespace mireta::image
