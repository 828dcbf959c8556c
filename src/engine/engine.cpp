#include "engine/engine.h"

#include <chrono>
#include <cstdio>

#include "commands/image_commands.h"
#include "display/compositor.h"
#include "engine/sound_output.h"
#include "engine/startup_sequence.h"
#include "image/image_loader.h"
#include "image/object_trees.h"
#include "persist/folders.h"
#include "persist/user_settings.h"
#include "resource/resources.h"
#include "vm/compiled_program.h"
#include "vm/interpreter.h"
#include "vm/project_config.h"

namespace mireta {
namespace {

// The engine as the interpreter sees it.
class EngineScriptHost final : public vm::InterpreterHost {
 public:
  explicit EngineScriptHost(Engine& engine) : engine_(engine) {}
  std::uint32_t now_ms() override { return engine_.clock().now_ms(); }
  std::uint64_t frame_counter_a() override { return engine_.frame_counter_a(); }
  std::uint64_t frame_counter_b() override { return engine_.frame_counter_b(); }
  void request_run_again() override { engine_.request_run_again(); }
  void set_restart(bool restart) override { engine_.flags().restart = restart; }
  void after_debug_command() override { engine_.corner_exit_check(); }
  bool pump_while_paused() override { return engine_.wait_while_paused(); }

 private:
  Engine& engine_;
};

// The sink numbered messages go to: through the --log file when one is asked
// for and can be opened.
platform::MessageSink& logged_sink(RunLog& log, const std::string& path,
                                   platform::MessageSink& inner) {
  std::string error;
  if (!path.empty() && !log.open(path, error))
    std::fprintf(stderr, "mireta: --log: cannot write %s (%s)\n", path.c_str(), error.c_str());
  return log.sink(inner);
}

}  // namespace

Engine::Engine(platform::Platform& platform, EngineOptions options)
    : platform_(platform),
      options_(std::move(options)),
      dialogs_(platform),
      messages_(logged_sink(run_log_, options_.log_path, dialogs_), flags_.quit),
      clock_(platform.clock(), options_.fixed_step),
      locks_(platform::instance_directory(platform.environment())),
      input_(platform.video()),
      windows_(platform, options_, flags_, messages_, clock_, input_) {
  messages_.set_cursor_hook([this] { platform_.video().set_cursor_visible(true); });
  dialogs_.set_main_thread_runner(
      [this](const std::function<void()>& work) { windows_.run_on_main_thread(work); });
  dialogs_.install();
}

Engine::~Engine() {
  if (frame_thread_.joinable()) {
    flags_.quit = 1;
    frame_thread_.join();
  }
}

int Engine::run() {
  using Result = StartupSequence::Result;
  StartupSequence startup({platform_, options_, flags_, messages_, clock_, locks_, input_, windows_,
                           game_, run_log_, [this] { request_close(); }});
  Result start = startup.enter_process();
  if (start == Result::kGoOn) {
    game_.script_host = std::make_unique<EngineScriptHost>(*this);
    start = startup.initialise();
    if (start == Result::kGoOn) {
      // Last: everything the frame thread reads is in place before it starts.
      if (flags_.frame_thread) start_frame_thread();
      main_loop();
    }
    shutdown();
  }
  finish_run();
  // A game that could not start never ends as a success, whether or not the
  // message of the failing step was fatal.
  return start == Result::kFailed || messages_.fatal_raised() ? kExitFatal : kExitNormal;
}

void Engine::request_close() {
  flags_.quit = 1;
  close_requested_ = true;
  platform_.video().post_close_request(0);
}

bool Engine::pump_messages() {
  if (locks_.poll_raise_requests() > 0) platform_.video().raise_main_window();
  if (!platform_.video().pump_events()) flags_.running = 0;
  windows_.serve();
  input_.sample(windows_.composer(), windows_.modes());
  return flags_.running != 0;
}

// Scripts wait while the main window is inactive. Events are handled on the
// main thread only: the frame thread waits for the main thread's next pass
// instead of pumping. false once the program is closing.
bool Engine::wait_while_paused() {
  check_inactive_pause();
  // On the fixed-step clock the channels are held by a pass, not the thread.
  if (game_.sound) game_.sound->after_frame();
  if (windows_.wait_for_main_pass()) return flags_.running != 0 && flags_.quit == 0;
  if (!pump_messages()) return false;
  clock_.sleep_ms(10);
  return true;
}

bool Engine::frame_limit_reached() const {
  return options_.frames && counter_a_ >= *options_.frames;
}

void Engine::main_loop() {
  pump_messages();
  while (flags_.running) {
    if (flags_.quit) {
      // Whoever set the flag outside a frame still needs the window closed.
      if (!close_requested_) request_close();
      platform_.clock().sleep_ms(1);
    } else if (flags_.frame_thread) {
      platform_.clock().sleep_ms(1);
    } else if (run_frame() || frame_limit_reached()) {
      request_close();
    }
    pump_messages();
  }
}

bool Engine::run_frame() {
  ++counter_a_;
  if (flags_.frames_held) return false;
  if (flags_.quit) return true;
  update_input();
  if (game_.desktop_services) desktop_after_input(desktop_frame(), clock_.now_ms());
  // A full-desktop redraw has no counterpart on Linux desktops: only the
  // request count is kept.
  if (flags_.pending_desktop_redraws > 0) --flags_.pending_desktop_redraws;
  do {
    run_again_ = false;
    ++counter_b_;
    if (game_.interpreter) game_.interpreter->run_pass();
    if (flags_.quit) return true;
  } while (run_again_);
  if (game_.sound) game_.sound->after_frame();
  if (game_.trees) {
    // Visibility and opacity set by scripts take effect once per frame.
    image::LayerHooks hooks;
    image::apply_pending_properties(game_.trees->display.top.first_child, hooks);
  }
  if (game_.interpreter)
    clock_.set_frame_rate(static_cast<std::uint32_t>(game_.interpreter->settings().frame_rate));
  if (game_.desktop_services) desktop_before_compose(desktop_frame());
  if (!windows_.compose()) return true;
  windows_.pace_frame(game_.interpreter.get(), game_.trees.get());
  if (game_.desktop_services) desktop_end_of_frame(desktop_frame());
  return flags_.quit != 0;
}

DesktopFrame Engine::desktop_frame() {
  return {*game_.desktop_services, *game_.interpreter, *game_.trees, input_.devices(), windows_};
}

ThreadState Engine::frame_thread_state() const {
  std::lock_guard lock(thread_state_mutex_);
  return static_cast<ThreadState>(frame_thread_state_.load());
}

void Engine::set_thread_state(std::atomic<std::int8_t>& state, ThreadState value) {
  std::lock_guard lock(thread_state_mutex_);
  state = static_cast<std::int8_t>(value);
}

void Engine::start_frame_thread() {
  set_thread_state(frame_thread_state_, ThreadState::kRunning);
  frame_thread_ = std::thread([this] { frame_thread_main(); });
}

void Engine::frame_thread_main() {
  while (!run_frame() && !frame_limit_reached()) {
    // While the close question is open the frame waits without spinning.
    if (flags_.frames_held) platform_.clock().sleep_ms(1);
  }
  request_close();
  set_thread_state(frame_thread_state_, ThreadState::kFinished);
}

void Engine::shutdown() {
  if (frame_thread_state() != ThreadState::kNeverStarted) {
    while (frame_thread_state() != ThreadState::kFinished) {
      windows_.serve();  // a last window request of the frame thread
      platform_.clock().sleep_ms(1);
    }
  }
  if (frame_thread_.joinable()) frame_thread_.join();
  if (game_.sound) game_.sound->stop();
  windows_.stop();
  flags_.quit = 1;
  platform_.video().set_cursor_visible(true);
}

}  // namespace mireta
