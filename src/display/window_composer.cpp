/*
 * Composes each window's layer tree and turns the result into frames for the platform presenter.
 * show binds a screen record to a root node; compose_all and compose_now hand records or nodes to
 * the compositor. frame_for decides for each window whether a frame is due, and for the main
 * window frame_for_main scales the game picture into a reusable back buffer sized by
 * fit_back_buffer. frame_with_overlay builds a view-sized staging picture of the main window with
 * an overlay pasted on, and end_overlay drops it and marks the main tree for full recomposition.
 * The last offset and output size are kept under a mutex for readers.
 */
#include "display/window_composer.h"

#include <algorithm>
#include <cstring>

#include "display/scalers.h"

namespace mireta::display {

WindowComposer::WindowComposer(const image::PixelRoutines& routines, Messages& messages,
                               unsigned workers, MaskResolver resolver)
    : pool_(workers), compositor_(routines, pool_, messages, std::move(resolver)) {
  // Records carry their own index so compose_all can tell the main window apart.
  for (int i = 0; i < kWindowCount; ++i) screens_[static_cast<std::size_t>(i)].index = i;
}

void WindowComposer::show(int index, image::ObjectNode* root) {
  ScreenRecord& s = screen(index);
  s.root = root;
  s.shown = root != nullptr ? 1 : 0;
  // Width and height are 0 when there is no root or no layer.
  s.width = root != nullptr && root->layer != nullptr ? root->layer->width() : 0;
  s.height = root != nullptr && root->layer != nullptr ? root->layer->height() : 0;
}

int WindowComposer::compose_now(image::ObjectNode& node) {
  bool root = false;
  // The second argument is true only when the node is not the root of any screen record.
  for (const ScreenRecord& s : screens_) root = root || s.root == &node;
  return compositor_.compose_layer_set(node, !root);
}

int WindowComposer::compose_all(bool main_window) {
  for (ScreenRecord& s : screens_) {
    // The first record the compositor fails on stops the loop with -1.
    if (s.index == 0 && !main_window) continue;
    if (compositor_.compose_window(s) != 0) return -1;
  }
  return 0;
}

std::optional<platform::PresentFrame> WindowComposer::frame_for(int index, const ViewState& state) {
  ScreenRecord& s = screen(index);
  const auto slot = static_cast<std::size_t>(index);
  if (!s.shown || s.root == nullptr || s.root->layer == nullptr || !s.root->layer->visible) {
    // A window that stopped showing anything is painted black once.
    if (s.has_content == 0) return std::nullopt;
    s.has_content = 0;
    return state.open[slot] ? std::optional(platform::PresentFrame{}) : std::nullopt;
  }
  image::Layer& root = *s.root->layer;
  // No frame when nothing changed: the main window also gets one whenever its view size differs
  // from the last one used.
  if (!state.open[slot] ||
      (!root.needs_present && !state.repaint[slot] && (index != 0 || state.view == last_view_)))
    return std::nullopt;
  s.has_content = 1;
  if (index == 0) return frame_for_main(s, state);
  // Sub-windows show their root unscaled at its position.
  return platform::PresentFrame{
      root.image.pixels.data(), root.width(), root.height(), static_cast<int>(root.x),
      static_cast<int>(root.y), root.width(), root.height()};
}

std::optional<platform::PresentFrame> WindowComposer::frame_for_main(ScreenRecord& s,
                                                                     const ViewState& state) {
  image::Layer& root = *s.root->layer;
  if (state.refused || state.view.w <= 0 || state.view.h <= 0) return std::nullopt;
  // last_view_ is updated before the output checks, so a view giving an unusable output is not
  // retried until the view changes or a repaint comes.
  last_view_ = state.view;
  const Size game{root.width(), root.height()};
  const Size out = choose_output(game, state.view, state.mode);
  if (out.w <= 0 || out.h <= 0 || out.w > image::kMaxImageSide || out.h > image::kMaxImageSide)
    return std::nullopt;
  const Point at = output_offset(state.view, out);
  {
    std::lock_guard lock(placement_mutex_);
    last_offset_ = at;
    last_output_ = out;
  }
  platform::PresentFrame f{root.image.pixels.data(), game.w, game.h, at.x, at.y, out.w, out.h};
  // When no scaling is needed the root's own pixels are presented at the offset.
  if (out == game) return f;
  fit_back_buffer(out, state.reserve);
  // A maximised window is always scaled smoothly.
  const bool smooth = state.bilinear || (state.mode.maximised && !state.mode.full_screen);
  const bool ok =
      smooth ? scale_whole_bilinear(back_buffer_, root.image, BilinearVariant::kParallel, &pool_)
             : scale_nearest(back_buffer_, root.image, 0, 0, game.w - 1, game.h - 1, &pool_);
  if (!ok) return std::nullopt;
  f.pixels = back_buffer_.pixels.data();
  f.width = out.w;
  f.height = out.h;
  return f;
}

// The back buffer only grows, at once to the largest size the window can be
// dragged to, so that resizing does not reallocate at every step.
void WindowComposer::fit_back_buffer(Size out, Size reserve) {
  const std::size_t needed = image::pixel_buffer_size(out.w, out.h);
  if (back_buffer_.pixels.size() < needed) {
    std::size_t room = needed;
    // The reserve counts only when positive and within the side limit: output 1280x720 with
    // reserve 1920x1080 allocates room for 1920x1080, and a later 1600x900 reuses it.
    if (reserve.w > 0 && reserve.h > 0 && reserve.w <= image::kMaxImageSide &&
        reserve.h <= image::kMaxImageSide)
      room = std::max(room, image::pixel_buffer_size(reserve.w, reserve.h));
    back_buffer_.pixels.assign(room, 0);
    ++back_buffer_allocations_;
  }
  back_buffer_.width = out.w;
  back_buffer_.height = out.h;
}

namespace {

// Copies the rows of a w x h picture to (x, y) of a view-sized picture,
// clipped to the view.
void put_rows(std::uint8_t* view, Size view_size, const std::uint8_t* src, std::int32_t w,
              std::int32_t h, std::int32_t x, std::int32_t y) {
  // Clipping example: x -10, w 100 and a 50-wide view copy view columns 0 to 49 from source column
  // 10.
  const std::int32_t x0 = std::max(x, 0), x1 = std::min(x + w, view_size.w);
  const std::int32_t y0 = std::max(y, 0), y1 = std::min(y + h, view_size.h);
  if (x0 >= x1 || y0 >= y1) return;
  for (std::int32_t row = y0; row < y1; ++row)
    std::memcpy(view + (static_cast<std::size_t>(row) * view_size.w + x0) * 4,
                src + (static_cast<std::size_t>(row - y) * w + (x0 - x)) * 4,
                static_cast<std::size_t>(x1 - x0) * 4);
}

// The overlay scaled to its rectangle (nearest pixel; it is normally
// decoded at that size already), clipped to the view.
void put_overlay(std::uint8_t* view, Size view_size, const WindowComposer::Overlay& o) {
  if (o.pixels == nullptr || o.width <= 0 || o.height <= 0 || o.w <= 0 || o.h <= 0) return;
  // Same size: rows are copied directly.
  if (o.w == o.width && o.h == o.height) {
    put_rows(view, view_size, o.pixels, o.width, o.height, o.x, o.y);
    return;
  }
  const std::int64_t x0 = std::max<std::int64_t>(o.x, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{o.x} + o.w, view_size.w);
  const std::int64_t y0 = std::max<std::int64_t>(o.y, 0);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{o.y} + o.h, view_size.h);
  for (std::int64_t row = y0; row < y1; ++row) {
    // 64-bit products keep the index from overflowing; height 100 drawn 200 tall maps row offset 3
    // to source row 1.
    const std::int64_t sy = (row - o.y) * o.height / o.h;
    const std::uint8_t* src = o.pixels + static_cast<std::size_t>(sy * o.width) * 4;
    std::uint8_t* dst = view + static_cast<std::size_t>(row * view_size.w) * 4;
    for (std::int64_t col = x0; col < x1; ++col) {
      const std::int64_t sx = (col - o.x) * o.width / o.w;
      std::memcpy(dst + col * 4, src + sx * 4, 4);
    }
  }
}

// Every layer below `node` is composed whole at the next frame.
void redraw_whole(image::ObjectNode& node) {
  if (image::Layer* l = node.layer; l != nullptr) {
    l->dirty = 1;
    l->dirty_rect = {0, 0, l->width() - 1, l->height() - 1};
    l->full_refresh = 1;
    l->needs_present = 1;
  }
  // Only group children are followed, so the whole subtree of groups is marked.
  for (image::ObjectNode* c = node.first_child; c != nullptr; c = c->next)
    if (c->is_group) redraw_whole(*c);
}

}  // namespace

std::optional<platform::PresentFrame> WindowComposer::frame_with_overlay(const ViewState& state,
                                                                         const Overlay& overlay) {
  ScreenRecord& s = screen(0);
  const Size view = state.view;
  if (state.refused || view.w <= 0 || view.h <= 0 || view.w > image::kMaxImageSide ||
      view.h > image::kMaxImageSide)
    return std::nullopt;
  // moved compares only the rectangle; the serial tells whether the overlay's content changed.
  const bool moved = overlay.x != stage_overlay_.x || overlay.y != stage_overlay_.y ||
                     overlay.w != stage_overlay_.w || overlay.h != stage_overlay_.h;
  const std::size_t bytes = static_cast<std::size_t>(view.w) * static_cast<std::size_t>(view.h) * 4;
  // The base is rebuilt the first time, on a view change, or when the main window must repaint;
  // the fourth byte of each pixel is set to 0xFF for opaque black.
  if (!stage_ready_ || stage_view_ != view || state.repaint[0]) {
    // The game picture as the window shows it, with black margins.
    stage_base_.assign(bytes, 0);
    for (std::size_t i = 3; i < bytes; i += 4) stage_base_[i] = 0xFF;
    if (s.shown && s.root != nullptr && s.root->layer != nullptr && s.root->layer->visible) {
      // Whether frame_for_main returns the root or the back buffer, it is copied at the frame's
      // offset.
      if (auto base = frame_for_main(s, state))
        put_rows(stage_base_.data(), view, base->pixels, base->width, base->height, base->dst_x,
                 base->dst_y);
    }
    stage_view_ = view;
    stage_ready_ = true;
    stage_ = stage_base_;
  } else if (overlay.serial == stage_overlay_.serial && !moved) {
    return std::nullopt;
  } else if (moved) {
    stage_ = stage_base_;
  }
  put_overlay(stage_.data(), view, overlay);
  stage_overlay_ = overlay;
  // The stored copy keeps no pointer to the caller's pixels.
  stage_overlay_.pixels = nullptr;
  return platform::PresentFrame{stage_.data(), view.w, view.h, 0, 0, view.w, view.h};
}

void WindowComposer::end_overlay() {
  // Nothing to undo when no overlay stage is active.
  if (!stage_ready_) return;
  stage_ready_ = false;
  stage_overlay_ = {};
  ScreenRecord& s = screen(0);
  // Marking the whole main tree makes the next frames present the full picture again where the
  // overlay was.
  if (s.root != nullptr) redraw_whole(*s.root);
}

Point WindowComposer::last_offset() const {
  std::lock_guard lock(placement_mutex_);
  return last_offset_;
}

Size WindowComposer::last_output() const {
  std::lock_guard lock(placement_mutex_);
  return last_output_;
}

const image::PixelImage* WindowComposer::picture(int index) const {
  // The index is not masked here, so it must be a valid record index.
  const ScreenRecord& s = screens_[static_cast<std::size_t>(index)];
  if (s.root == nullptr || s.root->layer == nullptr) return nullptr;
  return &s.root->layer->image;
}

}  // namespace mireta::display
