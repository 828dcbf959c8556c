/*
 * Turns platform window events and script requests into the per-window records and the main
 * window's screen-mode state, then republishes the presentation view after each change. Events
 * enter through on_event and fan out to the close, resize, maximise, restore and move handlers;
 * these update view_, output_, desktop_ and the saved sizes, call apply_limits to give the
 * platform the allowed client range, and end in publish. publish recomputes output_ and copies
 * what the frame thread needs into present_ under present_mutex_. Entering full screen saves the
 * windowed sizes unless the window is already maximised, and leaving restores them. WindowRequests
 * runs the same operations from other threads by handing them to the main-thread queue.
 */
#include "display/screen_modes.h"

#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/startup_texts.h"
#include "display/frame_handover.h"
#include "image/pixel_image.h"
#include "platform/encoding.h"

namespace mireta::display {
namespace {

// 終了します。よろしいですか？
constexpr std::string_view kCloseQuestion =
    "\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H";
// PC環境が %d x %d 解像度でのフルスクリーンに対応していません。
constexpr std::string_view kNoSuchMode =
    "PC\x8A\xC2\x8B\xAB\x82\xAA %d x %d \x89\xF0\x91\x9C\x93x\x82\xC5\x82\xCC\x83t\x83\x8B\x83X"
    "\x83N\x83\x8A\x81[\x83\x93\x82\xC9\x91\xCE\x89\x9E\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
    "\x82\xF1\x81"
    "B";

}  // namespace

ScreenModes::ScreenModes(platform::Video& video, Messages& messages, ScreenSettings settings,
                         ScreenHooks hooks)
    : video_(video), messages_(messages), settings_(settings), hooks_(std::move(hooks)) {
  // The desktop starts as the platform's desktop mode; refresh_desktop replaces it once the main
  // window's monitor is known.
  const platform::DesktopMode d = video_.desktop_mode();
  desktop_ = {d.width, d.height};
}

bool ScreenModes::create_window(int index, const std::string& title_cp932, Size game, Size client) {
  WindowState& w = window(index);
  // A non-positive client size falls back to the game size, so the default {} opens a 640x480 game
  // in a 640x480 client.
  if (client.w <= 0 || client.h <= 0) client = game;
  platform::WindowSpec spec;
  spec.title_utf8 = platform::cp932_to_utf8(title_cp932);
  spec.width = client.w;
  spec.height = client.h;
  spec.main = index == 0;
  const WindowStyle style =
      window_style(index, settings_.framed, settings_.resizable, settings_.screen_saver);
  spec.framed = style.framed;
  spec.resizable = style.resizable;
  spec.always_on_top = style.always_on_top;
  spec.skip_taskbar = style.skip_taskbar;
  // The record is reset before it is filled, so re-creating a window drops any earlier close
  // state, permissions and active flag.
  w = WindowState{};
  w.title = title_cp932;
  w.game = game;
  // Only the main window may maximise at first; on_maximised restores any window whose
  // allow_maximise is 0.
  w.allow_maximise = index == 0 ? 1 : 0;
  w.created = video_.open_window(index, spec);
  // Only the main window's geometry drives presentation: view and output start at the client size
  // before the monitor lookup and limits.
  if (index == 0) {
    view_ = output_ = client;
    refresh_desktop();
    apply_limits();
  }
  // Publishing even when opening failed keeps present_.open in step with the created flag.
  publish();
  return w.created;
}

void ScreenModes::on_event(const platform::WindowEvent& e) {
  using Kind = platform::WindowEvent::Kind;
  switch (e.kind) {
    case Kind::kClose:
      on_close(e.window);
      break;
    case Kind::kMinimised:
      on_minimised(e.window);
      break;
    case Kind::kMaximised:
      on_maximised(e.window);
      break;
    case Kind::kRestored:
      on_restored(e.window);
      break;
    case Kind::kResized:
      on_resized(e.window, {e.w, e.h});
      break;
    case Kind::kExposed:
      request_repaint(e.window);
      break;
    case Kind::kFocus:
      // Focus changes set the script-visible active flag and force a full repaint of that window.
      window(e.window).active = e.gained ? 1 : 0;
      request_repaint(e.window);
      break;
    case Kind::kMoved:
      if (e.window == 0) on_moved();
      break;
    case Kind::kToggleFullScreen:
      if (e.window == 0) set_screen_mode(full_screen_ ? 0 : 1);
      break;
  }
}

void ScreenModes::on_close(int index) {
  // close_action maps the window's close_state to one of four outcomes.
  switch (close_action(index, window(index).close_state)) {
    case CloseAction::kReport:
      // kReport only flags the request for scripts; no window is closed here.
      events_.close_request = 1;
      break;
    case CloseAction::kAsk:
      ask_and_close(index);
      break;
    case CloseAction::kQuit:
      if (hooks_.quit) hooks_.quit();
      break;
    case CloseAction::kCloseWindow:
      // Only this window goes; the next window command creates it again.
      video_.close_window(index);
      window(index).created = false;
      publish();
      break;
  }
}

// Frames wait while the question is open; without a box the answer is No,
// so nothing is lost.
void ScreenModes::ask_and_close(int index) {
  if (hooks_.hold_frames) hooks_.hold_frames(true);
  const std::optional<bool> yes = video_.ask_yes_no(platform::cp932_to_utf8(window(index).title),
                                                    platform::cp932_to_utf8(kCloseQuestion));
  if (hooks_.hold_frames) hooks_.hold_frames(false);
  // A missing answer (no box could be shown) counts as No, the same as declining.
  if (yes.value_or(false) && hooks_.quit) hooks_.quit();
}

void ScreenModes::on_resized(int index, Size client) {
  if (index != 0) {
    // A sub-window shows its game size unscaled.
    const Size game = window(index).game;
    // A sub-window asks to go back to its game size only when the reported size differs, which
    // ends the exchange once the platform agrees.
    if (!(client == game)) video_.resize_client(index, game.w, game.h);
    return;
  }
  view_ = client;
  if (!full_screen_ && !maximised_ && settings_.choice == ScalingChoice::kOriginal) {
    // Keep the client at the game's aspect; ask once for each fitted size so
    // that a window manager refusing it cannot make this loop.
    const Size fit = fit_client(window(0).game, client, desktop_);
    // If the window manager keeps answering with a size other than fit, fit is not requested again
    // because requested_client_ already holds it.
    if (fit.w > 0 && fit.h > 0 && !(fit == client) && requested_client_ != fit) {
      requested_client_ = fit;
      video_.resize_client(0, fit.w, fit.h);
    }
  }
  publish();
}

void ScreenModes::request_size_reset() {
  events_.menu_command = kSizeResetCommand;
  events_.menu_command_new = true;
  // The GPU reset is raised only when a GPU mode is active and resolution changes are allowed.
  if (settings_.gpu_active && settings_.change_resolution) gpu_reset_ = true;
}

void ScreenModes::on_maximised(int index) {
  // The request is recorded as index + 1 even when maximising is refused, so window 2 reports 3.
  events_.maximise_request = index + 1;
  if (window(index).allow_maximise == 0) {
    video_.restore_window(index);
    return;
  }
  // Sizes are saved only on the first maximise of the windowed main window; a repeated event would
  // overwrite them with the maximised sizes.
  if (index != 0 || full_screen_ || maximised_) return;
  // A fixed-size window takes a sizing border while maximised.
  if (!settings_.resizable) video_.set_resizable(0, true);
  saved_view_ = view_;
  saved_output_ = output_;
  maximised_ = true;
  // With maximised_ set, apply_limits lifts all client limits.
  apply_limits();
  publish();
}

void ScreenModes::on_minimised(int index) {
  events_.minimise_request = index + 1;
  window(index).active = 0;
  if (window(index).allow_minimise == 0) video_.restore_window(index);
}

void ScreenModes::on_restored(int index) {
  request_repaint(index);
  // The repaint is requested before the early return, so every restored window redraws.
  if (index != 0 || full_screen_ || !maximised_) return;
  maximised_ = false;
  if (!settings_.resizable) video_.set_resizable(0, false);
  view_ = saved_view_;
  output_ = saved_output_;
  // Clearing the last request lets on_resized ask for a fitted size again even if it asked for the
  // same size earlier.
  requested_client_.reset();
  apply_limits();
  publish();
}

// Moving to another monitor changes the desktop the sizes are capped at.
void ScreenModes::on_moved() {
  const int before = display_index_;
  refresh_desktop();
  // A reset is raised only when the monitor index actually changed and the window is plainly
  // windowed.
  if (before != display_index_ && settings_.gpu_active && !full_screen_ && !maximised_ &&
      settings_.change_resolution)
    gpu_reset_ = true;
  apply_limits();
  publish();
}

void ScreenModes::refresh_desktop() {
  // When the lookup fails the previous desktop and index stay, so display_index_ remains -1 until
  // one succeeds.
  if (const std::optional<platform::DisplayInfo> info = video_.display_info(0)) {
    desktop_ = {info->width, info->height};
    display_index_ = info->index;
  }
}

void ScreenModes::apply_limits() {
  const bool windowed = !full_screen_ && !maximised_;
  if (!windowed) {
    // Zero limits are passed whenever the window is full screen or maximised.
    video_.set_client_limits(0, 0, 0, 0, 0);
    return;
  }
  const ClientLimits l = client_limits(window(0).game, desktop_);
  // Only the kOriginal choice caps the client at the desktop-based maximum; other choices pass 0
  // for the maximum, as full screen does.
  if (settings_.choice == ScalingChoice::kOriginal)
    video_.set_client_limits(0, l.min.w, l.min.h, l.max.w, l.max.h);
  else
    video_.set_client_limits(0, l.min.w, l.min.h, 0, 0);
}

void ScreenModes::follow_screen_saver_setting(bool suppress) {
  // The screen saver is allowed when this program is the screen saver or suppression is off; the
  // empty optional makes the first call always reach the desktop.
  const bool allowed = settings_.screen_saver || !suppress;
  if (screen_saver_allowed_ == allowed) return;
  screen_saver_allowed_ = allowed;
  video_.set_screen_saver_allowed(allowed);
}

int ScreenModes::set_screen_mode(int mode) {
  // A failed switch falls back to leave_full_screen and still returns 1, since the window was
  // touched.
  if (mode == 1) {
    if (full_screen_) return 0;
    if (!enter_full_screen()) leave_full_screen();
    return 1;
  }
  if (!full_screen_) return 0;
  leave_full_screen();
  return 1;
}

// Switches the main window to full screen on its monitor; false (after
// telling the user) when the desktop cannot give the mode.
bool ScreenModes::enter_full_screen() {
  refresh_desktop();
  // full_screen_ is set before any check so the fallback leave_full_screen undoes the request and
  // restores the saved sizes.
  full_screen_ = true;
  // A maximised window already saved its windowed sizes in on_maximised.
  if (!maximised_) {
    saved_view_ = view_;
    saved_output_ = output_;
  }
  const std::optional<platform::DisplayInfo> info = video_.display_info(0);
  platform::FullScreenRequest request;
  request.kind = platform::FullScreenRequest::Kind::kDesktop;
  Size view = desktop_;
  // Without display info or with change_resolution off, the desktop's own mode is requested at
  // desktop size.
  if (info && settings_.change_resolution) {
    view = choose_full_screen_view(info->modes, info->desktop, window(0).game,
                                   settings_.full_screen_bits, true);
    const platform::DisplayMode* exact = find_mode(info->modes, view, settings_.full_screen_bits);
    if (exact == nullptr) {
      messages_.message_box("", kNoSuchMode, view.w, view.h);
      return false;
    }
    request.kind = platform::FullScreenRequest::Kind::kMode;
    request.mode = *exact;
  }
  // apply_limits now sees full_screen_ and lifts the client limits before the switch.
  apply_limits();
  if (!video_.set_full_screen(0, request)) {
    messages_.show_message(msg::kScreenModeChangeFailed, false);
    return false;
  }
  view_ = view;
  publish();
  // The mouse goes to the centre of the new view: a monitor at x 1920 with a 1280-wide view puts
  // it at x 2560.
  if (info) video_.warp_mouse(info->x + view.w / 2, info->y + view.h / 2);
  request_repaint(0);
  return true;
}

void ScreenModes::leave_full_screen() {
  // Only a window that really went full screen is sent the default request.
  if (full_screen_) video_.set_full_screen(0, {});
  // A window maximised before full screen comes back restored.
  const bool was_maximised = maximised_;
  if (was_maximised && !settings_.resizable) video_.set_resizable(0, false);
  if (was_maximised) video_.restore_window(0);
  full_screen_ = false;
  maximised_ = false;
  view_ = saved_view_;
  output_ = saved_output_;
  refresh_desktop();
  apply_limits();
  // Not every desktop gives the window its old size back by itself.
  requested_client_ = saved_view_;
  // A zero saved size (nothing saved yet) skips the resize request.
  if (saved_view_.w > 0 && saved_view_.h > 0) video_.resize_client(0, saved_view_.w, saved_view_.h);
  if (const std::optional<platform::DisplayInfo> info = video_.display_info(0))
    video_.warp_mouse(info->x + info->width / 2, info->y + info->height / 2);
  publish();
  request_repaint(0);
}

// Works out the output for the new view and hands both to the presenter.
// An output wider than a picture may be is refused once, as fatal.
void ScreenModes::publish() {
  ViewMode mode;
  mode.full_screen = full_screen_;
  mode.maximised = maximised_;
  mode.scale_mode = settings_.scale_mode;
  mode.choice = settings_.choice;
  mode.desktop = desktop_;
  // output_ is always recomputed here, so sizes restored into output_ by the handlers are replaced
  // before use.
  output_ = choose_output(window(0).game, view_, mode);
  // Only the output width is compared with the picture side limit.
  const bool refused = output_.w > image::kMaxImageSide;
  // refused_ holds the previous result, so the messages appear only when the output first becomes
  // too wide.
  if (refused && !refused_) {
    messages_.message_box("", startup_texts::kScreenTooLarge, output_.w, output_.h);
    messages_.show_message(msg::kOutOfMemory, true);
  }
  refused_ = refused;
  std::lock_guard lock(present_mutex_);
  present_.view = view_;
  present_.mode = mode;
  present_.bilinear = settings_.bilinear;
  // Windowed, the reserve is the largest client the limits allow, so the presenter's back buffer
  // is sized once for any drag.
  present_.reserve =
      full_screen_ || maximised_ ? output_ : client_limits(window(0).game, desktop_).max;
  present_.refused = refused;
  for (std::size_t i = 0; i < windows_.size(); ++i) present_.open[i] = windows_[i].created;
}

PresentState ScreenModes::present_state() const {
  std::lock_guard lock(present_mutex_);
  return present_;
}

int WindowRequests::set_screen_mode(int mode) {
  int changed = 0;
  // The lambda captures by reference, which holds because run waits for it to finish before
  // returning.
  queue_.run([&] { changed = modes_.set_screen_mode(mode); });
  return changed;
}

bool WindowRequests::edit_window(int index, const std::function<void(WindowState&)>& change) {
  // The result is whatever the queue's run reports for the posted change.
  return queue_.run([&] { change(modes_.window(index)); });
}

bool WindowRequests::create_window(int index, const std::string& title_cp932, Size game) {
  bool ok = false;
  queue_.run([&] { ok = modes_.create_window(index, title_cp932, game); });
  return ok;
}

}  // namespace mireta::display
