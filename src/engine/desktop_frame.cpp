#include "engine/desktop_frame.h"

#include <algorithm>
#include <optional>

#include "commands/desktop_commands.h"
#include "commands/menu_renderer.h"
#include "commands/menu_tracker.h"
#include "display/screen_modes.h"
#include "display/window_composer.h"
#include "engine/window_presenter.h"
#include "image/object_trees.h"
#include "input/input_devices.h"
#include "platform/video.h"
#include "text/font_list.h"
#include "ui/font.h"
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

namespace {

constexpr int kMenuWaitMs = 50;
constexpr int kMenuFontDivisor = 30;  // the font grows with the picture's height
constexpr int kMenuFontMin = 12;

std::optional<commands::MenuKey> menu_key(int virtual_key) {
  using commands::MenuKey;
  switch (virtual_key) {
    case 0x26:
      return MenuKey::kUp;
    case 0x28:
      return MenuKey::kDown;
    case 0x25:
      return MenuKey::kLeft;
    case 0x27:
      return MenuKey::kRight;
    case 0x0D:
    case 0x20:
      return MenuKey::kEnter;
    case 0x1B:
      return MenuKey::kEscape;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::uint32_t track_popup_menu(const commands::MenuSet& set, std::int32_t x, std::int32_t y,
                               platform::Video& video, display::WindowComposer& composer,
                               const text::FontList* fonts) {
  const image::PixelImage* picture = composer.picture(0);
  const int w = picture != nullptr ? picture->width : 640;
  const int h = picture != nullptr ? picture->height : 480;
  std::optional<ui::Font> font;
  if (fonts != nullptr && fonts->size() > 0)
    font.emplace(*fonts, ui::choose_ui_face(*fonts), std::max(kMenuFontMin, h / kMenuFontDivisor));
  commands::MenuMetrics metrics;
  if (font)
    metrics = commands::menu_metrics(*font);
  else
    metrics.text_width = [](std::string_view t) { return static_cast<std::int32_t>(8 * t.size()); };
  commands::MenuTracker tracker(set, 1, x, y, w, h, metrics);
  const display::Point offset = composer.last_offset();
  const display::Size output = composer.last_output();
  auto to_picture = [&](int cx, int cy, std::int32_t& px, std::int32_t& py) {
    px = cx - offset.x;
    py = cy - offset.y;
    if (output.w > 0 && output.h > 0) {
      px = static_cast<std::int32_t>(std::int64_t{px} * w / output.w);
      py = static_cast<std::int32_t>(std::int64_t{py} * h / output.h);
    }
  };
  bool redraw = true;
  while (!tracker.done()) {
    if (redraw && font && picture != nullptr && output.w > 0) {
      ui::Canvas canvas(w, h);
      std::copy_n(picture->pixels.begin(), std::min(canvas.pixels().size(), picture->pixels.size()),
                  canvas.pixels().begin());
      commands::draw_menus(canvas, *font, tracker);
      platform::PresentFrame frame;
      frame.pixels = canvas.pixels().data();
      frame.width = w;
      frame.height = h;
      frame.dst_x = offset.x;
      frame.dst_y = offset.y;
      frame.dst_w = output.w;
      frame.dst_h = output.h;
      video.present(0, frame);
    }
    redraw = false;
    platform::ModalInput in;
    if (!video.next_modal_input(in, kMenuWaitMs)) continue;
    commands::MenuInput m;
    using Kind = platform::ModalInput::Kind;
    switch (in.kind) {
      case Kind::kKey: {
        const std::optional<commands::MenuKey> key = menu_key(in.code);
        if (!key) continue;
        m.kind = commands::MenuInput::Kind::kKey;
        m.key = *key;
        break;
      }
      case Kind::kMove:
      case Kind::kPress:
      case Kind::kRelease:
        m.kind = in.kind == Kind::kMove    ? commands::MenuInput::Kind::kMove
                 : in.kind == Kind::kPress ? commands::MenuInput::Kind::kPress
                                           : commands::MenuInput::Kind::kRelease;
        to_picture(in.x, in.y, m.x, m.y);
        break;
      case Kind::kClose:
        m.kind = commands::MenuInput::Kind::kCancel;
        break;
    }
    tracker.feed(m);
    redraw = true;
  }
  return tracker.chosen();
}

void desktop_end_of_frame(const DesktopFrame& f) {
  commands::PopupRequest& p = f.desk.popup;
  if (p.set == 0) return;
  const commands::MenuSet& set = f.desk.menu_sets[static_cast<std::size_t>(p.set)];
  std::uint32_t id = 0;
  f.windows.run_on_main_thread([&] {
    if (f.desk.track_popup) id = f.desk.track_popup(set, p.x, p.y);
    if (display::ScreenModes* modes = f.windows.modes()) {
      modes->request_repaint(0);  // the picture without the menu
      modes->video().post_menu_command(static_cast<int>(id));
    }
  });
  p.set = 0;
}

}  // namespace mireta
