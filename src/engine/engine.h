// One engine: owns every subsystem's state for one run of one game.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "engine/command_line_table.h"
#include "engine/desktop_frame.h"
#include "engine/dialog_boxes.h"
#include "engine/engine_clock.h"
#include "engine/engine_options.h"
#include "engine/flags.h"
#include "engine/game_parts.h"
#include "engine/input_pump.h"
#include "engine/instance_locks.h"
#include "engine/run_log.h"
#include "engine/window_presenter.h"
#include "input/corner_exit.h"
#include "platform/platform.h"

namespace mireta {

// The state byte of a helper thread: -1 never started, 0 running, 1 finished.
enum class ThreadState : std::int8_t { kNeverStarted = -1, kRunning = 0, kFinished = 1 };

class Engine {
 public:
  static constexpr int kExitNormal = 0;
  static constexpr int kExitFatal = 3;

  Engine(platform::Platform& platform, EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The process entry: start-up, main loop, shutdown. Returns the exit status.
  int run();

  // One frame. Returns true when the program should close.
  bool run_frame();
  // Sets the quit flag and asks the main window to close.
  void request_close();
  // Handles every queued event; returns the running flag.
  bool pump_messages();
  // Scripts are paused: lets events be handled, then waits a moment. false
  // when the program is closing.
  bool wait_while_paused();

  ProcessFlags& flags() { return flags_; }
  Messages& messages() { return messages_; }
  EngineClock& clock() { return clock_; }
  const CommandLineTable& command_line_table() const { return game_.command_line; }
  std::uint64_t frame_counter_a() const { return counter_a_.load(); }
  std::uint64_t frame_counter_b() const { return counter_b_.load(); }
  const std::optional<StartPoint>& system_start() const { return game_.system_start; }
  const vm::CompiledProgram* program() const { return game_.program.get(); }
  vm::Interpreter* interpreter() { return game_.interpreter.get(); }
  const persist::Folders* folders() const { return game_.folders.get(); }
  const persist::UserSettings* settings() const { return game_.settings.get(); }
  const resource::Resources* resources() const { return game_.resources.get(); }
  bool base_folder_read_only() const { return game_.base_folder_read_only; }
  const image::PixelRoutines* pixel_routines() const { return game_.pixel_routines; }
  ThreadState frame_thread_state() const;

  // The keyboard, mouse and joystick entries scripts read.
  input::InputTable& input_table() { return input_.devices().table(); }
  input::InputSwitches& input_switches() { return input_.devices().switches; }
  const input::InputDevices& input_devices() const { return input_.devices(); }

  // Asks for another script pass in the current frame (the task-start command).
  void request_run_again() { run_again_ = true; }
  // After each script command in debug mode: the four-corner way out.
  void corner_exit_check();

 private:
  void main_loop();
  void update_input();
  // The desktop's share of the frame (only with the script system running).
  DesktopFrame desktop_frame();
  // The scripts' pause while the main window is inactive; the sound
  // channels follow the window and the pause.
  void check_inactive_pause();
  void start_frame_thread();
  void frame_thread_main();
  void shutdown();
  void finish_run();
  void set_thread_state(std::atomic<std::int8_t>& state, ThreadState value);

  bool frame_limit_reached() const;
  void restart_program();
  void write_variable_dump();

  platform::Platform& platform_;
  EngineOptions options_;
  RunLog run_log_;  // before the messages, which go through it
  ProcessFlags flags_;
  DialogBoxes dialogs_;  // every box: the engine's own dialog
  Messages messages_;
  EngineClock clock_;
  InstanceLocks locks_;

  // Made by the start-up sequence that run() goes through.
  GameParts game_;

  // Threads: the members above are made by start-up before the frame thread
  // starts. Afterwards the program, the interpreter and the object trees
  // belong to the thread that runs frames and the locks to the main thread;
  // the flags and the clock are atomics. Below, each piece says which thread
  // owns it or how it is shared.

  // Counted on the thread that runs frames; read by others.
  std::atomic<std::uint64_t> counter_a_{0};
  std::atomic<std::uint64_t> counter_b_{0};
  bool run_again_ = false;  // the thread that runs frames
  InputPump input_;         // events and sampling on the main thread, the table per frame
  // Composition and pacing on the thread that runs frames, the windows and
  // their events on the main thread; each member says which.
  WindowPresenter windows_;
  input::CornerExit corner_exit_;  // the thread that runs frames
  std::atomic<bool> close_requested_{false};

  // The thread-state byte is read and written under the lock.
  mutable std::mutex thread_state_mutex_;
  std::atomic<std::int8_t> frame_thread_state_{-1};
  std::thread frame_thread_;
};

}  // namespace mireta
