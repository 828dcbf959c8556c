// The engine's drawing steps: window composition, frame pacing, the
// per-frame reset and the --screenshot picture.
#include <cstdio>

#include "display/png_writer.h"
#include "display/window_composer.h"
#include "engine/engine.h"
#include "engine/engine_windows.h"
#include "image/object_trees.h"
#include "persist/user_settings.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "vm/interpreter.h"
#include "vm/project_config.h"

namespace mireta {

void Engine::start_display() {
  // A non-positive worker_limit allows one worker, a positive one is used as given, and without
  // settings the cap is four; for example, a limit of 0 or -2 gives 1 and a limit of 3 gives 3.
  const unsigned max_workers = settings_ && settings_->worker_limit <= 0 ? 1u
                               : settings_ ? static_cast<unsigned>(settings_->worker_limit)
                                           : 4u;
  // The cap and the processor count together decide how many workers the composer runs.
  const unsigned workers = display::worker_count(processor_count_, max_workers);
  // Without selected pixel routines the plain set is used.
  const image::PixelRoutines& routines =
      pixel_routines_ != nullptr ? *pixel_routines_ : image::plain_routines();
  composer_ = std::make_unique<display::WindowComposer>(routines, messages_, workers);
  // The group node "W0" of the display tree becomes window 0's root: it is recorded in the links
  // and handed to the composer.
  if (trees_) {
    image::ObjectNode* w0 =
        image::find_node(trees_->display.top, "W0", image::NodeKind::kGroup, messages_);
    trees_->links.window_roots[0] = w0;
    composer_->show(0, w0);
  }
  platform_.video().set_input_handler([this](const platform::InputEvent& e) { on_input(e); });
  // Pacing starts from the current engine time, so the first frame is measured from here.
  pacing_.reset(clock_.now_ms());
}

// Main thread. The screenshot key and the main window's focus concern the
// windows; everything else is the input pump's.
void Engine::on_input(const platform::InputEvent& e) {
  using Kind = platform::InputEvent::Kind;
  if (e.kind == Kind::kKey) note_screenshot_key(e.code, e.down);
  if (e.kind == Kind::kFocus && e.window == 0 && windows_) windows_->main_window_active = e.down;
  input_.on_event(e);
}

bool Engine::compose_windows() {
  // A frame whose drawing is skipped, or a run without a composer, counts as composed.
  if (skip_next_draw_ || !composer_) return true;
  return composer_->compose_all() == 0;
}

void Engine::pace_frame() {
  std::int32_t rate = 60;
  bool skip_allowed = true;
  if (interpreter_) {
    rate = interpreter_->settings().frame_rate;
    skip_allowed = interpreter_->settings().frame_skip_allowed != 0;
  }
  EngineClockView view(clock_);
  // Taken before pace_frame overwrites skip_next_draw_, so presenting below concerns the frame
  // just composed, not the next one.
  const bool drawn = skip_next_draw_ == 0;
  skip_next_draw_ = pacing_.pace_frame(view, rate, skip_allowed);
  // The stepped clock moves on only after pacing has read it, so with --fixed-step pacing sees
  // this frame's time.
  clock_.end_frame();
  if (drawn && composer_ && trees_) {
    present_windows();
    composer_->end_drawn_frame(trees_->display.top.first_child);
  }
}

void Engine::write_screenshot() {
  const image::PixelImage* picture = nullptr;
  if (composer_) {
    // Marks made after the last drawn frame are composed first.
    if (composer_->compose_all() == 0) picture = composer_->picture(0);
  }
  std::vector<std::uint8_t> png;
  if (picture != nullptr) png = display::encode_png_rgb(*picture);
  // An empty result covers no composer, a failed composition and an encoder that returned nothing.
  if (png.empty()) {
    std::fputs("mireta: --screenshot: window 0 has no picture\n", stderr);
    return;
  }
  if (!platform::write_file_atomic(options_.screenshot_path, png))
    std::fprintf(stderr, "mireta: could not write %s\n", options_.screenshot_path.c_str());
}

}  // namespace mireta
