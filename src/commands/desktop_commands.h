// The window, menu, cursor and tray commands, and the desktop state they
// keep for the engine's frame: the windows' script-side values, the drag
// layer's press test, the cursor's auto-hide, the built menus and the tray.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/menu_model.h"
#include "commands/menu_renderer.h"
#include "commands/menu_tracker.h"
#include "input/cursor_state.h"

namespace mireta::vm {
class Interpreter;
enum class Step : std::uint8_t;
}  // namespace mireta::vm
namespace mireta::image {
struct ObjectNode;
}
namespace mireta::display {
class ScreenModes;
class WindowComposer;
}  // namespace mireta::display

namespace mireta::commands {

inline constexpr std::size_t kTrayTipLimit = 63;  // bytes
inline constexpr int kTrayIconSide = 16;

// What the window code keeps for scripts beyond the window's record.
struct WindowScriptState {
  std::int32_t window_alpha = 256;
  std::int32_t window_x = 0, window_y = 0;
};

// The notification-area icon. No desktop tray is driven: the state is kept
// so that scripts read back what they set and the pop-up path still works.
struct TrayState {
  bool shown = false;
  std::string tip;                 // CP932, at most 63 bytes
  std::vector<std::uint8_t> icon;  // 16 x 16 B,G,R,A; empty: the program's icon
  int updates = 0;                 // shows and updates since start
};

// Where a chosen pop-up opens and which set it shows (0 a menu of the
// bar, 1 script, 2 tray), and the menu of the set it opens with.
struct PopupRequest {
  int set = -1;  // -1: none
  int first = 1;
  std::int32_t x = 0, y = 0;
};

// Window 0's menu bar as a strip over the top rows of its picture, shown
// while the mouse is in those rows.
struct MenuStripState {
  bool shown = false;
  int hot = -1;  // the entry under the mouse
  MenuStrip layout;
  std::unique_ptr<ui::Canvas> picture;  // the picture with the strip drawn over it
};

struct DesktopServices {
  // Runs `work` on the main thread with the window code; nothing runs
  // without windows.
  std::function<void(const std::function<void(display::ScreenModes&)>&)> on_main;
  display::WindowComposer* composer = nullptr;
  // The cursor's position in the main window's client area, when known.
  std::function<bool(std::int32_t& x, std::int32_t& y)> cursor_in_client;
  // The mouse in window 0's picture (game pixels), where pop-ups open.
  std::function<void(std::int32_t& x, std::int32_t& y)> mouse_in_picture;
  // The offset of the picture in the main window's client area.
  std::function<void(std::int32_t& x, std::int32_t& y)> output_offset;
  // A message box without an owner and with the default caption.
  std::function<void(const std::string& text_cp932)> box;

  std::array<WindowScriptState, 4> windows{};
  input::CursorState cursor;
  MenuItems menu_items;
  std::array<MenuSet, 3> menu_sets{};  // 0 bar, 1 script pop-up, 2 tray
  int bar_window = -1;                 // the window showing set 0, or -1
  PopupRequest popup;
  TrayState tray;
  std::uint8_t drag_request = 0;  // window index + 1 of a press on the drag layer
  MenuStripState strip;
  // The menus' face and sizes (the game's fonts); fallback widths without it.
  std::unique_ptr<MenuLook> look;
  // Tracks a pop-up of the set, its menu `first` opening at (x, y), until
  // the player chooses (the command id) or dismisses it (0); runs on the
  // main thread. Without it a pop-up is dismissed at once.
  std::function<std::uint32_t(const MenuSet& set, int first, std::int32_t x, std::int32_t y)>
      track_popup;
};

vm::Step cmd_window_set(vm::Interpreter& in);
vm::Step cmd_window_hide(vm::Interpreter& in);
vm::Step cmd_window_get(vm::Interpreter& in);
vm::Step cmd_menu_item_set(vm::Interpreter& in);
vm::Step cmd_popup_menu(vm::Interpreter& in);
vm::Step cmd_menu_item_delete(vm::Interpreter& in);
vm::Step cmd_menu_item_get(vm::Interpreter& in);
vm::Step cmd_cursor_set(vm::Interpreter& in);
vm::Step cmd_tray_icon_set(vm::Interpreter& in);

// Marks the whole layer set for recomposition and presentation.
void refresh_whole(image::ObjectNode& node);

// Attaches the services and puts the nine handlers into the command table.
void install_desktop_commands(vm::Interpreter& in, DesktopServices& services);

// A left press in window `window` at (mouse_x, mouse_y), game coordinates:
// sets `drag_request` when it lies on a non-black pixel of the drag layer.
void test_drag_press(vm::Interpreter& in, DesktopServices& services, int window,
                     std::int32_t mouse_x, std::int32_t mouse_y);

// The tray's notification: a left press brings the main window forward, a
// double click or a right release also asks for the tray's pop-up menu.
enum class TrayNotice { kLeftDown, kLeftDoubleClick, kRightUp, kOther };
void tray_notification(DesktopServices& services, TrayNotice notice);

}  // namespace mireta::commands
