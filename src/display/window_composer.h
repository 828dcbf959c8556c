// The four windows' composition state for one engine: the worker pool, the
// compositor and the screen records, composed and reset once per drawn frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "display/compositor.h"
#include "display/presentation_geometry.h"
#include "display/worker_pool.h"
#include "platform/video.h"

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

  // How window 0 is fitted into its view: full screen uses the scaling
  // mode, a window keeps the game's aspect (fit).
  struct ViewState {
    Size view;
    bool full_screen = false;
    int scale_mode = 1;
    bool bilinear = true;
    Size desktop{1 << 30, 1 << 30};
  };
  // The picture window 0 should show now, scaled in software when the
  // output differs from the game size; nullopt when nothing changed since
  // the last call (and the view is the same) or there is nothing to show.
  std::optional<platform::PresentFrame> frame_for_main(const ViewState& state);

  // Where the last presented picture sat in window 0's view.
  Point last_offset() const { return last_offset_; }
  Size last_output() const { return last_output_; }

  ScreenRecord& screen(int index) { return screens_[static_cast<std::size_t>(index)]; }
  // Window `index`'s composed picture at the game's size, or null.
  const image::PixelImage* picture(int index) const;
  WorkerPool& pool() { return pool_; }

 private:
  WorkerPool pool_;
  Compositor compositor_;
  std::array<ScreenRecord, kWindowCount> screens_{};
  image::PixelImage back_buffer_;
  Size last_view_;
  Point last_offset_;
  Size last_output_;
};

}  // namespace mireta::display
