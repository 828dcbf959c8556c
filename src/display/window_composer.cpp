#include "display/window_composer.h"

#include <algorithm>

#include "display/scalers.h"

namespace mireta::display {

WindowComposer::WindowComposer(const image::PixelRoutines& routines, Messages& messages,
                               unsigned workers, MaskResolver resolver)
    : pool_(workers), compositor_(routines, pool_, messages, std::move(resolver)) {
  for (int i = 0; i < kWindowCount; ++i) screens_[static_cast<std::size_t>(i)].index = i;
}

void WindowComposer::show(int index, image::ObjectNode* root) {
  ScreenRecord& s = screen(index);
  s.root = root;
  s.shown = root != nullptr ? 1 : 0;
  s.width = root != nullptr && root->layer != nullptr ? root->layer->width() : 0;
  s.height = root != nullptr && root->layer != nullptr ? root->layer->height() : 0;
}

int WindowComposer::compose_now(image::ObjectNode& node) {
  bool root = false;
  for (const ScreenRecord& s : screens_) root = root || s.root == &node;
  return compositor_.compose_layer_set(node, !root);
}

int WindowComposer::compose_all() {
  for (ScreenRecord& s : screens_) {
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
    if (reserve.w > 0 && reserve.h > 0 && reserve.w <= image::kMaxImageSide &&
        reserve.h <= image::kMaxImageSide)
      room = std::max(room, image::pixel_buffer_size(reserve.w, reserve.h));
    back_buffer_.pixels.assign(room, 0);
    ++back_buffer_allocations_;
  }
  back_buffer_.width = out.w;
  back_buffer_.height = out.h;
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
  const ScreenRecord& s = screens_[static_cast<std::size_t>(index)];
  if (s.root == nullptr || s.root->layer == nullptr) return nullptr;
  return &s.root->layer->image;
}

}  // namespace mireta::display
