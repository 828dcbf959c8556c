// The engine's windows and what they show: opening them, their events,
// composing and pacing each frame, presenting the pictures (directly, or
// through the main thread in frame-thread mode), the screenshots and the
// player's display options.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "display/frame_pacing.h"
#include "display/window_composer.h"
#include "engine/engine_clock.h"
#include "engine/engine_options.h"
#include "engine/flags.h"
#include "engine/input_pump.h"
#include "platform/platform.h"

namespace mireta {

namespace persist {
struct UserSettings;
}
namespace image {
class ObjectTrees;
struct PixelRoutines;
}  // namespace image
namespace display {
struct DisplayOptions;
class ScreenModes;
class WindowComposer;
}  // namespace display
namespace vm {
class Interpreter;
struct ProjectConfig;
}  // namespace vm
namespace sound {
class Movie;
}
struct EngineWindows;

class WindowPresenter {
 public:
  WindowPresenter(platform::Platform& platform, const EngineOptions& options, ProcessFlags& flags,
                  Messages& messages, EngineClock& clock, InputPump& input);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Start-up, main thread: the window code and the main window, sized and
  // placed as the player chose. `close` asks the program to close. false,
  // after telling the user, when the main window cannot be made.
  bool start_windows(const persist::UserSettings* settings, const vm::ProjectConfig* config,
                     const platform::DesktopMode& desktop, const display::DisplayOptions& choices,
                     std::function<void()> close);
  // Start-up, main thread: the composer, with window 0 showing the display
  // tree's "W0", and the input events.
  void start_display(const persist::UserSettings* settings, unsigned processor_count,
                     const image::PixelRoutines* routines, image::ObjectTrees* trees);

  // Start-up: drawn over a window's frame before it is presented (the
  // thread that runs frames).
  void set_overlay(std::function<void(int, platform::PresentFrame&)> overlay) {
    overlay_ = std::move(overlay);
  }
  // Start-up: the movie laid over window 0's picture while it plays.
  void attach_movie(sound::Movie* movie) { movie_ = movie; }

  // The thread that runs frames: composes the marked windows (false on a
  // failure), then paces the frame and presents what was drawn. Window 0
  // is not composed while a movie covers it.
  bool compose();
  // Pacing starts afresh from now (after a long load in a script command).
  void reset_pacing();
  void pace_frame(vm::Interpreter* interpreter, image::ObjectTrees* trees);
  // The thread that runs frames: scripts stop while the main window is
  // inactive unless they run when inactive.
  void check_inactive_pause(vm::Interpreter* interpreter);
  // Off the main thread once the windows exist: waits for the main thread's
  // next pass over the events and returns true. false on the main thread,
  // which handles the events itself.
  bool wait_for_main_pass();
  // Runs `work` on the main thread (at once before the windows exist).
  void run_on_main_thread(const std::function<void()>& work);

  // Main thread, each loop pass: window requests of the frame thread and the
  // pictures it finished.
  void serve();
  // Shutdown, main thread.
  void stop();
  // After shutdown: the --screenshot picture.
  void write_screenshot();

  // For the input sampling and the layer commands; null before start-up.
  display::WindowComposer* composer() { return composer_.get(); }
  // The paths last dropped on a window, engine forms (any thread).
  std::vector<std::string> dropped_paths() const;
  display::ScreenModes* modes();

 private:
  void on_input(const platform::InputEvent& event);
  void present_windows(vm::Interpreter* interpreter);
  // Window 0 under the movie: its picture at the movie's placement over
  // the last game picture; false when the movie does not cover it.
  bool present_movie(const display::WindowComposer::ViewState& state);
  bool movie_covers() const;
  void write_key_screenshot();
  void note_screenshot_key(int virtual_key, bool down);

  platform::Platform& platform_;
  const EngineOptions& options_;
  ProcessFlags& flags_;
  Messages& messages_;
  EngineClock& clock_;
  InputPump& input_;
  // Window composition and frame pacing (the thread that runs frames; the
  // main thread's input sampling reads the main window's placement through
  // the composer); drawing is skipped for a frame when the pacing of the one
  // before asked to catch up.
  std::unique_ptr<display::WindowComposer> composer_;
  std::unique_ptr<EngineWindows> windows_;  // main-thread window state and hand-over
  display::FramePacing pacing_{0};
  sound::Movie* movie_ = nullptr;  // the thread that runs frames
  std::function<void(int, platform::PresentFrame&)> overlay_;
  bool movie_was_shown_ = false;
  std::uint8_t skip_next_draw_ = 0;
};

}  // namespace mireta
