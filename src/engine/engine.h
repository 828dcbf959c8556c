// One engine: owns every subsystem's state for one run of one game.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "engine/command_line_table.h"
#include "engine/engine_clock.h"
#include "engine/engine_options.h"
#include "engine/flags.h"
#include "engine/input_pump.h"
#include "engine/instance_locks.h"
#include "engine/window_presenter.h"
#include "input/corner_exit.h"
#include "platform/platform.h"

namespace mireta {

namespace persist {
struct Folders;
struct UserSettings;
}  // namespace persist
namespace resource {
class PackIndex;
class Resources;
}  // namespace resource
namespace image {
class ObjectTrees;
class ImageLoader;
struct PixelRoutines;
}  // namespace image
namespace commands {
struct ImageCommandServices;
}
namespace vm {
class CompiledProgram;
class Interpreter;
class InterpreterHost;
struct ProjectConfig;
}  // namespace vm

// Where the task SYSTEM starts: the label "SYSTEM_START".
struct StartPoint {
  std::uint16_t script = 0;
  std::uint32_t command = 0;
  std::uint8_t conditional_depth = 0;
  std::uint8_t loop_depth = 0;
};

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
  const CommandLineTable& command_line_table() const { return command_line_; }
  std::uint64_t frame_counter_a() const { return counter_a_.load(); }
  std::uint64_t frame_counter_b() const { return counter_b_.load(); }
  const std::optional<StartPoint>& system_start() const { return system_start_; }
  const vm::CompiledProgram* program() const { return program_.get(); }
  vm::Interpreter* interpreter() { return interpreter_.get(); }
  const persist::Folders* folders() const { return folders_.get(); }
  const persist::UserSettings* settings() const { return settings_.get(); }
  const resource::Resources* resources() const { return resources_.get(); }
  bool base_folder_read_only() const { return base_folder_read_only_; }
  const image::PixelRoutines* pixel_routines() const { return pixel_routines_; }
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
  // How a start-up step ended: go on, end as asked (a second instance, a
  // command-line option, the screen saver's arguments), or end because the
  // step failed. run() turns the last into the exit status.
  enum class StartResult { kGoOn, kEnd, kFailed };

  StartResult enter_process();
  StartResult check_appended_block();
  StartResult handle_screen_saver_arguments();
  StartResult initialise();
  void read_settings_and_folders();
  void select_pixel_routines();
  StartResult handle_command_line_option();
  bool take_folder_lock();
  bool scan_packs();
  bool load_project_config();
  bool check_screen_size();
  bool start_script_system();
  bool start_interpreter();
  void start_image_commands();
  void fill_system_facts();
  std::optional<std::vector<std::uint8_t>> read_engine_file(std::string_view name);
  void main_loop();
  void update_input();
  void start_frame_thread();
  void frame_thread_main();
  void shutdown();
  void finish_run();
  void set_thread_state(std::atomic<std::int8_t>& state, ThreadState value);

  bool frame_limit_reached() const;
  std::string executable_lock_name() const;
  std::string folder_lock_name() const;
  void restart_program();
  void write_variable_dump();

  platform::Platform& platform_;
  EngineOptions options_;
  ProcessFlags flags_;
  Messages messages_;
  EngineClock clock_;
  InstanceLocks locks_;

  CommandLineTable command_line_;  // CP932
  std::unique_ptr<persist::Folders> folders_;
  std::unique_ptr<persist::UserSettings> settings_;
  std::unique_ptr<resource::Resources> resources_;
  std::unique_ptr<vm::ProjectConfig> project_config_;
  std::unique_ptr<vm::CompiledProgram> program_;
  std::optional<StartPoint> system_start_;
  // The script system: the object trees (the task tree), the engine side the
  // interpreter talks to, and the interpreter. Destroyed before the program.
  std::unique_ptr<image::ObjectTrees> trees_;
  std::unique_ptr<vm::InterpreterHost> script_host_;
  // What the layer commands load pictures with and report to.
  std::unique_ptr<image::ImageLoader> image_loader_;
  std::unique_ptr<commands::ImageCommandServices> image_services_;
  std::unique_ptr<vm::Interpreter> interpreter_;

  std::uint64_t archive_position_ = 0;
  // The executable whose appended block is read: this program, or a game's
  // own Windows executable named on the command line.
  std::string block_executable_;
  std::shared_ptr<const resource::PackIndex> pack_index_;
  const image::PixelRoutines* pixel_routines_ = nullptr;
  std::uint8_t os_code_ = 255;
  unsigned processor_count_ = 1;
  platform::DesktopMode desktop_;
  bool base_folder_read_only_ = false;
  std::uint32_t start_time_ms_ = 0;
  std::uint32_t play_timer_start_ms_ = 0;
  std::mt19937 random_;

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
