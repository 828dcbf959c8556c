// The engine's drawing steps: window composition, frame pacing, the
// per-frame reset and the --screenshot picture.
#include <cstdio>

#include "engine/engine.h"
#include "engine/engine_windows.h"
#include "display/png_writer.h"
#include "display/window_composer.h"
#include "image/object_trees.h"
#include "persist/user_settings.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "vm/interpreter.h"
#include "vm/project_config.h"

namespace mireta {

void Engine::start_display() {
  const unsigned max_workers = settings_ && settings_->worker_limit <= 0 ? 1u
                               : settings_ ? static_cast<unsigned>(settings_->worker_limit)
                                           : 4u;
  const unsigned workers = display::worker_count(processor_count_, max_workers);
  const image::PixelRoutines& routines =
      pixel_routines_ != nullptr ? *pixel_routines_ : image::plain_routines();
  composer_ = std::make_unique<display::WindowComposer>(routines, messages_, workers);
  if (trees_) {
    image::ObjectNode* w0 =
        image::find_node(trees_->display.top, "W0", image::NodeKind::kGroup, messages_);
    trees_->links.window_roots[0] = w0;
    composer_->show(0, w0);
  }
  platform_.video().set_input_handler([this](const platform::InputEvent& e) { on_input(e); });
  pacing_.reset(clock_.now_ms());
}

void Engine::on_input(const platform::InputEvent& e) {
  using Kind = platform::InputEvent::Kind;
  switch (e.kind) {
    case Kind::kKey:
      note_screenshot_key(e.code, e.down);
      input_events_.key(e.code, e.down);
      break;
    case Kind::kButton:
      input_events_.button(e.code, e.down);
      break;
    case Kind::kWheel:
      input_events_.wheel(e.code);
      break;
    case Kind::kMotion:
      input_events_.motion();
      if (e.window >= 0 && e.window < input::kScreens) {
        mouse_client_x_[static_cast<std::size_t>(e.window)] = e.x;
        mouse_client_y_[static_cast<std::size_t>(e.window)] = e.y;
      }
      break;
    case Kind::kFocus:
      if (e.window >= 0 && e.window < input::kScreens)
        window_focus_[static_cast<std::size_t>(e.window)] = e.down ? 1 : 0;
      if (e.window == 0 && windows_) windows_->main_window_active = e.down;
      if (!e.down) input_events_.release_all();
      break;
  }
}

// Where window `index`'s cursor is, from that window's own motion: the main
// window through its letterbox and scale, a sub-window unscaled at its game
// size.
input::MouseView Engine::mouse_view(int index) {
  input::MouseView view;
  int vw = 0, vh = 0;
  view.has_window = composer_ && platform_.video().view_size(index, vw, vh);
  if (!view.has_window) return view;
  const auto i = static_cast<std::size_t>(index);
  view.client_x = mouse_client_x_[i];
  view.client_y = mouse_client_y_[i];
  if (index > 0) {
    const display::Size game = windows_ ? windows_->modes->window(index).game : display::Size{};
    view.game_w = game.w;
    view.game_h = game.h;
    return view;
  }
  const display::ScreenRecord& s = composer_->screen(0);
  view.game_w = s.width;
  view.game_h = s.height;
  view.offset_x = composer_->last_offset().x;
  view.offset_y = composer_->last_offset().y;
  view.output_w = composer_->last_output().w;
  view.output_h = composer_->last_output().h;
  return view;
}

// The active screen is the first window that has the focus.
void Engine::sample_input() {
  input::ScreenMice mice{};
  int active = -1;
  for (int i = 0; i < input::kScreens; ++i) {
    const input::MouseView view = mouse_view(i);
    mice[static_cast<std::size_t>(i)] = input::map_mouse(view);
    if (active < 0 && view.has_window && window_focus_[static_cast<std::size_t>(i)] != 0)
      active = i;
  }
  input_.sample(input_events_, active, mice);
  sample_joysticks();
}

bool Engine::compose_windows() {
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
  const bool drawn = skip_next_draw_ == 0;
  skip_next_draw_ = pacing_.pace_frame(view, rate, skip_allowed);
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
  if (png.empty()) {
    std::fputs("mireta: --screenshot: window 0 has no picture\n", stderr);
    return;
  }
  if (!platform::write_file_atomic(options_.screenshot_path, png))
    std::fprintf(stderr, "mireta: could not write %s\n", options_.screenshot_path.c_str());
}

}  // namespace mireta
