// The process entry's first steps and the initialisation sequence.
#include "engine/startup_sequence.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/startup_texts.h"
#include "commands/desktop_commands.h"
#include "commands/image_commands.h"
#include "commands/message_commands.h"
#include "commands/save_commands.h"
#include "commands/system_commands.h"
#include "display/screen_modes.h"
#include "display/window_composer.h"
#include "engine/desktop_frame.h"
#include "engine/game_executable.h"
#include "engine/os_code.h"
#include "engine/screen_size.h"
#include "engine/screensaver.h"
#include "engine/sound_output.h"
#include "image/image_loader.h"
#include "image/object_trees.h"
#include "image/pixel_routines.h"
#include "mireta_config.h"
#include "persist/folders.h"
#include "persist/game_identity.h"
#include "persist/user_settings.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/appended_block.h"
#include "resource/pack_index.h"
#include "resource/pack_reader.h"
#include "resource/resources.h"
#include "text/face_config.h"
#include "text/fonts.h"
#include "vm/compiled_program.h"
#include "vm/interpreter.h"

namespace mireta {
namespace {

// Command-line arguments arrive as UTF-8; scripts see CP932.
std::string to_engine_text(const std::string& utf8) {
  // When the text cannot be converted to CP932, the UTF-8 text is passed on unchanged.
  auto cp932 = platform::utf8_to_cp932(utf8);
  return cp932 ? *cp932 : utf8;
}

}  // namespace

// Only references are kept, except close_, which is moved in. The parts must outlive this sequence
// and every closure it installs in the services.
StartupSequence::StartupSequence(Parts parts)
    : platform_(parts.platform),
      options_(parts.options),
      flags_(parts.flags),
      messages_(parts.messages),
      clock_(parts.clock),
      locks_(parts.locks),
      input_(parts.input),
      windows_(parts.windows),
      game_(parts.game),
      log_(parts.log),
      close_(std::move(parts.close)) {}

StartupSequence::~StartupSequence() = default;

std::string StartupSequence::executable_lock_name() const {
  // The game folder stands where the original executable's folder stood, so
  // the executable is named as if it lay there: the same game started twice
  // finds the first instance, two games never block each other.
  std::string file =
      game_.folders->executable_path.substr(game_.folders->executable_path.rfind('/') + 1);
  return lock_name_from_path(persist::engine_folder(game_.folders->executable_folder) +
                             platform::native_to_engine(file));
}

// One lock per game folder. take_folder_lock() takes it once the packs have been scanned.
std::string StartupSequence::folder_lock_name() const {
  return lock_name_from_path(persist::engine_folder(game_.folders->executable_folder));
}

StartupSequence::Result StartupSequence::enter_process() {
  // The start-up lock puts instances starting at the same moment in order. When it cannot be had,
  // this process ends without any message.
  if (locks_.take_startup() != platform::LockResult::kAcquired) return Result::kEnd;
  persist::FolderInputs inputs;
  // An executable path given in the options wins over the running process's own path.
  inputs.executable_path =
      options_.executable_path.empty() ? platform::executable_path() : options_.executable_path;
  GameLocation game =
      locate_game(options_.game_dir.empty() ? "" : platform::absolute_path(options_.game_dir));
  inputs.game_folder = game.game_folder;
  if (!options_.save_dir.empty()) inputs.save_dir = platform::absolute_path(options_.save_dir);
  game_.folders =
      std::make_unique<persist::Folders>(persist::resolve_folders(inputs, platform_.environment()));
  // The appended block is looked for in the executable that locate_game names, or in the
  // executable itself when it names none.
  block_executable_ =
      game.block_executable.empty() ? game_.folders->executable_path : game.block_executable;
  log_.line(std::string("mireta ") + config::kVersion);
  log_.line("game folder " + game_.folders->executable_folder);
  // When another instance holds this executable's lock, that instance is brought forward, and this
  // one gives up every lock it holds and ends.
  if (locks_.take_executable(executable_lock_name()) != platform::LockResult::kAcquired) {
    locks_.raise_first_instance(executable_lock_name());
    locks_.release_all();
    return Result::kEnd;
  }
  // The start-up lock is released only after the executable lock is held, so an instance that
  // takes the start-up lock next meets the executable lock.
  locks_.release_startup();
  if (Result block = check_appended_block(); block != Result::kGoOn) return block;
  if (flags_.screen_saver) return handle_screen_saver_arguments();
  return Result::kGoOn;
}

StartupSequence::Result StartupSequence::check_appended_block() {
  auto file = platform::open_random_access(block_executable_);
  std::optional<std::uint64_t> built = file ? executable_built_length(*file) : std::nullopt;
  // An unopened file, a zero length and a length beyond 32 bits all count as a missing built
  // length, because read_appended_block takes a 32-bit length.
  if (!built || *built == 0 || *built > UINT32_MAX) {
    messages_.message_box("", startup_texts::kMissingBuiltLength);
    return Result::kFailed;
  }
  AppendedBlock block = read_appended_block(static_cast<std::uint32_t>(*built), *file);
  switch (block.status) {
    case AppendedBlockStatus::kMissingBuiltLength:
      messages_.message_box("", startup_texts::kMissingBuiltLength);
      return Result::kFailed;
    case AppendedBlockStatus::kArchiveOutOfRange:
      // A block that points past the end of the file: the packed data is damaged.
      messages_.show_message_args(msg::kPackFormatMismatch, true,
                                  platform::native_to_engine(block_executable_));
      return Result::kFailed;
    case AppendedBlockStatus::kPackaged:
      log_.line("game data appended to " + block_executable_);
      // Packed data inside the executable marks a packaged release. archive_position_ is where
      // scan_packs() will register the appended pack.
      flags_.appended_pack_mode = true;
      flags_.packed_release_mode = true;
      archive_position_ = block.archive_position;
      // In both cases the screen-saver flag is set from the block, replacing the earlier value;
      // enter_process() tests it next.
      flags_.screen_saver = block.screen_saver;
      break;
    case AppendedBlockStatus::kNotPackaged:
      flags_.screen_saver = block.screen_saver;
      break;
  }
  return Result::kGoOn;
}

StartupSequence::Result StartupSequence::handle_screen_saver_arguments() {
  // The program name goes in as given and the arguments are converted to CP932, so argument 1 is
  // the first switch.
  std::vector<std::string> argv{options_.program_name};
  for (const auto& a : options_.game_args) argv.push_back(to_engine_text(a));
  switch (screen_saver_start(make_command_line_table(argv)).action) {
    case ScreenSaverAction::kStartNormally:
      return Result::kGoOn;
    case ScreenSaverAction::kShowInfoBox:
      messages_.message_box(kScreenSaverInfoCaption, kScreenSaverInfoText);
      return Result::kEnd;
    case ScreenSaverAction::kPreview:  // drawing into a foreign window comes with the display
    case ScreenSaverAction::kEndNow:
      return Result::kEnd;
  }
  // Reached only for a value outside the enum; the run ends.
  return Result::kEnd;
}

StartupSequence::Result StartupSequence::initialise() {
  std::vector<std::string> argv{to_engine_text(options_.program_name)};
  for (const auto& a : options_.game_args) argv.push_back(to_engine_text(a));
  // The table is kept in game_: handle_command_line_option() reads its argument 1, and
  // fill_system_facts() copies it for the scripts.
  game_.command_line = make_command_line_table(argv);
  // Settings come first, because select_pixel_routines() reads their MMX and SSE2 words.
  read_settings_and_folders();
  select_pixel_routines();
  start_fonts();
  // No Windows build number exists here: the query counts as failed.
  os_code_ = os_code_from_build(std::nullopt);
  processor_count_ = platform::processor_count();
  game_.desktop = platform_.video().desktop_mode();
  if (os_refuses_start(os_code_)) {
    messages_.message_box(startup_texts::kErrorCaption, startup_texts::kOldWindows);
    return Result::kFailed;
  }
  // The pack reader's name-length table is a format constant
  // (resource/pack_format.h): nothing to build at run time.
  if (Result option = handle_command_line_option(); option != Result::kGoOn) return option;
  if (!scan_packs()) return Result::kFailed;
  // Another instance holds the game folder: it was brought forward instead.
  if (!flags_.appended_pack_mode && !take_folder_lock()) return Result::kEnd;
  // The generator is seeded with the clock's current millisecond reading.
  game_.random.seed(clock_.now_ms());
  resource::ResourceFolders rf{game_.folders->base_folder, game_.folders->save_folder,
                               game_.folders->save_folder_engine};
  game_.resources = std::make_unique<resource::Resources>(messages_, rf);
  game_.resources->set_appended_pack_mode(flags_.appended_pack_mode);
  game_.resources->set_pack_source(
      std::make_unique<resource::PackArchiveSource>(pack_index_, messages_));
  // Whether the base folder can be written is probed once here; fill_system_facts() later hands
  // the result to the scripts.
  game_.base_folder_read_only = !platform::probe_writable(game_.folders->base_folder);
  // The config must load first, since the screen check and the windows read the sizes it sets. The
  // || chain stops at the first failing step.
  if (!load_project_config() || !check_screen_size() ||
      !windows_.start_windows(game_.settings.get(), game_.project_config.get(), game_.desktop,
                              player_.display, close_))
    return Result::kFailed;
  log_display();
  platform_.video().set_cursor_visible(false);
  platform_.video().set_cursor_visible(true);
  // start_time_ms_ is taken after the windows are up and before the script system loads.
  start_time_ms_ = clock_.now_ms();
  input_.detect_joysticks();
  if (!start_script_system()) return Result::kFailed;
  // The play timer starts after the script system is up, so program loading falls outside it.
  // Every base timer starts from this same reading.
  play_timer_start_ms_ = clock_.now_ms();
  game_.interpreter->timers().base.fill(play_timer_start_ms_);
  return Result::kGoOn;
}

// The settings words choose the pixel routines; MIRETA_PIXEL_ROUTINES=plain or
// =packed forces one set (to compare them when hunting a drawing fault).
void StartupSequence::select_pixel_routines() {
  // Any other value, or none, leaves the choice to the settings words.
  auto forced = platform_.environment().get("MIRETA_PIXEL_ROUTINES");
  image::RoutineChoice choice = image::RoutineChoice::kSettings;
  if (forced == "plain") choice = image::RoutineChoice::kForcePlain;
  if (forced == "packed") choice = image::RoutineChoice::kForcePacked;
  game_.pixel_routines =
      &image::select_pixel_routines(game_.settings->use_mmx, game_.settings->use_sse2, choice);
  // The player options are read here, after the settings, and later feed the windows and the
  // sound.
  read_player_options();
}

void StartupSequence::read_settings_and_folders() {
  game_.settings = std::make_unique<persist::UserSettings>(
      persist::read_user_settings(game_.folders->executable_folder));
  int mode = persist::read_save_location_mode(game_.folders->executable_folder);
  std::optional<std::string> save_dir;
  // The save option reaches the folders twice: enter_process() gave it to resolve_folders(), and
  // here it goes to resolve_save_folder() along with the save-location mode read from the
  // executable folder.
  if (!options_.save_dir.empty()) save_dir = platform::absolute_path(options_.save_dir);
  persist::resolve_save_folder(*game_.folders, mode, save_dir);
  log_.line("save folder " + game_.folders->save_folder);
}

// display.conf and the command line's choices, once for the windows and sound.
void StartupSequence::read_player_options() {
  std::vector<std::string> errors;
  // Each error is printed to stderr and also written to the log.
  player_ = mireta::read_player_options(platform_.environment(), options_.player_settings, errors);
  for (const std::string& e : errors) {
    std::fprintf(stderr, "mireta: %s\n", e.c_str());
    log_.line(e);
  }
}

// The desktop the game runs on and the window it got.
void StartupSequence::log_display() {
  // When logging is off, nothing is queried.
  if (!log_.active()) return;
  platform::Video& video = platform_.video();
  log_.line("video driver " + video.driver_name());
  // snprintf cuts each line at 159 characters plus the terminator.
  char text[160];
  std::snprintf(text, sizeof text, "desktop %dx%d, %d bits, %d Hz", game_.desktop.width,
                game_.desktop.height, game_.desktop.bits_per_pixel, game_.desktop.refresh_rate);
  log_.line(text);
  // Only display 0 is described; when its information cannot be had, the mode list is left out.
  if (auto info = video.display_info(0)) {
    std::string modes = "screen modes";
    for (const platform::DisplayMode& m : info->modes)
      modes += " " + std::to_string(m.width) + "x" + std::to_string(m.height) + "/" +
               std::to_string(m.bits);
    log_.line(modes);
  }
  int w = 0, h = 0;
  // When view_size reports failure for window 0, the window line is left out.
  if (video.view_size(0, w, h)) {
    std::snprintf(text, sizeof text, "window %dx%d for a game of %dx%d%s", w, h,
                  game_.project_config->screen_width, game_.project_config->screen_height,
                  video.full_screen(0) ? ", full screen" : "");
    log_.line(text);
  }
}

StartupSequence::Result StartupSequence::handle_command_line_option() {
  // Only argument 1 chooses the option; any later arguments are not looked at here.
  switch (option_from_argument(game_.command_line.argument(1))) {
    case CommandLineOption::kNone:
      return Result::kGoOn;
    case CommandLineOption::kSettingsTool: {
      std::string program =
          game_.folders->executable_folder + std::string(startup_texts::kSettingsProgram);
      // The settings tool is spawned only when it exists as a regular file in the executable
      // folder. The run ends either way.
      if (platform::is_regular_file(program))
        platform_.spawner().spawn({program, std::string(startup_texts::kSettingsProgramOption)});
      return Result::kEnd;
    }
    case CommandLineOption::kInfo:
      messages_.set_caption(std::string(startup_texts::kLicenceCaption));
      messages_.show_message(msg::kLibraryNotices, true);
      return Result::kEnd;
  }
  // Reached only for a value outside the enum; the run ends.
  return Result::kEnd;
}

bool StartupSequence::scan_packs() {
  resource::PackScanInput input;
  input.game_folder = game_.folders->executable_folder;
  // In appended mode, the pack inside the executable is registered with its native path, its name
  // in engine text and the archive offset from the block.
  if (flags_.appended_pack_mode) {
    input.appended = resource::AppendedPack{
        block_executable_, platform::native_to_engine(block_executable_), archive_position_};
  }
  auto index = resource::build_pack_index(input, messages_);
  if (!index) return false;
  // A pack that holds the config turns on packed release mode even without an appended block.
  if (index->holds_config()) flags_.packed_release_mode = true;
  for (const resource::RegisteredPack& pack : index->packs()) log_.line("pack " + pack.native_path);
  if (index->packs().empty()) log_.line("no packs");
  // Shared with the PackArchiveSource that initialise() builds, which keeps its own reference.
  pack_index_ = std::make_shared<const resource::PackIndex>(std::move(*index));
  return true;
}

bool StartupSequence::take_folder_lock() {
  // On failure, the instance found under the executable lock name is raised, as in
  // enter_process().
  if (locks_.take_folder(folder_lock_name()) != platform::LockResult::kAcquired) {
    locks_.raise_first_instance(executable_lock_name());
    locks_.release_all();
    return false;
  }
  // Once the folder lock is held, the executable lock is no longer needed and is released.
  locks_.release_executable();
  return true;
}

std::optional<std::vector<std::uint8_t>> StartupSequence::read_engine_file(std::string_view name) {
  return game_.resources->read_engine_file(name);
}

bool StartupSequence::load_project_config() {
  // Reads go through game_.resources, so initialise() builds the resources before calling this.
  auto reader = [this](std::string_view name) { return read_engine_file(name); };
  auto config =
      vm::load_project_config(reader, {game_.desktop.width, game_.desktop.height}, messages_);
  if (!config) return false;
  game_.project_config = std::make_unique<vm::ProjectConfig>(std::move(*config));
  // The config's image and sound codes set the order in which file extensions are tried.
  game_.resources->set_extension_order(resource::extension_order_from_codes(
      game_.project_config->image_order, game_.project_config->sound_order));
  flags_.frame_thread = game_.project_config->frame_thread;
  messages_.set_debug_mode(game_.project_config->debug_mode != 0);
  return true;
}

bool StartupSequence::check_screen_size() {
  int width = game_.project_config->screen_width;
  int height = game_.project_config->screen_height;
  if (flags_.screen_saver) {
    // The screen saver's main screen is the desktop, for the window and the
    // display tree alike.
    width = game_.project_config->screen_width = game_.desktop.width;
    height = game_.project_config->screen_height = game_.desktop.height;
  }
  InitialWindowSize window = initial_window_size(width, height, game_.desktop);
  // Only the width is checked. Example: an initial window wider than kMaxScreenWidth shows the
  // size box and then the out-of-memory message, and start-up fails.
  if (window.width > kMaxScreenWidth) {
    messages_.message_box("", startup_texts::kScreenTooLarge, width, height);
    messages_.show_message(msg::kOutOfMemory, true);
    return false;
  }
  return true;
}

bool StartupSequence::start_script_system() {
  // The program keeps its reader, and outlives this start-up.
  auto reader = [&game = game_](std::string_view name) {
    return game.resources->read_engine_file(name);
  };
  // Without a script key in the options, the configured default key is used.
  game_.program = std::make_unique<vm::CompiledProgram>(
      reader, messages_, options_.script_key.value_or(config::kDefaultScriptKey));
  // The interpreter must exist before load_all(), because it evaluates declaration texts while the
  // program loads. On failure the interpreter is dropped before the program it refers to.
  if (!start_interpreter() || !game_.program->load_all()) {
    game_.interpreter.reset();
    game_.program.reset();
    close_();
    return false;
  }
  // On these failures the interpreter and program stay in game_; only close_ runs.
  if (!start_image_commands() || !start_sound()) {
    close_();
    return false;
  }
  std::int32_t index = game_.program->find_label(startup_texts::kStartLabel);
  if (index < 0) {
    // Without its start label the game cannot begin: say so instead of
    // jumping nowhere.
    messages_.show_message_args(msg::kLabelNotFound, true, startup_texts::kStartLabel);
    close_();
    return false;
  }
  // index is non-negative here, so the cast to size_t stays in range.
  const vm::Label& label = game_.program->labels()[static_cast<std::size_t>(index)];
  if (!game_.interpreter->start_system(label)) {
    close_();
    return false;
  }
  // The start label's script, command index and nesting depths are kept as the system's start
  // point.
  game_.system_start = StartPoint{label.script_number, label.command_index, label.conditional_depth,
                                  label.loop_depth};
  return true;
}

// The object trees and the interpreter, which also evaluates the initial
// texts of declarations while the program loads.
bool StartupSequence::start_interpreter() {
  // The trees take the config's screen size; for a screen saver, check_screen_size() has already
  // set it to the desktop.
  game_.trees = std::make_unique<image::ObjectTrees>();
  if (!game_.trees->create(game_.project_config->screen_width, game_.project_config->screen_height,
                           messages_))
    return false;
  game_.interpreter = std::make_unique<vm::Interpreter>(
      *game_.program, messages_, *game_.script_host, *game_.trees, flags_.quit);
  game_.interpreter->use_random(game_.random);  // MATH draws from the engine's generator
  game_.interpreter->attach_input(input_.devices());
  // From here on, the program's declarations can have their initial texts evaluated by this
  // interpreter.
  game_.program->set_text_evaluator(game_.interpreter->declaration_text_evaluator());
  fill_system_facts();
  windows_.start_display(game_.settings.get(), processor_count_, game_.pixel_routines,
                         game_.trees.get());
  return true;
}

// The installed fonts, with the built-in table of faces standing in for the
// Windows faces games ask for.
// The installed faces, with the player's substitutions (fonts.conf in the
// configuration folder) before the built-in ones.
void StartupSequence::start_fonts() {
  // Errors in the player's substitutions go to stderr only; the fonts are started anyway.
  std::vector<std::string> errors;
  std::vector<text::FaceSubstitution> substitutions =
      text::player_face_substitutions(persist::config_home(platform_.environment()), errors);
  for (const std::string& e : errors) std::fprintf(stderr, "mireta: %s\n", e.c_str());
  game_.fonts = std::make_unique<text::Fonts>(text::FontList::enumerate(nullptr),
                                              std::move(substitutions), messages_);
  if (log_.active()) log_fonts();
}

// Which installed face stands in for each face a game may ask for.
void StartupSequence::log_fonts() {
  const text::FontList& list = game_.fonts->list();
  const auto& table = game_.fonts->substitutions();
  log_.line(std::to_string(list.size()) + " font faces installed");
  if (list.empty()) return;
  // Reached only when at least one face is installed, so list[first] is read only from a non-empty
  // list.
  const std::size_t first = text::choose_default_face(list, table);
  log_.line("default face " + platform::cp932_to_utf8(list[first].name) + " (" +
            list[first].regular.path + ")");
  std::vector<std::string> wanted;
  // A wanted face named by several substitutions is logged once; `wanted` collects the names
  // already done.
  for (const text::FaceSubstitution& s : table) {
    if (std::find(wanted.begin(), wanted.end(), s.wanted) != wanted.end()) continue;
    wanted.push_back(s.wanted);
    const std::optional<std::size_t> face = text::find_face(list, s.wanted, table);
    log_.line("face " + platform::cp932_to_utf8(s.wanted) + " -> " +
              (face ? platform::cp932_to_utf8(list[*face].name) : std::string("none installed")));
  }
}

// The layer, frame-sequence, save, message and font commands, once the
// command names are known; false after 100010 when the message record
// cannot be had.
bool StartupSequence::start_image_commands() {
  // The loader is given the script's own name for the layer-set command, read from the
  // interpreter.
  game_.image_loader = std::make_unique<image::ImageLoader>(
      *game_.resources, messages_, platform_.clock(),
      std::string(game_.interpreter->command_name(qbn::kSlotLayerSet)));
  game_.image_services = std::make_unique<commands::ImageCommandServices>();
  game_.image_services->loader = game_.image_loader.get();
  game_.image_services->resources = game_.resources.get();
  // Always reports success, with the input devices' mouse position for the given window.
  game_.image_services->mouse_position = [&input = input_](int window, std::int64_t& x,
                                                           std::int64_t& y) {
    const input::MousePosition mouse = input.devices().mouse(window);
    x = mouse.x;
    y = mouse.y;
    return true;
  };
  game_.image_services->compose_layer_set = [&windows = windows_](image::ObjectNode& node) {
    display::WindowComposer* composer = windows.composer();
    // Gives 0 while there is no composer.
    return composer != nullptr ? composer->compose_now(node) : 0;
  };
  game_.image_services->routines = game_.pixel_routines;
  game_.image_services->fonts = game_.fonts.get();
  // The pool is looked up on each call and is null while there is no composer.
  game_.image_services->workers = [&windows = windows_]() -> display::WorkerPool* {
    display::WindowComposer* composer = windows.composer();
    return composer != nullptr ? &composer->pool() : nullptr;
  };
  game_.interpreter->services().attach(*game_.image_services);
  commands::install_image_commands(*game_.interpreter);
  game_.save_services = std::make_unique<commands::SaveServices>();
  game_.save_services->save_folder = game_.folders->save_folder;
  // A save cut short by a crash leaves its temporary file; the save file
  // itself is whole (the old or the new one).
  persist::remove_interrupted_saves(game_.save_services->save_folder);
  game_.save_services->reset_frame_timer = [&windows = windows_] { windows.reset_pacing(); };
  // After the scripts write files, the resources forget the loose files they failed to find, so
  // files written since then can be found.
  game_.save_services->files_written = [&game = game_] { game.resources->forget_loose_misses(); };
  game_.interpreter->services().attach(*game_.save_services);
  commands::install_save_commands(*game_.interpreter);
  game_.message_services = commands::MessageServices::make(*game_.fonts, &input_.devices().table());
  // A failure to make the message services is reported as out of memory, and start-up stops.
  if (!game_.message_services) {
    messages_.show_message(msg::kOutOfMemory, true);
    return false;
  }
  commands::install_message_commands(*game_.interpreter, *game_.message_services);
  start_desktop_commands();
  start_system_commands();
  return true;
}

// The window, menu, cursor and tray commands; their window changes run on
// the main thread.
void StartupSequence::start_desktop_commands() {
  game_.desktop_services = std::make_unique<commands::DesktopServices>();
  commands::DesktopServices& desk = *game_.desktop_services;
  // The services outlive this start-up: they hold the engine's own parts,
  // never this object.
  WindowPresenter& windows = windows_;
  InputPump& input = input_;
  GameParts& game = game_;
  Messages& messages = messages_;
  platform::Video& video = platform_.video();
  desk.composer = windows_.composer();
  // The work runs on the main thread and is skipped when no screen modes exist at that moment.
  desk.on_main = [&windows](const std::function<void(display::ScreenModes&)>& work) {
    windows.run_on_main_thread([&windows, &work] {
      if (display::ScreenModes* modes = windows.modes()) work(*modes);
    });
  };
  desk.output_offset = [&windows](std::int32_t& x, std::int32_t& y) {
    const display::WindowComposer* composer = windows.composer();
    const display::Point p = composer != nullptr ? composer->last_offset() : display::Point{};
    x = p.x;
    y = p.y;
  };
  // The mouse in game coordinates, placed in the picture's output.
  desk.cursor_in_client = [&windows, &input, &game](std::int32_t& x, std::int32_t& y) {
    const input::MousePosition mouse = input.devices().mouse(0);
    const display::WindowComposer* composer = windows.composer();
    std::int32_t ox = 0, oy = 0;
    x = mouse.x;
    y = mouse.y;
    // Without a composer or a config, the raw mouse position is returned unchanged.
    if (composer == nullptr || !game.project_config) return true;
    const display::Size out = composer->last_output();
    const std::int64_t gw = game.project_config->screen_width;
    const std::int64_t gh = game.project_config->screen_height;
    // Example: a 640x480 game in 1280x960 output with offset (10,20) turns mouse (100,50) into
    // (210,120). The product is taken in 64 bits so that it cannot overflow.
    if (out.w > 0 && out.h > 0 && gw > 0 && gh > 0) {
      x = static_cast<std::int32_t>(mouse.x * std::int64_t{out.w} / gw);
      y = static_cast<std::int32_t>(mouse.y * std::int64_t{out.h} / gh);
    }
    const display::Point p = composer->last_offset();
    ox = p.x;
    oy = p.y;
    x += ox;
    y += oy;
    return true;
  };
  desk.mouse_in_picture = [&input](std::int32_t& x, std::int32_t& y) {
    const input::MousePosition mouse = input.devices().mouse(0);
    x = mouse.x;
    y = mouse.y;
  };
  desk.box = [&messages](const std::string& text) { messages.message_box("", "%s", text); };
  // The menu handler is installed only when screen modes exist now; otherwise menu commands reach
  // no events.
  if (display::ScreenModes* modes = windows.modes()) {
    display::WindowScriptEvents& events = modes->script_events();
    video.set_menu_command_handler([&events](int id) {
      // Only the low 16 bits of the id are kept, and menu_command_new is set with each command.
      events.menu_command = id & 0xFFFF;
      events.menu_command_new = true;
    });
  }
  desk.look = std::make_unique<commands::MenuLook>(game_.fonts ? &game_.fonts->list() : nullptr);
  desk.track_popup = [&windows, &video, &game](const commands::MenuSet& set, int first,
                                               std::int32_t x, std::int32_t y) {
    display::WindowComposer* composer = windows.composer();
    if (composer == nullptr) return std::uint32_t{0};
    // Gives 0 while there is no composer.
    return track_popup_menu(set, first, x, y, video, *composer, *game.desktop_services);
  };
  // Only window 0 gets the menu strip painted over it, and only while a composer exists.
  windows.set_overlay([&windows, &game](int index, platform::PresentFrame& frame) {
    const display::WindowComposer* composer = windows.composer();
    if (index == 0 && composer != nullptr)
      paint_menu_strip(*game.desktop_services, *composer, frame);
  });
  commands::install_desktop_commands(*game_.interpreter, desk);
}

// The clipboard, file, dialog and registry commands. Script-named files
// stay inside the game's folders, the save folder and the brand's folders.
void StartupSequence::start_system_commands() {
  const persist::Folders& f = *game_.folders;
  auto services = std::make_unique<commands::SystemServices>();
  services->resources = game_.resources.get();
  // The brand folders are kBrand followed by _SaveData, placed under the app-data and documents
  // folders.
  const std::string brand = std::string(persist::kBrand) + "_SaveData";
  services->paths =
      resource::PathChecker(f.base_folder, {f.executable_folder, f.save_folder,
                                            platform::join_path(f.app_data_folder, brand),
                                            platform::join_path(f.documents_folder, brand)});
  services->save_folder = f.save_folder;
  services->clipboard = &platform_.clipboard();
  services->on_desktop_thread = [&windows = windows_](const std::function<void()>& work) {
    windows.run_on_main_thread(work);
  };
  services->spawner = &platform_.spawner();
  services->dropped_paths = [&windows = windows_] {
    std::vector<std::string> native;
    // Dropped paths arrive in engine text and are converted to native paths for the commands.
    for (const std::string& p : windows.dropped_paths())
      native.push_back(platform::engine_to_native(p));
    return native;
  };
  const std::string registry_path =
      system::registry_file_path(persist::config_home(platform_.environment()), f.base_folder);
  platform::ReadResult registry = platform::read_file(registry_path);
  // When the registry file cannot be read, nothing is parsed and services->registry is left as
  // constructed. Parse errors are printed with the file's path, and the parse result is kept.
  if (registry.status == platform::ReadStatus::kOk) {
    std::vector<std::string> errors;
    services->registry = system::RegistryFile::parse(
        std::string_view(reinterpret_cast<const char*>(registry.bytes.data()),
                         registry.bytes.size()),
        errors);
    for (const std::string& e : errors)
      std::fprintf(stderr, "mireta: %s: %s\n", registry_path.c_str(), e.c_str());
  }
  // The services move into game_ before being attached, so the interpreter refers to the object
  // game_ owns.
  game_.system_services = std::move(services);
  game_.interpreter->services().attach(*game_.system_services);
  commands::install_system_commands(*game_.interpreter);
}

// The output device and the sound channels; false when the game requires
// sound and there is none.
bool StartupSequence::start_sound() {
  game_.sound = std::make_unique<SoundOutput>(clock_);
  // A game without settings gets movie backend 1.
  const bool started =
      game_.sound->start({messages_, flags_, *game_.resources, *game_.trees, *game_.interpreter,
                          platform_, game_.project_config->sound_mode, player_.sound,
                          game_.settings ? game_.settings->movie_backend : 1});
  if (sound::SoundSystem* system = game_.sound->system())
    log_.line("audio driver " + system->device().driver_name() + ", " +
              std::to_string(system->device().rate()) + " Hz, volume " +
              std::to_string(player_.sound.volume) + "%");
  else
    log_.line("no sound (the game's setting)");
  // The movie is laid over window 0 by the presenter.
  windows_.attach_movie(game_.sound->movie());
  return started;
}

void StartupSequence::fill_system_facts() {
  vm::SystemFacts& facts = game_.interpreter->facts();
  facts.os_code = os_code_;
  facts.base_read_only = game_.base_folder_read_only;
  facts.debug_mode = game_.project_config->debug_mode != 0;
  // Copies count + 1 entries: the program name at index 0 and then count arguments.
  facts.arguments.assign(game_.command_line.entries.begin(),
                         game_.command_line.entries.begin() +
                             static_cast<std::ptrdiff_t>(game_.command_line.count + 1));
  // Folder strings 103 to 107 fill facts.folders[0] to [4]; for example, 105 goes to index 2.
  for (int v = 103; v <= 107; ++v)
    facts.folders[static_cast<std::size_t>(v - 103)] =
        persist::folder_string(*game_.folders, static_cast<persist::FolderString>(v));
  facts.desktop_width = game_.desktop.width;
  facts.desktop_height = game_.desktop.height;
  facts.save_folder_choice = game_.folders->save_location_mode;
  // The start time is the local time for the clock's current milliseconds.
  facts.start_time = vm::current_local_time(clock_.now_ms());
  vm::EngineSettings& settings = game_.interpreter->settings();
  // For a screen saver, these are already the desktop size.
  settings.game_width = game_.project_config->screen_width;
  settings.game_height = game_.project_config->screen_height;
}

}  // namespace mireta
