// The four windows' composition state for one engine: the worker pool, the
// compositor and the screen records, composed and reset once per drawn frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "display/compositor.h"
#include "display/presentation_geometry.h"
#include "display/window_modes.h"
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
  // Composes windows 0 to 3 (1 to 3 without `main_window`); 0, or -1 when
  // an error stopped composition.
  int compose_all(bool main_window = true);
  // Recomposes one layer set at once (a window's root as a root); 0 or -1.
  int compose_now(image::ObjectNode& node);
  // After a drawn frame: clears every mark under the display tree's first node.
  void end_drawn_frame(image::ObjectNode* display_first) { reset_frame_rects(display_first); }

  // How the windows are presented: window 0's view and how the picture
  // fills it, which windows are open, and whether each must be drawn again
  // in full although nothing changed.
  struct ViewState {
    Size view;
    ViewMode mode;
    bool bilinear = true;
    Size reserve;          // the back buffer is sized for this at once
    bool refused = false;  // window 0's output is too wide: nothing is drawn
    std::array<bool, kWindowCount> open{true, false, false, false};
    std::array<bool, kWindowCount> repaint{};
  };
  // The picture window `index` should show now; a frame without pixels
  // paints the window black (once, after its root stopped being shown).
  // Window 0 is scaled in software when its output differs from the game
  // size. nullopt when there is nothing new to show.
  std::optional<platform::PresentFrame> frame_for(int index, const ViewState& state);

  // A picture laid over window 0 (a movie): BGRA rows without padding,
  // drawn scaled to w x h at (x, y) of the view.
  struct Overlay {
    const std::uint8_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint64_t serial = 0;  // changes with each new picture
  };
  // Window 0 while an overlay covers it: the game picture as it was last
  // composed, presented in the current view, with the overlay on top.
  // nullopt when nothing changed.
  std::optional<platform::PresentFrame> frame_with_overlay(const ViewState& state,
                                                           const Overlay& overlay);
  // The overlay is gone: window 0 is composed and presented whole again.
  void end_overlay();

  // Where the last presented picture sat in window 0's view (any thread).
  Point last_offset() const;
  Size last_output() const;

  ScreenRecord& screen(int index) { return screens_[static_cast<std::size_t>(index)]; }
  // Window `index`'s composed picture at the game's size, or null.
  const image::PixelImage* picture(int index) const;
  WorkerPool& pool() { return pool_; }
  // How often the back buffer was (re)allocated.
  int back_buffer_allocations() const { return back_buffer_allocations_; }

 private:
  WorkerPool pool_;
  Compositor compositor_;
  std::array<ScreenRecord, kWindowCount> screens_{};
  std::optional<platform::PresentFrame> frame_for_main(ScreenRecord& s, const ViewState& state);
  void fit_back_buffer(Size out, Size reserve);

  image::PixelImage back_buffer_;
  // Window 0 under an overlay: the game picture in the view, and that
  // picture with the overlay drawn in.
  std::vector<std::uint8_t> stage_base_;
  std::vector<std::uint8_t> stage_;
  Size stage_view_;
  bool stage_ready_ = false;
  Overlay stage_overlay_;
  Size last_view_;
  int back_buffer_allocations_ = 0;
  mutable std::mutex placement_mutex_;
  Point last_offset_;
  Size last_output_;
};

}  // namespace mireta::display
