/*
 * Turns SDL events into the window code's WindowEvent reports and dropped-path lists for up to
 * kCount windows held in fixed slots. handle sends each event down one path. Window events are
 * matched to a slot by SDL window id, the Alt+Enter chord goes to slot 0, and drop events collect
 * paths until the drop completes. The bool result tells the caller whether the event is used up
 * here. Without handlers, events are still sorted and consumed, but nothing is reported.
 */
#include "platform/sdl_windows.h"

#include <sys/stat.h>

namespace mireta::platform {
namespace {

// A path that stat cannot read counts as not a directory.
bool names_directory(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Key repeats are ignored, so holding the chord toggles once; Enter or keypad Enter works with
// either Alt key.
bool is_full_screen_chord(const SDL_KeyboardEvent& key) {
  return key.repeat == 0 && (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) &&
         (key.keysym.mod & KMOD_ALT) != 0;
}

}  // namespace

bool SdlWindows::open(int index, const WindowSpec& spec) {
  if (index < 0 || index >= kCount) return false;
  auto& slot = windows_[static_cast<std::size_t>(index)];
  // The old window in the slot is destroyed before the new one is built. A window that fails ok()
  // leaves the slot empty, and open returns false.
  slot.reset();
  slot = std::make_unique<SdlWindow>(spec);
  if (!slot->ok()) slot.reset();
  return slot != nullptr;
}

void SdlWindows::close(int index) {
  if (index >= 0 && index < kCount) windows_[static_cast<std::size_t>(index)].reset();
}

void SdlWindows::close_all() {
  for (auto& w : windows_) w.reset();
}

SdlWindow* SdlWindows::at(int index) const {
  if (index < 0 || index >= kCount) return nullptr;
  return windows_[static_cast<std::size_t>(index)].get();
}

int SdlWindows::index_of(std::uint32_t window_id) const {
  for (int i = 0; i < kCount; ++i) {
    const SdlWindow* w = at(i);
    if (w != nullptr && w->id() == window_id) return i;
  }
  return -1;
}

void SdlWindows::report(WindowEvent::Kind kind, int index, bool gained) {
  if (!events_) return;
  WindowEvent e;
  e.kind = kind;
  e.window = index;
  e.gained = gained;
  // Only resize events carry a size, read back from the window in pixels; other kinds leave w and
  // h at 0.
  if (kind == WindowEvent::Kind::kResized && at(index) != nullptr) at(index)->view_size(e.w, e.h);
  events_(e);
}

bool SdlWindows::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      return handle_window_event(event.window);
    case SDL_KEYDOWN:
      // The chord is consumed only while window 0 is open, and it is reported for window 0
      // whichever window had focus.
      if (at(0) == nullptr || !is_full_screen_chord(event.key)) return false;
      report(WindowEvent::Kind::kToggleFullScreen, 0);
      return true;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      return handle_drop(event.drop);
    default:
      return false;
  }
}

// Focus and minimise also reach the input table, so they are not taken.
bool SdlWindows::handle_window_event(const SDL_WindowEvent& e) {
  using Kind = WindowEvent::Kind;
  const int index = index_of(e.windowID);
  if (index < 0) return false;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      report(Kind::kClose, index);
      return true;
    case SDL_WINDOWEVENT_MINIMIZED:
      report(Kind::kMinimised, index);
      return false;
    case SDL_WINDOWEVENT_MAXIMIZED:
      report(Kind::kMaximised, index);
      return true;
    case SDL_WINDOWEVENT_RESTORED:
      report(Kind::kRestored, index);
      return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      report(Kind::kResized, index);
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
      report(Kind::kExposed, index);
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      report(Kind::kFocus, index, e.event == SDL_WINDOWEVENT_FOCUS_GAINED);
      return false;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      report(Kind::kMoved, index);
      return true;
    default:
      return false;
  }
}

// One drop is everything between its begin and complete events; a new
// drop replaces the list the engine holds.
bool SdlWindows::handle_drop(const SDL_DropEvent& e) {
  switch (e.type) {
    case SDL_DROPBEGIN:
      dropping_.clear();
      break;
    case SDL_DROPFILE:
      // Each path is checked for being a directory as it arrives, in the order SDL delivers them.
      if (e.file != nullptr) dropping_.push_back({e.file, names_directory(e.file)});
      break;
    case SDL_DROPCOMPLETE:
      // The list is moved to the handler and then cleared, so the next drop starts empty. A drop
      // with no files still reports an empty list, and text drops add nothing.
      if (drops_) drops_(std::move(dropping_));
      dropping_.clear();
      break;
    default:
      break;
  }
  // The string SDL hands over is freed for every drop event type, used or not; drop events are
  // always consumed.
  if (e.file != nullptr) SDL_free(e.file);
  return true;
}

int SdlWindows::to_pixels_x(std::uint32_t window_id, int x) const {
  // An unknown id gives index -1, at returns nullptr, and the coordinate is passed through
  // unchanged.
  const SdlWindow* w = at(index_of(window_id));
  return w != nullptr ? w->to_pixels(x, true) : x;
}

int SdlWindows::to_pixels_y(std::uint32_t window_id, int y) const {
  const SdlWindow* w = at(index_of(window_id));
  return w != nullptr ? w->to_pixels(y, false) : y;
}

std::optional<bool> SdlWindows::ask_yes_no(const std::string& caption,
                                           const std::string& text) const {
  constexpr int kYes = 1;
  constexpr int kNo = 0;
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYes, "はい"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNo, "いいえ"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  // The box is parented to window 0 when it is open, else it has no parent.
  data.window = at(0) != nullptr ? at(0)->handle() : nullptr;
  data.title = caption.c_str();  // both are data, never formats
  data.message = text.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return std::nullopt;
  // Any result other than the yes button, including closing the box, counts as no.
  return pressed == kYes;
}

}  // namespace mireta::platform
