// The desktop's share of each frame: the scripts' cursor requests and its
// auto-hide, the chosen menu commands reaching scripts, the sub-windows'
// layer sets, and a pending pop-up menu tracked on the main thread.
#pragma once

#include <cstdint>

namespace mireta {

namespace commands {
struct DesktopServices;
struct MenuSet;
class MenuLook;
}  // namespace commands
namespace platform {
class Video;
struct PresentFrame;
}  // namespace platform
namespace text {
class FontList;
}
namespace display {
class ScreenModes;
class WindowComposer;
}  // namespace display
namespace image {
class ObjectTrees;
}
namespace input {
class InputDevices;
}
namespace vm {
class Interpreter;
}
class WindowPresenter;

struct DesktopFrame {
  commands::DesktopServices& desk;
  vm::Interpreter& in;
  image::ObjectTrees& trees;
  input::InputDevices& devices;
  WindowPresenter& windows;
};

// After the input update: the menu command of the last pass, the cursor's
// auto-hide and its pending show or hide.
void desktop_after_input(const DesktopFrame& f, std::uint32_t now);
// Before composition: windows 1-3 show the layer sets scripts gave them.
void desktop_before_compose(const DesktopFrame& f);
// Main thread: tracks a pop-up of the set's menu `first` opening at (x, y)
// in the picture of window 0, drawn over that picture with the engine's own
// face, until the player chooses (its id) or dismisses it (0).
std::uint32_t track_popup_menu(const commands::MenuSet& set, int first, std::int32_t x,
                               std::int32_t y, platform::Video& video,
                               display::WindowComposer& composer, commands::DesktopServices& desk);

// Window 0's menu bar: the strip shows while the mouse is in its rows (a
// whole redraw once it leaves); a press on an entry opens its menu below
// it, or chooses it when it has none.
void update_menu_strip(const DesktopFrame& f);
// Window 0's frame with the strip drawn over the top of its picture; false
// (the frame unchanged) while the strip is hidden.
bool paint_menu_strip(commands::DesktopServices& desk, const display::WindowComposer& composer,
                      platform::PresentFrame& frame);

// The end of the frame: a pending pop-up is tracked and its choice queued.
void desktop_end_of_frame(const DesktopFrame& f);

}  // namespace mireta
