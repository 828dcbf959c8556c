#include "display/window_composer.h"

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

int WindowComposer::compose_all() {
  for (ScreenRecord& s : screens_) {
    if (compositor_.compose_window(s) != 0) return -1;
  }
  return 0;
}

std::optional<platform::PresentFrame> WindowComposer::frame_for_main(const ViewState& state) {
  ScreenRecord& s = screen(0);
  if (!s.shown || s.root == nullptr || s.root->layer == nullptr || !s.root->layer->visible)
    return std::nullopt;
  image::Layer& root = *s.root->layer;
  const bool view_changed = !(state.view == last_view_);
  if ((!root.needs_present && !view_changed) || state.view.w <= 0 || state.view.h <= 0)
    return std::nullopt;
  last_view_ = state.view;
  const Size game{root.width(), root.height()};
  const Size out = compute_output_size(game, state.view, state.full_screen ? state.scale_mode : 1,
                                       false, state.desktop);
  if (out.w <= 0 || out.h <= 0 || out.w > image::kMaxImageSide || out.h > image::kMaxImageSide)
    return std::nullopt;
  const Point at = output_offset(state.view, out);
  last_offset_ = at;
  last_output_ = out;
  platform::PresentFrame f{root.image.pixels.data(), game.w, game.h, at.x, at.y, out.w, out.h};
  if (out == game) return f;
  if (back_buffer_.width != out.w || back_buffer_.height != out.h ||
      back_buffer_.pixels.size() < image::pixel_buffer_size(out.w, out.h)) {
    back_buffer_.width = out.w;
    back_buffer_.height = out.h;
    back_buffer_.pixels.assign(image::pixel_buffer_size(out.w, out.h), 0);
  }
  const bool ok =
      state.bilinear
          ? scale_whole_bilinear(back_buffer_, root.image, BilinearVariant::kParallel, &pool_)
          : scale_nearest(back_buffer_, root.image, 0, 0, game.w - 1, game.h - 1, &pool_);
  if (!ok) return std::nullopt;
  f.pixels = back_buffer_.pixels.data();
  f.width = out.w;
  f.height = out.h;
  return f;
}

const image::PixelImage* WindowComposer::picture(int index) const {
  const ScreenRecord& s = screens_[static_cast<std::size_t>(index)];
  if (s.root == nullptr || s.root->layer == nullptr) return nullptr;
  return &s.root->layer->image;
}

}  // namespace mireta::display
