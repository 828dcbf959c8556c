#include "display/window_composer.h"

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

const image::PixelImage* WindowComposer::picture(int index) const {
  const ScreenRecord& s = screens_[static_cast<std::size_t>(index)];
  if (s.root == nullptr || s.root->layer == nullptr) return nullptr;
  return &s.root->layer->image;
}

}  // namespace mireta::display
