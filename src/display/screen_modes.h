// The windows and the main window's screen modes, on the main thread: the
// close states and their question, minimise and maximise permissions, the
// resize fit and size range, full screen with its display-mode choice, and
// the view the presenter fits the picture into. The thread that runs frames
// reads that view through `present_state`, under a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "display/window_modes.h"
#include "platform/video.h"

namespace mireta {
class Messages;
}

namespace mireta::display {

inline constexpr int kScreenCount = 4;

// The window side of one screen record.
struct WindowState {
  bool created = false;
  std::uint8_t close_state = 1;
  std::uint8_t allow_maximise = 1;
  std::uint8_t allow_minimise = 1;
  std::uint8_t active = 0;
  std::string title;  // CP932
  Size game;
};

// Window events kept for scripts: a minimise or maximise request holds the
// window index + 1; a close request is 1.
struct WindowScriptEvents {
  std::atomic<int> minimise_request{0};
  std::atomic<int> maximise_request{0};
  std::atomic<int> close_request{0};
  std::atomic<int> menu_command{0};
  std::atomic<bool> menu_command_new{false};  // a command came since scripts last looked
};

inline constexpr int kSizeResetCommand = 30001;

struct ScreenSettings {
  int scale_mode = 1;  // full screen: 0 unscaled, 1 fit, 2 cover, 3 stretch
  bool change_resolution = true;
  bool bilinear = true;
  int full_screen_bits = 24;  // the desktop format's bit count
  ScalingChoice choice = ScalingChoice::kOriginal;
  bool resizable = true;  // the main window has a sizing border
  bool framed = true;     // off: a borderless main window
  bool screen_saver = false;
  bool gpu_active = false;  // a GPU drawing mode is in use
};

// What the engine does for the window code.
struct ScreenHooks {
  std::function<void()> quit;                  // set the quit flag; the windows close
  std::function<void(bool held)> hold_frames;  // around the close question
};

// What the presenter needs, copied under the lock.
struct PresentState {
  Size view;
  ViewMode mode;
  bool bilinear = true;
  Size reserve;          // room the back buffer is sized for at once
  bool refused = false;  // the output is too wide: nothing is presented
  std::array<bool, kScreenCount> open{};
};

class ScreenModes {
 public:
  ScreenModes(platform::Video& video, Messages& messages, ScreenSettings settings,
              ScreenHooks hooks);

  // Opens window `index` (hidden until its first picture) and gives its
  // record the initial values; the client starts at `client` (default: the
  // game size). false when the window could not be made.
  bool create_window(int index, const std::string& title_cp932, Size game, Size client = {});
  // The size-reset request (the platform offers no system menu for it):
  // scripts see 30001 as the last menu command, and a GPU mode rebuilds its
  // device when change-resolution is on.
  void request_size_reset();
  // Whether the GPU renderer must rebuild its device (it is told so when the
  // window moves to another monitor while windowed).
  bool take_gpu_reset() { return gpu_reset_.exchange(false); }
  // The scripts' suppress-screen-saver setting: the desktop's screen saver
  // is kept off while it is on, except when this program is the screen
  // saver. Tells the desktop only about changes.
  void follow_screen_saver_setting(bool suppress);
  // 0 windowed, 1 full screen. 1 when the mode changed (also after a
  // switch that failed and went back to windowed), 0 when it already was.
  int set_screen_mode(int mode);
  void on_event(const platform::WindowEvent& event);

  PresentState present_state() const;
  // A picture must be drawn again in full (exposed, activated, scripts).
  void request_repaint(int index) { repaint_[slot(index)] = true; }
  bool take_repaint(int index) { return repaint_[slot(index)].exchange(false); }

  WindowState& window(int index) { return windows_[slot(index)]; }
  WindowScriptEvents& script_events() { return events_; }
  platform::Video& video() { return video_; }
  bool full_screen() const { return full_screen_; }
  bool maximised() const { return maximised_; }
  Size view() const { return view_; }
  Size output() const { return output_; }
  Size desktop() const { return desktop_; }
  // The monitor the main window was last found on (0 until known).
  int display_index() const { return display_index_ < 0 ? 0 : display_index_; }

 private:
  static std::size_t slot(int index) { return static_cast<std::size_t>(index & 3); }
  void on_close(int index);
  void ask_and_close(int index);
  void on_resized(int index, Size client);
  void on_maximised(int index);
  void on_minimised(int index);
  void on_restored(int index);
  void on_moved();
  bool enter_full_screen();
  void leave_full_screen();
  void refresh_desktop();
  void apply_limits();
  void publish();

  platform::Video& video_;
  Messages& messages_;
  ScreenSettings settings_;
  ScreenHooks hooks_;
  std::array<WindowState, kScreenCount> windows_{};
  std::array<std::atomic<bool>, kScreenCount> repaint_{};
  WindowScriptEvents events_;

  // The main window's presentation geometry.
  Size view_, output_, desktop_;
  Size saved_view_, saved_output_;
  bool full_screen_ = false;
  bool maximised_ = false;
  int display_index_ = -1;
  std::optional<Size> requested_client_;
  bool refused_ = false;
  std::atomic<bool> gpu_reset_{false};
  std::optional<bool> screen_saver_allowed_;

  mutable std::mutex present_mutex_;
  PresentState present_;
};

// The requests script commands make of the windows, from whichever thread
// runs frames: they run on the main thread and are waited for.
class MainThreadQueue;
class WindowRequests {
 public:
  WindowRequests(ScreenModes& modes, MainThreadQueue& queue) : modes_(modes), queue_(queue) {}
  int set_screen_mode(int mode);
  bool create_window(int index, const std::string& title_cp932, Size game);
  void repaint(int index) { modes_.request_repaint(index); }
  // Reads or changes a window's record (close state, permissions, title)
  // where the window code keeps it.
  bool edit_window(int index, const std::function<void(WindowState&)>& change);

 private:
  ScreenModes& modes_;
  MainThreadQueue& queue_;
};

}  // namespace mireta::display
