// The four windows' composition state for one engine: the worker pool, the
// compositor and the screen records, composed and reset once per drawn frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "display/compositor.h"
#include "display/worker_pool.h"

namespace mireta::display {

inline constexpr int kWindowCount = 4;

class WindowComposer {
 public:
  WindowComposer(const image::PixelRoutines& routines, Messages& messages, unsigned workers,
                 MaskResolver resolver = {});

  // Window `index` shows `root` (a layer set), from now on.
  void show(int index, image::ObjectNode* root);
  // Composes windows 0 to 3; 0, or -1 when an error stopped composition.
  int compose_all();
  // After a drawn frame: clears every mark under the display tree's first node.
  void end_drawn_frame(image::ObjectNode* display_first) { reset_frame_rects(display_first); }

  ScreenRecord& screen(int index) { return screens_[static_cast<std::size_t>(index)]; }
  // Window `index`'s composed picture at the game's size, or null.
  const image::PixelImage* picture(int index) const;
  WorkerPool& pool() { return pool_; }

 private:
  WorkerPool pool_;
  Compositor compositor_;
  std::array<ScreenRecord, kWindowCount> screens_{};
};

}  // namespace mireta::display
