// Where the engine's own dialogs are drawn and what the player does to them:
// a picture placed over the dimmed game picture of the main window, or in a
// small window of its own when there is no main window yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mireta::platform {

// Keys a dialog understands; the rest arrive as kOther (with their letter,
// for mnemonics).
enum class DialogKey {
  kNone,
  kTab,
  kEnter,
  kEscape,
  kSpace,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kBackspace,
  kDelete,
  kOther,
};

// Game-controller buttons, named by their place on an Xbox-style pad.
enum class PadButton {
  kA,
  kB,
  kStart,
  kBack,
  kUp,
  kDown,
  kLeft,
  kRight,
  kLeftShoulder,
  kRightShoulder
};

struct DialogInput {
  enum class Kind {
    kKey,          // key pressed (repeats arrive again)
    kText,         // text typed, committed (UTF-8)
    kComposition,  // the input method's text being composed (UTF-8; empty ends it)
    kMouseDown,    // left button
    kMouseUp,
    kMotion,
    kWheel,  // `wheel` notches, + away from the user
    kPad,
    kClose,  // the window's close button or the session ends
  };
  Kind kind = Kind::kKey;
  DialogKey key = DialogKey::kNone;
  char32_t letter = 0;  // kKey: the character the key carries ('a'-'z' as 'A'-'Z'), else 0
  bool shift = false, ctrl = false, alt = false;
  std::string text;
  int x = 0, y = 0;  // mouse: pixels of the surface's area
  int wheel = 0;
  PadButton pad = PadButton::kA;
};

// The drawing area: pixels, and how large the game picture is drawn on it
// (1 at the game's own size).
struct DialogArea {
  int width = 0, height = 0;
  double scale = 1.0;
};

// One finished dialog picture: B, G, R, A rows without padding, straight
// alpha, placed at (x, y) of the area.
struct DialogPicture {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int x = 0, y = 0;
};

class DialogSurface {
 public:
  virtual ~DialogSurface() = default;
  virtual DialogArea area() = 0;
  // Shows the picture over the dimmed game picture (or alone).
  virtual void show(const DialogPicture& picture) = 0;
  // Waits up to `timeout_ms` for input and appends what came; false when
  // the program must end at once (the event queue is gone).
  virtual bool wait_input(std::vector<DialogInput>& out, int timeout_ms) = 0;
  // Text input on (with the caret's rectangle, for the input method's
  // window) or off.
  virtual void set_text_input(bool on, int x, int y, int w, int h) = 0;
};

}  // namespace mireta::platform
