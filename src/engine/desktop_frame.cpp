#include "engine/desktop_frame.h"

#include "commands/desktop_commands.h"
#include "display/screen_modes.h"
#include "display/window_composer.h"
#include "engine/window_presenter.h"
#include "image/object_trees.h"
#include "input/input_devices.h"
#include "vm/interpreter.h"

namespace mireta {

void desktop_after_input(const DesktopFrame& f, std::uint32_t now) {
  vm::EngineSettings& st = f.in.settings();
  if (display::ScreenModes* modes = f.windows.modes()) {
    display::WindowScriptEvents& events = modes->script_events();
    if (events.menu_command_new.exchange(false)) st.menu_command_id = events.menu_command.load();
  }
  input::AutoHideInputs inputs;
  inputs.now = now;
  inputs.frame_time = now;
  inputs.mouse_far_outside = f.devices.mouse(0).far_outside != 0;
  const input::CursorChange change = input::update_cursor_auto_hide(
      f.desk.cursor, {st.cursor_visible, st.cursor_pending}, f.devices.table(), inputs);
  if (change == input::CursorChange::kNone) return;
  const bool visible = change == input::CursorChange::kShow;
  f.windows.run_on_main_thread([&f, visible] {
    if (display::ScreenModes* modes = f.windows.modes()) modes->video().set_cursor_visible(visible);
  });
}

void desktop_before_compose(const DesktopFrame& f) {
  display::WindowComposer* composer = f.windows.composer();
  if (composer == nullptr) return;
  // A layer set deleted by scripts leaves its window empty.
  for (int i = 1; i < display::kWindowCount; ++i) {
    image::ObjectNode* root = f.trees.links.window_roots[static_cast<std::size_t>(i)];
    display::ScreenRecord& s = composer->screen(i);
    if (s.root == root) continue;
    const std::uint8_t shown = s.shown;
    composer->show(i, root);
    s.shown = shown;
  }
}

void desktop_end_of_frame(const DesktopFrame& f) {
  commands::PopupRequest& p = f.desk.popup;
  if (p.set == 0) return;
  const commands::MenuSet& set = f.desk.menu_sets[static_cast<std::size_t>(p.set)];
  std::uint32_t id = 0;
  f.windows.run_on_main_thread([&] {
    if (f.desk.track_popup) id = f.desk.track_popup(set, p.x, p.y);
    if (display::ScreenModes* modes = f.windows.modes())
      modes->video().post_menu_command(static_cast<int>(id));
  });
  p.set = 0;
}

}  // namespace mireta
