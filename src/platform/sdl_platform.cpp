// The SDL2 desktop platform. Every call here belongs on the main thread.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "platform/platform.h"
#include "platform/sdl_dialog_surface.h"
#include "platform/sdl_joysticks.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_windows.h"

namespace mireta::platform {
namespace {

// Button ids handed to SDL_ShowMessageBox and compared with the pressed id; any other id,
// including the initial -1, counts as Exit.
constexpr int kEditButton = 1;
constexpr int kExitButton = 2;

// SDL's own boxes draw with the X server's core fonts, which seldom hold
// Japanese: they are the last resort (no font of ours loads), so their
// buttons are ASCII.
class SdlMessageSink final : public MessageSink {
 public:
  // System boxes are plain information boxes, question boxes get their button sets, and every
  // other kind becomes the Edit/Exit error dialog. Whenever SDL cannot show a box, the stderr sink
  // answers instead.
  DialogAnswer show(const DialogRequest& request) override {
    if (request.kind == DialogKind::kSystemBox) {
      if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, request.caption.c_str(),
                                   request.text.c_str(), nullptr) != 0) {
        return fallback_.show(request);
      }
      return DialogAnswer::kOk;
    }
    if (request.kind == DialogKind::kQuestionBox) return show_question_box(request);
    return show_error_dialog(request);
  }

 private:
  DialogAnswer show_question_box(const DialogRequest& request) {
    struct Choice {
      const char* label;
      DialogAnswer answer;
    };
    static constexpr Choice kOk[] = {{"OK", DialogAnswer::kOk}};
    static constexpr Choice kOkCancel[] = {{"OK", DialogAnswer::kOk},
                                           {"Cancel", DialogAnswer::kCancel}};
    static constexpr Choice kYesNo[] = {{"Yes", DialogAnswer::kYes}, {"No", DialogAnswer::kNo}};
    static constexpr Choice kYesNoCancel[] = {
        {"Yes", DialogAnswer::kYes}, {"No", DialogAnswer::kNo}, {"Cancel", DialogAnswer::kCancel}};
    // Starts as OK alone, so a buttons value the switch does not list still gives one OK button.
    std::span<const Choice> choices = kOk;
    switch (request.buttons) {
      case BoxButtons::kOk:
        choices = kOk;
        break;
      case BoxButtons::kOkCancel:
        choices = kOkCancel;
        break;
      case BoxButtons::kYesNo:
        choices = kYesNo;
        break;
      case BoxButtons::kYesNoCancel:
        choices = kYesNoCancel;
        break;
    }
    std::array<SDL_MessageBoxButtonData, 3> buttons{};
    // An out-of-range default falls back to the first button.
    const std::size_t default_index =
        request.default_button < choices.size() ? request.default_button : 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      std::uint32_t flags =
          i == default_index ? std::uint32_t{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT} : 0u;
      // With more than one button, the last one answers Escape. For Yes/No/Cancel with default 0,
      // Return picks Yes and Escape picks Cancel. A lone OK gets only the Return flag.
      if (i + 1 == choices.size() && choices.size() > 1)
        flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      // Each button id equals its index, so the pressed id indexes choices directly.
      buttons[i] = {flags, static_cast<int>(i), choices[i].label};
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    if (request.icon == BoxIcon::kWarning) data.flags |= SDL_MESSAGEBOX_WARNING;
    if (request.icon == BoxIcon::kError) data.flags |= SDL_MESSAGEBOX_ERROR;
    if (request.icon == BoxIcon::kInformation) data.flags |= SDL_MESSAGEBOX_INFORMATION;
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = static_cast<int>(choices.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return fallback_.show(request);
    // Any id outside the choices, such as the initial -1, is read as kExit.
    if (pressed < 0 || static_cast<std::size_t>(pressed) >= choices.size())
      return DialogAnswer::kExit;
    return choices[static_cast<std::size_t>(pressed)].answer;
  }

  DialogAnswer show_error_dialog(const DialogRequest& request) {
    // "Edit" is offered only when asked for and is then the Return default;
    // Escape always means "Exit".
    const std::uint32_t exit_flags =
        SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT |
        (request.edit_button ? 0u : std::uint32_t{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT});
    std::array<SDL_MessageBoxButtonData, 2> buttons{};
    int count = 0;
    if (request.edit_button) {
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kEditButton, "Edit"};
    }
    // Exit always comes last and always answers Escape.
    buttons[count++] = {exit_flags, kExitButton, "Exit"};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;  // the window code will pass the main window here
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = count;
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return fallback_.show(request);
    // Any answer other than the Edit id, a closed box included, is Exit.
    return pressed == kEditButton ? DialogAnswer::kEdit : DialogAnswer::kExit;
  }

  StderrMessageSink fallback_;  // no display: the headless line
};

class SdlVideo final : public Video {
 public:
  // SDL_RegisterEvents returns (Uint32)-1 when no user event types are left, which equals
  // kNoEvent; every use of these two types checks for it.
  SdlVideo()
      : close_event_(SDL_RegisterEvents(1)),
        menu_event_(SDL_RegisterEvents(1)),
        joysticks_(make_sdl_joysticks()) {}

  std::string driver_name() override {
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "unknown";
  }
  DesktopMode desktop_mode() override {
    SDL_DisplayMode m{};
    DesktopMode mode;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return mode;
    mode.width = m.w;
    mode.height = m.h;
    // Four-byte formats report 32 even when SDL counts only 24 bits in use.
    mode.bits_per_pixel =
        SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(m.format));
    // Rates under 60, including an unknown rate of 0, are reported as -1.
    mode.refresh_rate = m.refresh_rate < 60 ? -1 : m.refresh_rate;
    return mode;
  }

  // SDL does not return events pushed during a polling pass until the next
  // pass, so a pass that pushed the quit event is followed by another one.
  bool pump_events() override {
    bool pushed = true;
    while (pushed) {
      pushed = false;
      SDL_Event event;
      while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
          on_quit_event();
        } else if (handle_window_event(event)) {
          // An event the window code took needs no further handling in this pass.
          continue;
        } else if (close_event_ != kNoEvent && event.type == close_event_) {
          // True only when handle_close pushed a quit event, which forces one more pass so that
          // the quit is seen before returning.
          pushed = handle_close(event.user.code) || pushed;
        } else if (menu_event_ != kNoEvent && event.type == menu_event_) {
          if (menu_commands_) menu_commands_(event.user.code);
        }
      }
    }
    // Becomes false only through on_quit_event, that is, once a quit event is handled.
    return running_;
  }

  // Deferred through the queue: pump_events hands the code to handle_close, where only window 0
  // ends the program.
  void post_close_request(int window) override {
    if (close_event_ == kNoEvent) return;
    SDL_Event event{};
    event.type = close_event_;
    event.user.code = window;
    SDL_PushEvent(&event);
  }

  void raise_main_window() override {
    if (windows_.at(0) != nullptr) SDL_RaiseWindow(windows_.at(0)->handle());
  }

  void close_windows() { windows_.close_all(); }
  void set_input_handler(InputHandler handler) override { input_ = std::move(handler); }

  bool open_window(int index, const WindowSpec& spec) override {
    return windows_.open(index, spec);
  }
  void close_window(int index) override { windows_.close(index); }
  bool view_size(int index, int& w, int& h) override {
    return windows_.at(index) != nullptr && windows_.at(index)->view_size(w, h);
  }
  void present(int index, const PresentFrame& frame) override {
    if (SdlWindow* w = windows_.at(index)) w->present(frame);
  }
  bool full_screen(int index) override {
    return windows_.at(index) != nullptr && windows_.at(index)->full_screen();
  }
  void set_window_event_handler(WindowEventHandler handler) override {
    windows_.set_event_handler(std::move(handler));
    // From here on, closing the main window and outside quit requests are answered by the window
    // code.
    window_events_ = true;
  }
  void set_drop_handler(DropHandler handler) override {
    windows_.set_drop_handler(std::move(handler));
  }
  void resize_client(int index, int w, int h) override {
    if (SdlWindow* win = windows_.at(index)) win->resize_client(w, h);
  }
  void set_client_limits(int index, int min_w, int min_h, int max_w, int max_h) override {
    if (SdlWindow* win = windows_.at(index)) win->set_client_limits(min_w, min_h, max_w, max_h);
  }
  void restore_window(int index) override {
    if (SdlWindow* win = windows_.at(index)) win->restore();
  }
  void set_resizable(int index, bool on) override {
    if (SdlWindow* win = windows_.at(index)) win->set_resizable(on);
  }
  std::optional<DisplayInfo> display_info(int index) override {
    // With no such window, display 0 is described.
    return windows_.at(index) != nullptr ? windows_.at(index)->display_info() : sdl_display_info(0);
  }
  bool set_full_screen(int index, const FullScreenRequest& request) override {
    return windows_.at(index) != nullptr && windows_.at(index)->set_full_screen(request);
  }
  void warp_mouse(int x, int y) override { SDL_WarpMouseGlobal(x, y); }
  void set_screen_saver_allowed(bool allowed) override {
    if (allowed)
      SDL_EnableScreenSaver();
    else
      SDL_DisableScreenSaver();
  }
  std::optional<bool> ask_yes_no(const std::string& caption, const std::string& text) override {
    if (question_handler_) return question_handler_(caption, text);
    return windows_.ask_yes_no(caption, text);
  }
  void set_question_handler(QuestionHandler handler) override {
    question_handler_ = std::move(handler);
  }
  std::unique_ptr<DialogSurface> open_dialog_surface(const std::string& caption) override {
    auto surface = std::make_unique<SdlDialogSurface>(
        windows_.at(0), caption, [this](const SDL_Event& e) { windows_.handle(e); });
    if (!surface->ok()) return nullptr;
    return surface;
  }

  void set_cursor_visible(bool visible) override {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }
  bool cursor_on_desktop(int& x, int& y) override {
    // Always true; the position is on the desktop, not in any window.
    SDL_GetGlobalMouseState(&x, &y);
    return true;
  }
  Joysticks* joysticks() override { return joysticks_.get(); }

  void set_title(int index, const std::string& title) override {
    if (SDL_Window* w = handle(index)) SDL_SetWindowTitle(w, title.c_str());
  }
  void show_window(int index, bool shown) override {
    if (SDL_Window* w = handle(index)) shown ? SDL_ShowWindow(w) : SDL_HideWindow(w);
  }
  void minimise_window(int index) override {
    if (SDL_Window* w = handle(index)) SDL_MinimizeWindow(w);
  }
  void maximise_window(int index) override {
    if (SDL_Window* w = handle(index)) SDL_MaximizeWindow(w);
  }
  bool window_minimised(int index) override {
    SDL_Window* w = handle(index);
    return w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
  }
  // SDL places the client area; the frame's corner lies its border above
  // and to the left (0 where the desktop does not say).
  bool window_position(int index, int& x, int& y) override {
    SDL_Window* w = handle(index);
    if (w == nullptr) return false;
    SDL_GetWindowPosition(w, &x, &y);
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) == 0) {
      x -= left;
      y -= top;
    }
    return true;
  }
  void move_window(int index, int x, int y) override {
    SDL_Window* w = handle(index);
    if (w == nullptr) return;
    int top = 0, left = 0;
    // Without border sizes, the client area is placed at the given point.
    if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    SDL_SetWindowPosition(w, x + left, y + top);
  }
  // The window follows the mouse by the distance it moved on the desktop;
  // SDL's hit-test dragging would swallow the press the scripts see.
  void drag_window(int index) override {
    SDL_Window* w = handle(index);
    if (w == nullptr) return;
    int mx = 0, my = 0, wx = 0, wy = 0;
    if ((SDL_GetGlobalMouseState(&mx, &my) & SDL_BUTTON_LMASK) == 0) return;
    SDL_GetWindowPosition(w, &wx, &wy);
    constexpr Uint32 kStepMs = 10;
    for (;;) {
      SDL_PumpEvents();
      int x = 0, y = 0;
      if ((SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) == 0) break;
      if (x != mx || y != my) SDL_SetWindowPosition(w, wx + x - mx, wy + y - my);
      SDL_Delay(kStepMs);
    }
  }
  // SDL can only raise a window: "bottom" is left to the desktop, "behind
  // the main window" raises this window and then the main window.
  void set_stacking(int index, Stacking stacking) override {
    SDL_Window* w = handle(index);
    if (w == nullptr) return;
    switch (stacking) {
      case Stacking::kTopmost:
        SDL_SetWindowAlwaysOnTop(w, SDL_TRUE);
        break;
      case Stacking::kNotTopmost:
        SDL_SetWindowAlwaysOnTop(w, SDL_FALSE);
        break;
      case Stacking::kTop:
        SDL_RaiseWindow(w);
        break;
      case Stacking::kBottom:
        break;
      case Stacking::kBehindMain:
        SDL_RaiseWindow(w);
        if (SDL_Window* main = handle(0); main != nullptr && main != w) SDL_RaiseWindow(main);
        break;
    }
  }
  void activate_window(int index) override {
    if (SDL_Window* w = handle(index)) SDL_RaiseWindow(w);
  }
  bool flash_window(int index) override {
    SDL_Window* w = handle(index);
    return w != nullptr && SDL_FlashWindow(w, SDL_FLASH_BRIEFLY) == 0;
  }
  void set_cursor_shape(CursorShape shape) override {
    SDL_Cursor* cursor = SDL_CreateSystemCursor(system_cursor(shape));
    if (cursor == nullptr) return;
    SDL_SetCursor(cursor);
    // The new cursor is shown before the old one is freed, so the cursor on screen is never freed.
    free_cursors();
    cursor_ = cursor;
  }
  // The layer's bytes B,G,R,A are SDL's ARGB8888 on a little-endian machine.
  bool set_picture_cursor(const std::uint8_t* bgra, int w, int h, int hot_x, int hot_y) override {
    if (bgra == nullptr || w <= 0 || h <= 0) return false;
    // The surface only borrows the caller's pixels, 4 bytes each and w * 4 per row, and is freed
    // once the cursor is made.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(bgra), w, h,
                                                              32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return false;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_FreeSurface(surface);
    if (cursor == nullptr) return false;
    SDL_SetCursor(cursor);
    free_cursors();
    cursor_ = cursor;
    return true;
  }
  void warp_in_window(int index, int x, int y) override {
    if (SDL_Window* w = handle(index)) SDL_WarpMouseInWindow(w, x, y);
  }
  // Returns false on a timeout and for events it does not use. Key presses report virtual keys,
  // and motion and buttons count only in the main window. A press in any other window, a lost
  // focus, a window close and a quit all end the modal input as kClose.
  bool next_modal_input(ModalInput& out, int timeout_ms) override {
    using Kind = ModalInput::Kind;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout_ms) == 0) return false;
    const SdlWindow* main = windows_.at(0);
    const std::uint32_t main_id = main != nullptr ? main->id() : 0;
    switch (e.type) {
      case SDL_QUIT:
        // The event was taken off the queue here, so it is put back for pump_events.
        SDL_PushEvent(&e);  // the main loop still closes the program
        out = {Kind::kClose};
        return true;
      case SDL_KEYDOWN:
        out = {Kind::kKey, virtual_key(e.key.keysym)};
        return true;
      case SDL_MOUSEMOTION:
        if (e.motion.windowID != main_id) return false;
        out = {Kind::kMove, 0, windows_.to_pixels_x(main_id, e.motion.x),
               windows_.to_pixels_y(main_id, e.motion.y)};
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != main_id) {
          if (e.type == SDL_MOUSEBUTTONDOWN) out = {Kind::kClose};
          return e.type == SDL_MOUSEBUTTONDOWN;
        }
        out = {e.type == SDL_MOUSEBUTTONDOWN ? Kind::kPress : Kind::kRelease, 0,
               windows_.to_pixels_x(main_id, e.button.x),
               windows_.to_pixels_y(main_id, e.button.y)};
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_CLOSE) {
          // Put back so that the normal event handling still sees the close or the focus change.
          SDL_PushEvent(&e);
          out = {Kind::kClose};
          return true;
        }
        // Other window events still reach the window code, so sizes stay tracked during modal
        // input.
        windows_.handle(e);
        return false;
      default:
        return false;
    }
  }
  void post_menu_command(int id) override {
    if (menu_event_ == kNoEvent) return;
    SDL_Event event{};
    event.type = menu_event_;
    event.user.code = id;
    SDL_PushEvent(&event);
  }
  void set_menu_command_handler(MenuCommandHandler handler) override {
    menu_commands_ = std::move(handler);
  }

 private:
  SDL_Window* handle(int index) const {
    const SdlWindow* w = windows_.at(index);
    return w != nullptr ? w->handle() : nullptr;
  }
  static SDL_SystemCursor system_cursor(CursorShape shape) {
    switch (shape) {
      case CursorShape::kIBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
      case CursorShape::kWait:
        return SDL_SYSTEM_CURSOR_WAIT;
      case CursorShape::kCrosshair:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
      case CursorShape::kSizeNwse:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
      case CursorShape::kSizeNesw:
        return SDL_SYSTEM_CURSOR_SIZENESW;
      case CursorShape::kSizeWe:
        return SDL_SYSTEM_CURSOR_SIZEWE;
      case CursorShape::kSizeNs:
        return SDL_SYSTEM_CURSOR_SIZENS;
      case CursorShape::kSizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
      case CursorShape::kNo:
        return SDL_SYSTEM_CURSOR_NO;
      case CursorShape::kHand:
        return SDL_SYSTEM_CURSOR_HAND;
      case CursorShape::kWaitArrow:
        return SDL_SYSTEM_CURSOR_WAITARROW;
      default:  // the up arrow and the help cursor have no SDL shape
        return SDL_SYSTEM_CURSOR_ARROW;
    }
  }
  // The cursor shown before the new one; SDL keeps showing the new one.
  void free_cursors() {
    // Only the cursor made by the previous call is freed, and only when it is no longer the one
    // SDL shows.
    if (cursor_ != nullptr && cursor_ != SDL_GetCursor()) SDL_FreeCursor(cursor_);
    cursor_ = nullptr;
  }

  // The value SDL_RegisterEvents gives when it cannot register a type.
  static constexpr std::uint32_t kNoEvent = static_cast<std::uint32_t>(-1);

  // There are no windows yet: closing the main window ends the program at
  // once. The window code takes this over (closing sub-windows, asking the
  // scripts first).
  // Returns whether the quit event was pushed.
  // A quit event the program did not send (the session ends, a signal)
  // is a request to close the main window.
  void on_quit_event() {
    // The program's own quit, pushed by handle_close, or a quit before any window code exists ends
    // the loop at once.
    if (program_closing_ || !window_events_) {
      running_ = false;
      return;
    }
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = windows_.at(0) != nullptr ? windows_.at(0)->id() : 0;
    // Stops the loop when there is no main window or when the window code does not take the close.
    if (close.window.windowID == 0 || !windows_.handle(close)) running_ = false;
  }

  bool handle_close(int window) {
    // Only closing window 0 ends the program; other codes are ignored. The flag is set before the
    // push, so on_quit_event treats the coming quit as the program's own.
    if (window != 0) return false;
    program_closing_ = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    return SDL_PushEvent(&quit) == 1;
  }

  // Window events go to the window code; true when the event was taken.
  bool handle_window_event(const SDL_Event& event) {
    // For example, before a window handler is set, closing the main window posts close request 0;
    // the next pass calls handle_close, which pushes a quit, and on_quit_event then clears
    // running_.
    if (!window_events_ && event.type == SDL_WINDOWEVENT &&
        event.window.event == SDL_WINDOWEVENT_CLOSE) {
      post_close_request(0);  // nobody decides yet: closing ends the program
      return true;
    }
    if (windows_.handle(event)) return true;
    // Events the window code did not take also go to the input handler; returning false lets
    // pump_events test them against the user event types.
    if (input_) report_input(event);
    return false;
  }

  // Key and button state comes from events only, never from SDL's own
  // keyboard state, so synthetic events behave like real ones.
  void report_input(const SDL_Event& e) {
    using Kind = InputEvent::Kind;
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Keys without a virtual-key number are reported with 0.
        input_({Kind::kKey, virtual_key(e.key.keysym), e.type == SDL_KEYDOWN});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Buttons other than the five listed in button_key are reported as 0.
        input_({Kind::kButton, button_key(e.button.button), e.type == SDL_MOUSEBUTTONDOWN});
        break;
      case SDL_MOUSEWHEEL:
        input_(
            {Kind::kWheel, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y});
        break;
      case SDL_MOUSEMOTION:
        report_motion(e.motion);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          // Minimising is reported as a focus loss, since only FOCUS_GAINED gives true. An unknown
          // window is reported as window 0.
          InputEvent focus{Kind::kFocus, 0, e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED};
          focus.window = std::max(0, windows_.index_of(e.window.windowID));
          input_(focus);
        }
        break;
      default:
        break;
    }
  }

  // A position in the client area of the window it happened in; window
  // units become pixels, as the picture is placed in pixels. Motion over no
  // window of ours is not reported.
  void report_motion(const SDL_MouseMotionEvent& m) {
    const int index = windows_.index_of(m.windowID);
    if (index < 0) return;
    InputEvent motion{InputEvent::Kind::kMotion, 0, false, windows_.to_pixels_x(m.windowID, m.x),
                      windows_.to_pixels_y(m.windowID, m.y)};
    motion.window = index;
    input_(motion);
  }

  static int button_key(std::uint8_t button) {
    switch (button) {
      case SDL_BUTTON_LEFT:
        return 1;
      case SDL_BUTTON_RIGHT:
        return 2;
      case SDL_BUTTON_MIDDLE:
        return 4;
      case SDL_BUTTON_X1:
        return 5;
      case SDL_BUTTON_X2:
        return 6;
      default:
        return 0;
    }
  }

  // Both are kNoEvent when SDL had no user event type left.
  std::uint32_t close_event_;
  std::uint32_t menu_event_;
  // Receives the code of each menu event; post_menu_command queues them.
  MenuCommandHandler menu_commands_;
  // Freed by free_cursors once another cursor replaces it.
  SDL_Cursor* cursor_ = nullptr;  // made by us and shown
  bool running_ = true;
  SdlWindows windows_;
  bool window_events_ = false;    // the window code decides what closing means
  bool program_closing_ = false;  // the quit event is the program's own
  InputHandler input_;
  std::unique_ptr<Joysticks> joysticks_;
  QuestionHandler question_handler_;
};

class SdlPlatform final : public Platform {
 public:
  SdlPlatform()
      : clock_(make_monotonic_clock()),
        env_(std::make_unique<ProcessEnvironment>()),
        spawner_(std::make_unique<PosixSpawner>()) {}
  // Windows close before the video and event subsystems that make_sdl_platform started are shut
  // down.
  ~SdlPlatform() override {
    video_.close_windows();
    SDL_QuitSubSystem(kSubsystems);
  }
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;
  AudioOpenResult open_audio() override { return open_sdl_audio_device(); }

  static constexpr std::uint32_t kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

  Clock& clock() override { return *clock_; }
  MessageSink& message_sink() override { return sink_; }
  Video& video() override { return video_; }
  const Environment& environment() override { return *env_; }
  Spawner& spawner() override { return *spawner_; }
  Clipboard& clipboard() override { return clipboard_; }

 private:
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Environment> env_;
  std::unique_ptr<Spawner> spawner_;
  SdlMessageSink sink_;
  SdlVideo video_;
  SdlClipboard clipboard_;
};

}  // namespace

std::unique_ptr<Platform> make_sdl_platform() {
  // Closing the last window is a request the window code answers, not a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // On failure no platform is made, and the caller gets nullptr.
  if (SDL_InitSubSystem(SdlPlatform::kSubsystems) != 0) return nullptr;
  return std::make_unique<SdlPlatform>();
}

}  // namespace mireta::platform
