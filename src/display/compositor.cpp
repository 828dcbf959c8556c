/*
 * Composites a group's children into the group's own pixels, limited to the group's dirty
 * rectangle. compose_window starts at a shown screen's root layer. compose_layer_set clamps the
 * area and widens the present rectangle, then either starts at the topmost child that fully hides
 * the area or clears the area first. Child groups are composed before they are drawn. draw_child
 * clips each child, resolves an optional mask through the resolver and fills the mask table, and
 * blend_rows applies a row routine picked by blend mode and opacity, splitting large areas over
 * the worker pool. Any -1 return stops the whole pass.
 */
#include "display/compositor.h"

#include <algorithm>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "display/worker_pool.h"

namespace mireta::display {
namespace {

using image::Layer;
using image::ObjectNode;
using image::Rect64;
using image::widen;

// The pixel buffer must hold width * height four-byte pixels, otherwise the layer is treated as
// having no picture.
bool has_pixels(const Layer& l) {
  return l.width() > 0 && l.height() > 0 &&
         l.image.pixels.size() >= std::size_t{4} * static_cast<std::size_t>(l.width()) *
                                      static_cast<std::size_t>(l.height());
}

// An area lying wholly outside the layer is pulled onto the nearest edge, not emptied: x0 = -5, x1
// = -1 become 0 and 0.
void clamp_to(Rect64& r, std::int64_t w, std::int64_t h) {
  r.x0 = std::clamp<std::int64_t>(r.x0, 0, w - 1);
  r.x1 = std::clamp<std::int64_t>(r.x1, 0, w - 1);
  r.y0 = std::clamp<std::int64_t>(r.y0, 0, h - 1);
  r.y1 = std::clamp<std::int64_t>(r.y1, 0, h - 1);
}

bool covers(const Layer& c, const Rect64& r) {
  return c.x <= r.x0 && c.y <= r.y0 && c.x + c.width() - 1 >= r.x1 && c.y + c.height() - 1 >= r.y1;
}

// The topmost child that hides everything below it inside `area`.
ObjectNode* find_occluder(ObjectNode& node, const Rect64& area) {
  // Walks from the top child down. Drawing later starts at the returned child, so the children
  // beneath it are never drawn and the area need not be cleared.
  for (ObjectNode* c = node.last_child; c != nullptr; c = c->prev) {
    const Layer* l = c->layer;
    if (l == nullptr) continue;
    if (l->visible && l->blend_mode == 0 && l->opacity == 256 && l->image.per_pixel_alpha == 0 &&
        (l->mask_name.empty() || l->mask_threshold == 256) && l->gpu_kind == 0 && has_pixels(*l) &&
        covers(*l, area))
      return c;
  }
  return nullptr;
}

// The rectangle is inclusive and must already be clamped inside the layer.
void clear_area(Layer& l, const Rect64& r) {
  const auto bytes = static_cast<std::size_t>(r.x1 - r.x0 + 1) * 4;
  for (std::int64_t y = r.y0; y <= r.y1; ++y) {
    std::fill_n(l.image.row(static_cast<std::int32_t>(y)) + 4 * r.x0, bytes, std::uint8_t{0});
  }
}

// Row jobs smaller than this run on the calling thread: handing a job to the
// workers and waiting for them costs 4-10 us on an idle 2-core machine and
// 35-75 us when the cores are busy, while an alpha blend costs about 0.4-0.6
// ns per pixel. Measured with the dispatch benchmark's square blends, inline
// against 2 workers: in a quiet run 96x96 took 5.5 us inline and 6.9 us
// split, 192x192 23 us inline and 17 us split (crossing near 15,000 pixels);
// in a busy run splitting lost even at 256x256 (28.8 against 31.5 us).
// Below 128x128 splitting lost in every run.
constexpr std::int64_t kInlinePixels = 16384;
// Rows are handed out at least this many bytes at a time, so that narrow
// layers do not pay a claim per row.
constexpr std::int64_t kChunkBytes = 8192;

template <typename Job>
void run_blend(WorkerPool& pool, std::int32_t width, std::int32_t height, const Job& job) {
  // Small spans run inline as worker 0. Otherwise rows go out in chunks of at least kChunkBytes:
  // width 100 gives rows of 400 bytes, so chunks of (8192 + 399) / 400 = 21 rows.
  if (std::int64_t{width} * height < kInlinePixels) {
    if (height > 0) job(0u, RowRange{0, height});
    return;
  }
  const std::int64_t row_bytes = std::max<std::int64_t>(4, std::int64_t{width} * 4);
  pool.run_job(0, height, job,
               static_cast<std::int32_t>((kChunkBytes + row_bytes - 1) / row_bytes));
}

// A child that is hidden, fully transparent, masked with threshold 0, outside the area or
// GPU-drawn is not drawn.
bool skipped(const Layer& l, const Rect64& r) {
  if (!l.visible || l.opacity == 0) return true;
  if (!l.mask_name.empty() && l.mask_threshold == 0) return true;
  if (l.x > r.x1 || l.y > r.y1 || l.x + l.width() <= r.x0 || l.y + l.height() <= r.y0) return true;
  return l.gpu_kind != 0;
}

}  // namespace

// One entry per mask byte k. Softness 256 makes a hard step at 256 - threshold; other softness
// values give a ramp of slope softness / 2, capped at 255 and then raised by 1. Each entry is
// scaled by opacity / 256: threshold 64 with opacity 128 gives 0 for k < 192 and 128 from there
// on.
MaskTable build_mask_table(int threshold, int softness, int opacity) {
  MaskTable t{};
  const std::int64_t base = std::int64_t{softness >> 1} * threshold - 128 * softness + threshold;
  for (int k = 0; k < 256; ++k) {
    std::int64_t v;
    if (softness == 256) {
      v = k < 256 - threshold ? 0 : 256;
    } else {
      v = std::min<std::int64_t>(((std::int64_t{k} * softness) >> 1) + base, 255) + 1;
    }
    t[static_cast<std::size_t>(k)] = static_cast<std::int32_t>((v * opacity) >> 8);
  }
  return t;
}

// Recurses into every group's children, so the whole subtree starts the frame with no dirty or
// present state.
void reset_frame_rects(ObjectNode* first) {
  for (ObjectNode* n = first; n != nullptr; n = n->next) {
    if (Layer* l = n->layer; l != nullptr) {
      l->dirty_count = 0;
      l->needs_present = 0;
      l->dirty = 0;
      l->present_rect = kEmptyRect;
    }
    if (n->is_group) reset_frame_rects(n->first_child);
  }
}

int Compositor::compose_window(ScreenRecord& screen) {
  if (!screen.shown || screen.root == nullptr || screen.root->layer == nullptr ||
      !screen.root->layer->visible)
    return 0;
  // has_content is set even when nothing needs presenting; both early exits return 0.
  screen.has_content = 1;
  if (!screen.root->layer->needs_present) return 0;
  return compose_layer_set(*screen.root, false);
}

int Compositor::compose_layer_set(ObjectNode& node, bool nested) {
  Layer* self = node.layer;
  if (self == nullptr) return 0;
  // This flag is set before the pixel and dirty checks, so even a skipped group gets it.
  // blend_rows reads it when this layer is drawn into its parent.
  self->image.per_pixel_alpha = nested ? 0 : 1;
  if (!has_pixels(*self) || !self->dirty) return 0;
  Rect64& area = self->dirty_rect;
  clamp_to(area, self->width(), self->height());
  // A full refresh presents the whole layer once and then clears its flag.
  if (self->full_refresh) {
    self->full_refresh = 0;
    self->present_rect = {0, 0, self->width() - 1, self->height() - 1};
  } else {
    widen(self->present_rect, area);
  }
  // An occluder overwrites the whole area, so the clear is needed only when none is found.
  ObjectNode* start = find_occluder(node, area);
  if (start == nullptr) {
    clear_area(*self, area);
    start = node.first_child;
  }
  for (ObjectNode* c = start; c != nullptr; c = c->next) {
    if (c->layer == nullptr) continue;
    // A child group's pixels are brought up to date before the group is drawn. A group that is not
    // dirty is still drawn with its existing pixels.
    if (c->is_group && compose_layer_set(*c, true) != 0) return -1;
    if (draw_child(*self, *c, area) != 0) return -1;
  }
  return 0;
}

// Returns false only on a parse error. A missing name, no resolver or an unknown name leaves mask
// null, and the child is drawn unmasked.
bool Compositor::resolve_mask(ObjectNode& child, Layer*& mask, bool& failed) {
  mask = nullptr;
  failed = false;
  if (child.layer->mask_name.empty() || !resolver_) return true;
  const MaskLookup found = resolver_(child.layer->mask_name);
  if (found.parse_error) {
    failed = true;
    return false;
  }
  if (found.node != nullptr && found.node->layer != nullptr) mask = found.node->layer;
  return true;
}

int Compositor::draw_child(Layer& target, ObjectNode& child, const Rect64& area) {
  Layer& l = *child.layer;
  if (skipped(l, area)) return 0;
  // Clips the child to the area: a child at x = 10, 50 wide, inside area 20..40 gives dst_x 20,
  // src_x 10 and a span of 21.
  const std::int64_t dst_x = std::max(l.x, area.x0), dst_y = std::max(l.y, area.y0);
  const std::int64_t right = std::min(l.x + l.width() - 1, area.x1);
  const std::int64_t bottom = std::min(l.y + l.height() - 1, area.y1);
  const Geometry g{static_cast<std::int32_t>(dst_x - l.x),
                   static_cast<std::int32_t>(dst_y - l.y),
                   static_cast<std::int32_t>(dst_x),
                   static_cast<std::int32_t>(dst_y),
                   static_cast<std::int32_t>(right - dst_x + 1),
                   static_cast<std::int32_t>(bottom - dst_y + 1)};
  Layer* mask = nullptr;
  bool failed = false;
  if (!resolve_mask(child, mask, failed)) return -1;
  if (has_pixels(l)) {
    // A threshold of 256 means no masking, so the mask is dropped.
    if (mask != nullptr && l.mask_threshold < 256) {
      if (mask->width() != l.width() || mask->height() != l.height()) {
        messages_.show_message_args(msg::kMaskSizeMismatch, true, std::string_view(child.name),
                                    l.width(), l.height(), std::string_view(l.mask_name),
                                    mask->width(), mask->height());
        return -1;
      }
      if (!has_pixels(*mask)) mask = nullptr;  // a mask without a picture masks nothing
      // mask_table_ is overwritten for each masked child and read by blend_rows straight
      // afterwards.
      if (mask != nullptr)
        mask_table_ = build_mask_table(l.mask_threshold, l.mask_softness, l.opacity);
    } else {
      mask = nullptr;
    }
    blend_rows(target, l, mask, g);
  }
  // drawn is set even when the layer has no picture to blend.
  l.drawn = 1;
  return 0;
}

void Compositor::blend_rows(Layer& target, Layer& child, Layer* mask, const Geometry& g) {
  const bool alpha = child.image.per_pixel_alpha != 0;
  // bytes, col and dcol are byte counts within a row: span width and the source and target column
  // offsets, each times 4.
  const auto bytes = static_cast<std::size_t>(g.span_w) * 4;
  const std::size_t col = std::size_t{4} * static_cast<std::size_t>(g.src_x);
  const std::size_t dcol = std::size_t{4} * static_cast<std::size_t>(g.dst_x);
  if (mask != nullptr) {
    // The row routine is chosen once per child, then shared by every row and worker.
    const image::MaskRowFn fn =
        routines_.masked_row(alpha ? image::RowTable::kMaskAlpha : image::RowTable::kMask,
                             child.blend_mode, child.opacity);
    const std::int32_t* table = mask_table_.data();
    run_blend(pool_, g.span_w, g.span_h, [&](unsigned, RowRange rows) {
      for (std::int32_t r = rows.begin; r < rows.end; ++r) {
        fn(target.image.row(g.dst_y + r) + dcol, child.image.row(g.src_y + r) + col,
           mask->image.row(g.src_y + r) + col, table, bytes);
      }
    });
    return;
  }
  const image::RowFn fn = routines_.row(alpha ? image::RowTable::kAlpha : image::RowTable::kPlain,
                                        child.blend_mode, child.opacity);
  const int opacity = child.opacity;
  run_blend(pool_, g.span_w, g.span_h, [&](unsigned, RowRange rows) {
    for (std::int32_t r = rows.begin; r < rows.end; ++r) {
      fn(target.image.row(g.dst_y + r) + dcol, child.image.row(g.src_y + r) + col, opacity, bytes);
    }
  });
}

}  // namespace mireta::display
