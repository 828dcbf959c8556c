// LAYER_SET's property keywords: tint, alpha source, mask, pending
// visibility and opacity, position, drawing and GPU values, user values.
#include <cmath>

#include "commands/layer_set_steps.h"
#include "display/compositor.h"
#include "image/object_trees.h"
#include "vm/arithmetic.h"

namespace mireta::commands::layer_set {

using namespace image;  // the commands work on the layer model throughout
namespace {

// レイヤ画像とマスクレイヤ画像のサイズが異なります。 (CP932)
constexpr std::string_view kAlphaSizeText =
    "\x83\x8c\x83\x43\x83\x84\x89\xe6\x91\x9c\x82\xc6\x83\x7d\x83\x58\x83\x4e\x83\x8c\x83\x43"
    "\x83\x84\x89\xe6\x91\x9c\x82\xcc\x83\x54\x83\x43\x83\x59\x82\xaa\x88\xd9\x82\xc8\x82\xe8"
    "\x82\xdc\x82\xb7\x81\x42";

// Applies keyword k to an integer field; true when the value changed.
template <typename Field>
bool apply(Call& c, std::size_t k, Field& field, std::int64_t low, std::int64_t high) {
  // The field's value widens to 64 bits for the operator and clamp, then is cast back to the
  // field's type.
  if (!c.given(k)) return false;
  const auto value =
      static_cast<Field>(commands::operated(c.s, k, static_cast<std::int64_t>(field), low, high));
  if (value == field) return false;
  field = value;
  return true;
}

// The unbounded form clamps to the full 64-bit range.
template <typename Field>
bool apply(Call& c, std::size_t k, Field& field) {
  return apply(c, k, field, INT64_MIN, INT64_MAX);
}

// An angle: the operator works on the value converted to a 64-bit integer.
bool apply_angle(Call& c, std::size_t k, float& angle) {
  if (!c.given(k)) return false;
  // A NaN or infinite angle counts as 0; a finite one is truncated, so 45.7 becomes 45 before the
  // operator runs.
  const double current = std::isfinite(angle) ? std::trunc(static_cast<double>(angle)) : 0.0;
  const auto value = static_cast<float>(commands::operated(c.s, k, vm::trunc_to_i64(current)));
  if (value == angle) return false;
  angle = value;
  return true;
}

}  // namespace

void set_tint_level(Call& c) {
  // The tint level is clamped to 0 to 256.
  c.changed |= apply(c, kTintLevel, c.layer().tint_level, 0, 256);
}

int take_alpha_from(Call& c) {
  if (c.s.text(kAlphaFrom).empty()) return 0;
  bool failed = false;
  ObjectNode* source = commands::find_leaf(c.in, c.s.text(kAlphaFrom), failed);
  if (failed) return -1;
  // A source that is simply absent is skipped without error.
  if (source == nullptr || source->layer == nullptr) return 0;
  PixelImage& to = c.layer().image;
  const PixelImage& from = source->layer->image;
  // The pictures must match in width and height; otherwise a message box is shown, the quit flag
  // set and -1 returned.
  if (from.width != to.width || from.height != to.height) {
    c.in.messages().message_box("", kAlphaSizeText);
    c.in.set_quit();
    return -1;
  }
  const std::size_t bytes = std::size_t{4} * to.width * to.height;
  // The first byte of each source pixel becomes the fourth byte of the matching target pixel, and
  // per-pixel alpha is then switched on.
  for (std::size_t i = 0; i < bytes; i += 4) to.pixels[i + 3] = from.pixels[i];
  to.per_pixel_alpha = 1;
  c.changed = true;
  return 0;
}

void set_mask_name(Call& c) {
  if (!c.given(kMask)) return;
  std::string name(c.s.text(kMask));
  // The mask number is appended as a suffix, so mask "m" with number 2 stores "m.2".
  if (c.given(kMaskNumber)) name += "." + std::to_string(c.s.integer(kMaskNumber));
  set_layer_text(c.layer().mask_name, name);
}

void set_pending(Call& c) {
  Layer& layer = c.layer();
  if (c.given(kShow)) {
    // Visibility and opacity are stored as pending values with set flags rather than written to
    // the live fields.
    layer.pending_visible_set = 1;
    layer.pending_visible = c.s.low_byte(kShow);
  }
  if (c.given(kAlpha)) {
    layer.pending_opacity_set = 1;
    // The opacity operator works on the current live opacity, clamped to 0 to 256.
    layer.pending_opacity =
        static_cast<std::int16_t>(commands::operated(c.s, kAlpha, layer.opacity, 0, 256));
  }
}

void set_position(Call& c) {
  Layer& layer = c.layer();
  struct Step {
    std::size_t keyword;
    std::int64_t& field;
    std::int64_t& twin;
    bool hundredths;
  };
  // Each coordinate keeps a twin in hundredths; steps run in this order, so a later hundredths
  // keyword overrides an earlier whole one.
  const Step steps[] = {{kX, layer.x, layer.x_hundredths, false},
                        {kX100, layer.x_hundredths, layer.x, true},
                        {kY, layer.y, layer.y_hundredths, false},
                        {kY100, layer.y_hundredths, layer.y, true}};
  for (const Step& step : steps) {
    if (!c.given(step.keyword)) continue;
    const std::int64_t value = commands::operated(c.s, step.keyword, step.field);
    // An unchanged value leaves the area unmarked, and the mark comes before the write so the old
    // position is redrawn.
    if (value == step.field) continue;
    mark_area(c);
    step.field = value;
    // Whole to hundredths multiplies with wrapping, x 3 gives 300; hundredths to whole divides,
    // 250 gives 2 and -250 gives -2.
    step.twin = step.hundredths ? value / 100 : vm::wrap_mul(value, 100);
    c.changed = true;
  }
}

void set_mask_and_blend(Call& c) {
  Layer& layer = c.layer();
  c.changed |= apply(c, kMaskLevel, layer.mask_threshold, 0, 256);
  if (c.given(kMaskSoftness)) {
    // Softness and blend take the raw value with no operator, cast to the field's width.
    const auto v = static_cast<std::int16_t>(c.s.integer(kMaskSoftness));
    c.changed |= v != layer.mask_softness;
    layer.mask_softness = v;
  }
  if (c.given(kBlend)) {
    const auto v = static_cast<std::uint8_t>(c.s.integer(kBlend));
    c.changed |= v != layer.blend_mode;
    layer.blend_mode = v;
  }
}

// GPU composition is not active on this platform's renderer yet: a texture
// request changes nothing.
int set_gpu_texture(Call& c) {
  ImageCommandServices* services = commands::services(c.in);
  if (services == nullptr || !services->gpu_active) return 0;
  if (!c.given(kTexture) || c.s.integer(kTexture) != 1) return 0;
  // Only texture value 1 with an active service acts, and a nonzero GPU kind is kept as it is.
  if (c.layer().gpu_kind == 0) c.layer().gpu_kind = 1;
  c.changed = true;
  return 0;
}

void set_capture(Call& c) {
  if (!c.given(kCapture)) return;
  const std::int64_t v = c.s.integer(kCapture);
  // 1 makes this node the capture layer and 0 clears it; any other value leaves it unchanged.
  if (v == 1) c.in.trees().links.capture_layer = c.node;
  if (v == 0) c.in.trees().links.capture_layer = nullptr;
}

void set_drawing_values(Call& c) {
  Layer& l = c.layer();
  bool changed = apply(c, kScaleX, l.scale_x);
  // Paired keywords sit next to each other, so k+1 is the y counterpart of each x keyword.
  changed |= apply(c, kScaleX + 1, l.scale_y);
  changed |= apply_angle(c, kAngleX, l.angle_x);
  changed |= apply_angle(c, kAngleX + 1, l.angle_y);
  changed |= apply_angle(c, kAngleZ, l.angle_z);
  changed |= apply(c, kOriginX, l.origin_x);
  changed |= apply(c, kOriginX + 1, l.origin_y);
  changed |= apply(c, kGpuValue3 - 2, l.gpu_value_1);
  changed |= apply(c, kGpuValue3 - 1, l.gpu_value_2);
  changed |= apply(c, kGpuValue3, l.gpu_value_3);
  // The tint colour is clamped to 0 to 0x1000000.
  changed |= apply(c, kTintColour, l.tint_colour, 0, 0x1000000);
  changed |= apply(c, kFlag, l.user_flag);  // the low byte
  if (c.given(kSecondSource)) {
    const std::string before = l.second_source_name;
    set_layer_text(l.second_source_name, c.s.text(kSecondSource));
    // The name counts as changed only when the stored text differs afterwards.
    changed |= before != l.second_source_name;
  }
  changed |= apply(c, kFade, l.fade_level, 0, 256);
  changed |= apply(c, kReuseBuffer, l.reuse_buffer, 0, 1);
  c.changed |= changed;
}

void request_refresh(Call& c) {
  ImageCommandServices* services = commands::services(c.in);
  // Nothing happens unless a service reports GPU composition active.
  if (!c.given(kRefresh) || services == nullptr || !services->gpu_active) return;
  apply_pending_properties(c.in.trees().display.top.first_child, {});
  c.changed = true;
}

void set_user_values(Call& c) {
  // User values are stored without raising changed, so they alone cause no redraw.
  apply(c, kUser1, c.layer().user_value_1);
  apply(c, kUser2, c.layer().user_value_2);
}

}  // namespace mireta::commands::layer_set
