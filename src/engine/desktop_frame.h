// The desktop's share of each frame: the scripts' cursor requests and its
// auto-hide, the chosen menu commands reaching scripts, the sub-windows'
// layer sets, and a pending pop-up menu tracked on the main thread.
#pragma once

#include <cstdint>

namespace mireta {

namespace commands {
struct DesktopServices;
struct MenuSet;
}  // namespace commands
namespace platform {
class Video;
}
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
// Main thread: tracks a pop-up of the set's menu 1 opening at (x, y) in
// the picture of window 0, drawn over that picture with the engine's own
// face, until the player chooses (its id) or dismisses it (0).
std::uint32_t track_popup_menu(const commands::MenuSet& set, std::int32_t x, std::int32_t y,
                               platform::Video& video, display::WindowComposer& composer,
                               const text::FontList* fonts);

// The end of the frame: a pending pop-up is tracked and its choice queued.
void desktop_end_of_frame(const DesktopFrame& f);

}  // namespace mireta
