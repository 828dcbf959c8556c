/*
 * Runs the desktop's per-frame work around script passes and composition, sharing state through
 * the services, devices and window presenter bundled in a DesktopFrame. After input it copies a
 * menu command posted by the main thread into the script settings, starts layer drags and updates
 * cursor auto-hide. Before composition it updates window 0's menu strip and points sub-windows at
 * the trees' roots. At the frame's end it tracks a requested pop-up. Platform video work and the
 * modal menu loop are handed to the main thread through run_on_main_thread.
 */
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

namespace {

constexpr int kLeftButton = 1;  // input table entry

// A left press on a window's drag layer over a pixel that is not black
// moves that window with the mouse until the button is released.
void start_layer_drag(const DesktopFrame& f) {
  // Acts only when the left button's held-frame count is exactly 1, so one press starts at most
  // one drag instead of one per held frame.
  if (f.devices.table().held_frames(kLeftButton) != 1) return;
  // Only the first window with the mouse inside gets the press test; on window 0 the rows of a
  // shown menu strip are left to the strip.
  for (int i = 0; i < display::kWindowCount; ++i) {
    const input::MousePosition mouse = f.devices.mouse(i);
    if (mouse.outside != 0) continue;
    if (i == 0 && f.desk.strip.shown && mouse.y < f.desk.strip.layout.height) continue;
    commands::test_drag_press(f.in, f.desk, i, mouse.x, mouse.y);
    break;
  }
  // drag_request holds a window number plus one, 0 meaning none, so no request gives -1; clearing
  // it here makes each request act once.
  const int window = f.desk.drag_request - 1;
  f.desk.drag_request = 0;
  if (window < 0) return;
  f.windows.run_on_main_thread([&f, window] {
    if (display::ScreenModes* modes = f.windows.modes()) modes->video().drag_window(window);
  });
}

}  // namespace

void desktop_after_input(const DesktopFrame& f, std::uint32_t now) {
  vm::EngineSettings& st = f.in.settings();
  if (display::ScreenModes* modes = f.windows.modes()) {
    display::WindowScriptEvents& events = modes->script_events();
    // exchange(false) reads and clears the new-command flag in one step, so a posted command
    // reaches the settings once rather than every frame.
    if (events.menu_command_new.exchange(false)) st.menu_command_id = events.menu_command.load();
  }
  start_layer_drag(f);
  input::AutoHideInputs inputs;
  inputs.now = now;
  inputs.frame_time = now;
  inputs.mouse_far_outside = f.devices.mouse(0).far_outside != 0;
  inputs.menu_bar_shown = f.desk.strip.shown;
  const input::CursorChange change = input::update_cursor_auto_hide(
      f.desk.cursor, {st.cursor_visible, st.cursor_pending}, f.devices.table(), inputs);
  // kNone leaves the platform cursor alone; a show or hide is applied on the main thread, where
  // the video is driven.
  if (change == input::CursorChange::kNone) return;
  const bool visible = change == input::CursorChange::kShow;
  f.windows.run_on_main_thread([&f, visible] {
    if (display::ScreenModes* modes = f.windows.modes()) modes->video().set_cursor_visible(visible);
  });
}

void desktop_before_compose(const DesktopFrame& f) {
  update_menu_strip(f);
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

std::uint32_t track_popup_menu(const commands::MenuSet& set, int first, std::int32_t x,
                               std::int32_t y, platform::Video& video,
                               display::WindowComposer& composer, commands::DesktopServices& desk) {
  commands::MenuLook fallback(nullptr);
  commands::MenuLook& look = desk.look ? *desk.look : fallback;
  const image::PixelImage* picture = composer.picture(0);
  // Without a picture in window 0 the menu is laid out in a 640 by 480 area and nothing is drawn.
  const int w = picture != nullptr ? picture->width : 640;
  const int h = picture != nullptr ? picture->height : 480;
  look.metrics(h);
  ui::Font* font = look.font();
  commands::MenuTracker tracker(set, first, x, y, w, h, look.metrics(h));
  const display::Point offset = composer.last_offset();
  const display::Size output = composer.last_output();
  // Maps a window point to picture pixels: the offset is removed, then scaled by picture over
  // output size in 64 bits. Offset (80, 0), output 1280x960 and a 640x480 picture turn (720, 480)
  // into (320, 240); a zero output size only removes the offset.
  auto to_picture = [&](int cx, int cy, std::int32_t& px, std::int32_t& py) {
    px = cx - offset.x;
    py = cy - offset.y;
    if (output.w > 0 && output.h > 0) {
      px = static_cast<std::int32_t>(std::int64_t{px} * w / output.w);
      py = static_cast<std::int32_t>(std::int64_t{py} * h / output.h);
    }
  };
  // Drawing happens on the first pass and after each input fed to the tracker; a timed-out wait or
  // an unmapped key loops without redrawing.
  bool redraw = true;
  while (!tracker.done()) {
    if (redraw && font && picture != nullptr && output.w > 0) {
      ui::Canvas canvas(w, h);
      // The copy is capped at the smaller buffer, so a picture whose pixel count differs from w by
      // h cannot overrun the canvas.
      std::copy_n(picture->pixels.begin(), std::min(canvas.pixels().size(), picture->pixels.size()),
                  canvas.pixels().begin());
      // A menu opened from the bar keeps the bar in view.
      if (desk.strip.shown)
        commands::draw_menu_strip(canvas, font, desk.menu_sets[0].menus[0], desk.strip.layout,
                                  desk.strip.hot);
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
  // A set of -1, or any index past the menu sets, means no pop-up is pending.
  if (p.set < 0 || static_cast<std::size_t>(p.set) >= f.desk.menu_sets.size()) return;
  const commands::MenuSet& set = f.desk.menu_sets[static_cast<std::size_t>(p.set)];
  std::uint32_t id = 0;
  f.windows.run_on_main_thread([&] {
    // id stays 0 when no tracker is installed, so 0 is posted as for a dismissal.
    if (f.desk.track_popup) id = f.desk.track_popup(set, p.first, p.x, p.y);
    if (display::ScreenModes* modes = f.windows.modes()) {
      modes->request_repaint(0);  // the picture without the menu
      modes->video().post_menu_command(static_cast<int>(id));
    }
  });
  // Clearing the set keeps the same request from being tracked again next frame.
  p.set = -1;
}

void update_menu_strip(const DesktopFrame& f) {
  commands::DesktopServices& d = f.desk;
  commands::MenuStripState& st = d.strip;
  display::WindowComposer* composer = f.windows.composer();
  image::ObjectNode* root = composer != nullptr ? composer->screen(0).root : nullptr;
  image::Layer* layer = root != nullptr ? root->layer : nullptr;
  // The bar is always the first menu of set 0; it is used only when bar_window is 0, it has
  // entries, window 0's layer is non-empty and a look exists.
  const commands::Menu& bar = d.menu_sets[0].menus[0];
  const bool has_bar = d.bar_window == 0 && !bar.entries.empty() && layer != nullptr &&
                       layer->width() > 0 && layer->height() > 0 && d.look != nullptr;
  // The layout is redone on every call from the layer's current size, so a resized window gets a
  // matching strip.
  if (has_bar)
    st.layout = commands::lay_out_menu_strip(bar, layer->width(), d.look->metrics(layer->height()));
  const input::MousePosition mouse = f.devices.mouse(0);
  const bool inside = has_bar && mouse.outside == 0 && mouse.y >= 0 && mouse.y < st.layout.height;
  if (!inside) {
    // When a shown strip goes away the whole tree is refreshed, so the rows it covered are drawn
    // again.
    if (st.shown && root != nullptr) commands::refresh_whole(*root);
    st.shown = false;
    st.hot = -1;
    return;
  }
  const int hot = commands::menu_strip_item_at(st.layout, mouse.x, mouse.y);
  // A presentation is flagged only when the strip appears or the hot item changes, not on each
  // frame the mouse rests.
  if (!st.shown || hot != st.hot) layer->needs_present = 1;
  st.shown = true;
  st.hot = hot;
  // A press counts only on its first held frame and over an item; greyed entries and separators
  // ignore it.
  if (hot < 0 || f.devices.table().held_frames(kLeftButton) != 1) return;
  const commands::MenuEntry& e = bar.entries[static_cast<std::size_t>(hot)];
  if (e.grey || e.separator) return;
  if (e.submenu >= 0) {
    const commands::MenuBox& box = st.layout.items[static_cast<std::size_t>(hot)];
    // The request opens the submenu at the item's bottom-left corner; desktop_end_of_frame tracks
    // it.
    d.popup = commands::PopupRequest{0, e.submenu, box.x, box.y + box.h};
    return;
  }
  // An entry without a menu is a command of its own.
  const int id = static_cast<int>(e.id);
  f.windows.run_on_main_thread([&f, id] {
    if (display::ScreenModes* modes = f.windows.modes()) modes->video().post_menu_command(id);
  });
}

bool paint_menu_strip(commands::DesktopServices& d, const display::WindowComposer& composer,
                      platform::PresentFrame& frame) {
  commands::MenuStripState& st = d.strip;
  const image::PixelImage* picture = composer.picture(0);
  if (!st.shown || picture == nullptr || picture->width <= 0 || picture->height <= 0 ||
      d.look == nullptr)
    return false;
  const int w = picture->width, h = picture->height;
  // The strip canvas is kept between frames and rebuilt only when window 0's picture changes size.
  if (!st.picture || st.picture->width() != w || st.picture->height() != h)
    st.picture = std::make_unique<ui::Canvas>(w, h);
  ui::Canvas& canvas = *st.picture;
  std::copy_n(picture->pixels.begin(), std::min(canvas.pixels().size(), picture->pixels.size()),
              canvas.pixels().begin());
  d.look->metrics(h);
  commands::draw_menu_strip(canvas, d.look->font(), d.menu_sets[0].menus[0], st.layout, st.hot);
  // frame points into the kept canvas, so its pixels stay valid until the next call; its
  // destination fields keep whatever the caller set.
  frame.pixels = canvas.pixels().data();
  frame.width = w;
  frame.height = h;
  return true;
}

}  // namespace mireta
