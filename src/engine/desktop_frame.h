// The desktop's share of each frame: the scripts' cursor requests and its
// auto-hide, the chosen menu commands reaching scripts, the sub-windows'
// layer sets, and a pending pop-up menu tracked on the main thread.
#pragma once

#include <cstdint>

namespace mireta {

namespace commands {
struct DesktopServices;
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
// The end of the frame: a pending pop-up is tracked and its choice queued.
void desktop_end_of_frame(const DesktopFrame& f);

}  // namespace mireta
