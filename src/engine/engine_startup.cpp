// The process entry's first steps and the initialisation sequence.
#include <string>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/startup_texts.h"
#include "commands/image_commands.h"
#include "display/window_composer.h"
#include "engine/engine.h"
#include "engine/game_executable.h"
#include "engine/os_code.h"
#include "engine/screen_size.h"
#include "engine/screensaver.h"
#include "image/image_loader.h"
#include "image/object_trees.h"
#include "image/pixel_routines.h"
#include "mireta_config.h"
#include "persist/folders.h"
#include "persist/user_settings.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/appended_block.h"
#include "resource/pack_index.h"
#include "resource/pack_reader.h"
#include "resource/resources.h"
#include "vm/compiled_program.h"
#include "vm/interpreter.h"

namespace mireta {
namespace {

// The engine as the interpreter sees it.
class EngineScriptHost final : public vm::InterpreterHost {
 public:
  explicit EngineScriptHost(Engine& engine) : engine_(engine) {}
  // Time comes from the engine clock, so scripts see the stepped time under --fixed-step.
  std::uint32_t now_ms() override { return engine_.clock().now_ms(); }
  std::uint64_t frame_counter_a() override { return engine_.frame_counter_a(); }
  std::uint64_t frame_counter_b() override { return engine_.frame_counter_b(); }
  void request_run_again() override { engine_.request_run_again(); }
  void set_restart(bool restart) override { engine_.flags().restart = restart; }
  void after_debug_command() override { engine_.corner_exit_check(); }
  // While paused, the interpreter hands the waiting to the engine; the result is passed back
  // unchanged.
  bool pump_while_paused() override { return engine_.wait_while_paused(); }

 private:
  Engine& engine_;
};

// Command-line arguments arrive as UTF-8; scripts see CP932.
std::string to_engine_text(const std::string& utf8) {
  // If the text has no CP932 form, the UTF-8 bytes are passed on as they are.
  auto cp932 = platform::utf8_to_cp932(utf8);
  return cp932 ? *cp932 : utf8;
}

}  // namespace

// The file name is what follows the last '/'; without a '/', rfind gives npos, npos + 1 wraps to 0
// and the whole path is kept. For "/opt/g/run" the name is "run", placed under the engine form of
// the game folder.
std::string Engine::executable_lock_name() const {
  // The game folder stands where the original executable's folder stood, so
  // the executable is named as if it lay there: the same game started twice
  // finds the first instance, two games never block each other.
  std::string file = folders_->executable_path.substr(folders_->executable_path.rfind('/') + 1);
  return lock_name_from_path(persist::engine_folder(folders_->executable_folder) +
                             platform::native_to_engine(file));
}

std::string Engine::folder_lock_name() const {
  return lock_name_from_path(persist::engine_folder(folders_->executable_folder));
}

// The startup lock is held while the folders are resolved and the executable lock is taken, and is
// released only after that; each failure to take a lock ends the start.
Engine::StartResult Engine::enter_process() {
  if (locks_.take_startup() != platform::LockResult::kAcquired) return StartResult::kEnd;
  persist::FolderInputs inputs;
  inputs.executable_path =
      options_.executable_path.empty() ? platform::executable_path() : options_.executable_path;
  // An empty game_dir is passed as "" so locate_game chooses the folder itself; a given folder is
  // made absolute first.
  GameLocation game =
      locate_game(options_.game_dir.empty() ? "" : platform::absolute_path(options_.game_dir));
  inputs.game_folder = game.game_folder;
  if (!options_.save_dir.empty()) inputs.save_dir = platform::absolute_path(options_.save_dir);
  folders_ =
      std::make_unique<persist::Folders>(persist::resolve_folders(inputs, platform_.environment()));
  // The appended block is read from the executable locate_game names, or from this executable when
  // it names none.
  block_executable_ =
      game.block_executable.empty() ? folders_->executable_path : game.block_executable;
  if (locks_.take_executable(executable_lock_name()) != platform::LockResult::kAcquired) {
    // The instance holding the lock is brought forward, and every lock this process holds is
    // dropped before it ends.
    locks_.raise_first_instance(executable_lock_name());
    locks_.release_all();
    return StartResult::kEnd;
  }
  locks_.release_startup();
  // The appended block is checked before the screen saver flag is read, because that flag comes
  // from the block.
  if (StartResult block = check_appended_block(); block != StartResult::kGoOn) return block;
  if (flags_.screen_saver) return handle_screen_saver_arguments();
  return StartResult::kGoOn;
}

Engine::StartResult Engine::check_appended_block() {
  auto file = platform::open_random_access(block_executable_);
  std::optional<std::uint64_t> built = file ? executable_built_length(*file) : std::nullopt;
  // The built length must be known, nonzero and fit in 32 bits; 0 or 4294967296 both fail here
  // with the same box as a missing length.
  if (!built || *built == 0 || *built > UINT32_MAX) {
    messages_.message_box("", startup_texts::kMissingBuiltLength);
    return StartResult::kFailed;
  }
  AppendedBlock block = read_appended_block(static_cast<std::uint32_t>(*built), *file);
  switch (block.status) {
    case AppendedBlockStatus::kMissingBuiltLength:
      messages_.message_box("", startup_texts::kMissingBuiltLength);
      return StartResult::kFailed;
    case AppendedBlockStatus::kArchiveOutOfRange:
      // A block that points past the end of the file: the packed data is damaged.
      messages_.show_message_args(msg::kPackFormatMismatch, true,
                                  platform::native_to_engine(block_executable_));
      return StartResult::kFailed;
    case AppendedBlockStatus::kPackaged:
      // A packaged executable turns on both pack modes and records where the archive starts for
      // scan_packs.
      flags_.appended_pack_mode = true;
      flags_.packed_release_mode = true;
      archive_position_ = block.archive_position;
      // The screen saver flag comes from the block whether or not it is packaged.
      flags_.screen_saver = block.screen_saver;
      break;
    case AppendedBlockStatus::kNotPackaged:
      flags_.screen_saver = block.screen_saver;
      break;
  }
  return StartResult::kGoOn;
}

Engine::StartResult Engine::handle_screen_saver_arguments() {
  // The arguments are given the same table form initialise builds, so the screen saver start reads
  // them as scripts would.
  std::vector<std::string> argv{options_.program_name};
  for (const auto& a : options_.game_args) argv.push_back(to_engine_text(a));
  switch (screen_saver_start(make_command_line_table(argv)).action) {
    case ScreenSaverAction::kStartNormally:
      return StartResult::kGoOn;
    case ScreenSaverAction::kShowInfoBox:
      messages_.message_box(kScreenSaverInfoCaption, kScreenSaverInfoText);
      return StartResult::kEnd;
    case ScreenSaverAction::kPreview:  // drawing into a foreign window comes with the display
    case ScreenSaverAction::kEndNow:
      return StartResult::kEnd;
  }
  // Values not listed in the switch end the run.
  return StartResult::kEnd;
}

Engine::StartResult Engine::initialise() {
  // Argument 0 is the program name and the game arguments follow, each turned into CP932 where
  // possible.
  std::vector<std::string> argv{to_engine_text(options_.program_name)};
  for (const auto& a : options_.game_args) argv.push_back(to_engine_text(a));
  command_line_ = make_command_line_table(argv);
  read_settings_and_folders();
  select_pixel_routines();
  // No Windows build number exists here: the query counts as failed.
  os_code_ = os_code_from_build(std::nullopt);
  processor_count_ = platform::processor_count();
  desktop_ = platform_.video().desktop_mode();
  if (os_refuses_start(os_code_)) {
    messages_.message_box(startup_texts::kErrorCaption, startup_texts::kOldWindows);
    return StartResult::kFailed;
  }
  // The pack reader's name-length table is a format constant
  // (resource/pack_format.h): nothing to build at run time.
  if (StartResult option = handle_command_line_option(); option != StartResult::kGoOn)
    return option;
  // Packs are scanned before the folder lock, so a failed scan ends the run without taking it.
  if (!scan_packs()) return StartResult::kFailed;
  // Another instance holds the game folder: it was brought forward instead.
  if (!flags_.appended_pack_mode && !take_folder_lock()) return StartResult::kEnd;
  // The generator is seeded with the engine time, so under --fixed-step every run draws the same
  // sequence.
  random_.seed(clock_.now_ms());
  resource::ResourceFolders rf{folders_->base_folder, folders_->save_folder,
                               folders_->save_folder_engine};
  // Resources are built only after the pack index exists, since the pack source reads from it.
  resources_ = std::make_unique<resource::Resources>(messages_, rf);
  resources_->set_appended_pack_mode(flags_.appended_pack_mode);
  resources_->set_pack_source(
      std::make_unique<resource::PackArchiveSource>(pack_index_, messages_));
  // The base folder counts as read-only when a write probe fails; scripts see this through
  // fill_system_facts.
  base_folder_read_only_ = !platform::probe_writable(folders_->base_folder);
  // Short-circuit order: the project config must be loaded before the screen size is checked, and
  // both before the windows start.
  if (!load_project_config() || !check_screen_size() ||
      !windows_.start_windows(settings_.get(), project_config_.get(), desktop_,
                              [this] { request_close(); }))
    return StartResult::kFailed;
  platform_.video().set_cursor_visible(false);
  platform_.video().set_cursor_visible(true);
  // The start time is taken once the windows exist, before joysticks are detected and scripts
  // started.
  start_time_ms_ = clock_.now_ms();
  input_.detect_joysticks();
  if (!start_script_system()) return StartResult::kFailed;
  play_timer_start_ms_ = clock_.now_ms();
  // Every timer base starts at the same moment, just after the script system came up.
  interpreter_->timers().base.fill(play_timer_start_ms_);
  // Last: everything the frame thread reads is in place before it starts.
  if (flags_.frame_thread) start_frame_thread();
  return StartResult::kGoOn;
}

// The settings words choose the pixel routines; MIRETA_PIXEL_ROUTINES=plain or
// =packed forces one set (to compare them when hunting a drawing fault).
void Engine::select_pixel_routines() {
  // An unset variable or any other value leaves the choice to the settings words.
  auto forced = platform_.environment().get("MIRETA_PIXEL_ROUTINES");
  image::RoutineChoice choice = image::RoutineChoice::kSettings;
  if (forced == "plain") choice = image::RoutineChoice::kForcePlain;
  if (forced == "packed") choice = image::RoutineChoice::kForcePacked;
  // The pointer keeps the routine set that the selector returns by reference.
  pixel_routines_ = &image::select_pixel_routines(settings_->use_mmx, settings_->use_sse2, choice);
}

void Engine::read_settings_and_folders() {
  settings_ = std::make_unique<persist::UserSettings>(
      persist::read_user_settings(folders_->executable_folder));
  int mode = persist::read_save_location_mode(folders_->executable_folder);
  std::optional<std::string> save_dir;
  // A save directory is passed only when one was given, made absolute like in enter_process.
  if (!options_.save_dir.empty()) save_dir = platform::absolute_path(options_.save_dir);
  persist::resolve_save_folder(*folders_, mode, save_dir);
}

Engine::StartResult Engine::handle_command_line_option() {
  // Only argument 1 is checked for a special option; anything unrecognised starts normally.
  switch (option_from_argument(command_line_.argument(1))) {
    case CommandLineOption::kNone:
      return StartResult::kGoOn;
    case CommandLineOption::kSettingsTool: {
      std::string program =
          folders_->executable_folder + std::string(startup_texts::kSettingsProgram);
      // The settings tool is started only if its file exists, and the run ends either way.
      if (platform::is_regular_file(program))
        platform_.spawner().spawn({program, std::string(startup_texts::kSettingsProgramOption)});
      return StartResult::kEnd;
    }
    case CommandLineOption::kInfo:
      messages_.set_caption(std::string(startup_texts::kLicenceCaption));
      messages_.show_message(msg::kLibraryNotices, true);
      return StartResult::kEnd;
  }
  return StartResult::kEnd;
}

bool Engine::scan_packs() {
  resource::PackScanInput input;
  input.game_folder = folders_->executable_folder;
  // In appended mode the pack inside the executable is scanned along with the game folder, from
  // the recorded archive position.
  if (flags_.appended_pack_mode) {
    input.appended = resource::AppendedPack{
        block_executable_, platform::native_to_engine(block_executable_), archive_position_};
  }
  auto index = resource::build_pack_index(input, messages_);
  if (!index) return false;
  // A pack that holds the config puts the run in packed release mode even without an appended
  // pack.
  if (index->holds_config()) flags_.packed_release_mode = true;
  // The index becomes shared and read-only; the pack source built in initialise reads it.
  pack_index_ = std::make_shared<const resource::PackIndex>(std::move(*index));
  return true;
}

bool Engine::take_folder_lock() {
  if (locks_.take_folder(folder_lock_name()) != platform::LockResult::kAcquired) {
    // On failure the instance found through the executable lock name is raised.
    locks_.raise_first_instance(executable_lock_name());
    locks_.release_all();
    return false;
  }
  // Once the folder lock is held it marks this instance, so the executable lock is let go.
  locks_.release_executable();
  return true;
}

std::optional<std::vector<std::uint8_t>> Engine::read_engine_file(std::string_view name) {
  return resources_->read_engine_file(name);
}

bool Engine::load_project_config() {
  auto reader = [this](std::string_view name) { return read_engine_file(name); };
  auto config = vm::load_project_config(reader, {desktop_.width, desktop_.height}, messages_);
  if (!config) return false;
  project_config_ = std::make_unique<vm::ProjectConfig>(std::move(*config));
  // The config's image and sound order codes decide in which order resource extensions are tried.
  resources_->set_extension_order(resource::extension_order_from_codes(
      project_config_->image_order, project_config_->sound_order));
  // initialise reads this flag last to decide whether to start the frame thread.
  flags_.frame_thread = project_config_->frame_thread;
  messages_.set_debug_mode(project_config_->debug_mode != 0);
  return true;
}

bool Engine::check_screen_size() {
  int width = project_config_->screen_width;
  int height = project_config_->screen_height;
  // In screen saver mode the config's size is overwritten, so the object trees created in
  // start_interpreter also get the desktop size.
  if (flags_.screen_saver) {
    // The screen saver's main screen is the desktop, for the window and the
    // display tree alike.
    width = project_config_->screen_width = desktop_.width;
    height = project_config_->screen_height = desktop_.height;
  }
  InitialWindowSize window = initial_window_size(width, height, desktop_);
  // Only the initial window width is checked against the limit; too large a width shows a size box
  // and an out-of-memory message.
  if (window.width > kMaxScreenWidth) {
    messages_.message_box("", startup_texts::kScreenTooLarge, width, height);
    messages_.show_message(msg::kOutOfMemory, true);
    return false;
  }
  return true;
}

bool Engine::start_script_system() {
  auto reader = [this](std::string_view name) { return read_engine_file(name); };
  // Without a script key on the command line the configured default key decrypts the scripts.
  program_ = std::make_unique<vm::CompiledProgram>(
      reader, messages_, options_.script_key.value_or(config::kDefaultScriptKey));
  // The interpreter starts before load_all, since it evaluates declaration texts while the program
  // loads; on any failure the interpreter is dropped before the program it was built on.
  if (!start_interpreter() || !program_->load_all()) {
    interpreter_.reset();
    program_.reset();
    request_close();
    return false;
  }
  start_image_commands();
  std::int32_t index = program_->find_label(startup_texts::kStartLabel);
  // find_label reports a missing label with a negative index.
  if (index < 0) {
    // Without its start label the game cannot begin: say so instead of
    // jumping nowhere.
    messages_.show_message_args(msg::kLabelNotFound, true, startup_texts::kStartLabel);
    request_close();
    return false;
  }
  // The index is known to be non-negative here, so the cast keeps its value.
  const vm::Label& label = program_->labels()[static_cast<std::size_t>(index)];
  if (!interpreter_->start_system(label)) {
    request_close();
    return false;
  }
  // The start label's script, command index and nesting depths are kept as the system start point.
  system_start_ = StartPoint{label.script_number, label.command_index, label.conditional_depth,
                             label.loop_depth};
  return true;
}

// The object trees and the interpreter, which also evaluates the initial
// texts of declarations while the program loads.
bool Engine::start_interpreter() {
  trees_ = std::make_unique<image::ObjectTrees>();
  // The trees take the config's screen size, which check_screen_size may have set to the desktop.
  if (!trees_->create(project_config_->screen_width, project_config_->screen_height, messages_))
    return false;
  script_host_ = std::make_unique<EngineScriptHost>(*this);
  // The interpreter is given the quit flag, which stops new script commands from starting.
  interpreter_ =
      std::make_unique<vm::Interpreter>(*program_, messages_, *script_host_, *trees_, flags_.quit);
  interpreter_->use_random(random_);  // MATH draws from the engine's generator
  interpreter_->attach_input(input_.devices());
  // The evaluator must be set before load_all calls it for declaration texts.
  program_->set_text_evaluator(interpreter_->declaration_text_evaluator());
  fill_system_facts();
  // The display starts only once the trees exist, because window 0's root is taken from them.
  windows_.start_display(settings_.get(), processor_count_, pixel_routines_, trees_.get());
  return true;
}

// The layer and frame-sequence commands, once the command names are known.
void Engine::start_image_commands() {
  image_loader_ = std::make_unique<image::ImageLoader>(
      *resources_, messages_, platform_.clock(),
      std::string(interpreter_->command_name(qbn::kSlotLayerSet)));
  image_services_ = std::make_unique<commands::ImageCommandServices>();
  image_services_->loader = image_loader_.get();
  image_services_->resources = resources_.get();
  image_services_->mouse_position = [this](int window, std::int64_t& x, std::int64_t& y) {
    const input::MousePosition mouse = input_.devices().mouse(window);
    x = mouse.x;
    y = mouse.y;
    // The position is always reported as found; the values come from the input devices for that
    // window.
    return true;
  };
  image_services_->compose_layer_set = [this](image::ObjectNode& node) {
    display::WindowComposer* composer = windows_.composer();
    // Without a composer nothing is composed and 0 is returned.
    return composer != nullptr ? composer->compose_now(node) : 0;
  };
  interpreter_->attach_image_services(*image_services_);
  commands::install_image_commands(*interpreter_);
}

void Engine::fill_system_facts() {
  vm::SystemFacts& facts = interpreter_->facts();
  facts.os_code = os_code_;
  facts.base_read_only = base_folder_read_only_;
  facts.debug_mode = project_config_->debug_mode != 0;
  // Argument 0 and the count arguments after it are copied, so count + 1 entries.
  facts.arguments.assign(
      command_line_.entries.begin(),
      command_line_.entries.begin() + static_cast<std::ptrdiff_t>(command_line_.count + 1));
  // Each v from 103 to 107 becomes a FolderString, stored in slots 0 to 4.
  for (int v = 103; v <= 107; ++v)
    facts.folders[static_cast<std::size_t>(v - 103)] =
        persist::folder_string(*folders_, static_cast<persist::FolderString>(v));
  facts.desktop_width = desktop_.width;
  facts.desktop_height = desktop_.height;
  facts.save_folder_choice = folders_->save_location_mode;
  // The start time is the current local time, worked out from the engine time.
  facts.start_time = vm::current_local_time(clock_.now_ms());
  vm::EngineSettings& settings = interpreter_->settings();
  // Scripts see the game size from the config, which check_screen_size may have replaced with the
  // desktop size.
  settings.game_width = project_config_->screen_width;
  settings.game_height = project_config_->screen_height;
}

}  // namespace mireta
