// What start-up makes for one run of one game: the command line, the
// folders and settings, the resources, the program and the script system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "engine/command_line_table.h"
#include "platform/platform.h"

namespace mireta {

namespace persist {
struct Folders;
struct UserSettings;
}  // namespace persist
namespace resource {
class Resources;
}
namespace image {
class ObjectTrees;
class ImageLoader;
struct PixelRoutines;
}  // namespace image
namespace commands {
struct ImageCommandServices;
struct SaveServices;
struct DesktopServices;
class MessageServices;
struct SystemServices;
}  // namespace commands
namespace text {
class Fonts;
}
class SoundOutput;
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

struct GameParts {
  GameParts();
  ~GameParts();
  GameParts(const GameParts&) = delete;
  GameParts& operator=(const GameParts&) = delete;

  CommandLineTable command_line;  // CP932
  std::unique_ptr<persist::Folders> folders;
  std::unique_ptr<persist::UserSettings> settings;
  std::unique_ptr<resource::Resources> resources;
  std::unique_ptr<vm::ProjectConfig> project_config;
  std::unique_ptr<vm::CompiledProgram> program;
  std::optional<StartPoint> system_start;
  // The installed fonts and the eight font slots.
  std::unique_ptr<text::Fonts> fonts;
  // The script system: the object trees (the task tree), the engine side the
  // interpreter talks to, and the interpreter. Destroyed before the program.
  std::unique_ptr<image::ObjectTrees> trees;
  std::unique_ptr<vm::InterpreterHost> script_host;
  // What the layer commands load pictures with and report to.
  std::unique_ptr<image::ImageLoader> image_loader;
  std::unique_ptr<commands::ImageCommandServices> image_services;
  // The data blocks and memory slots of SAVE_DATA and LOAD_DATA.
  std::unique_ptr<commands::SaveServices> save_services;
  // The clipboard, file, dialog and registry commands.
  std::unique_ptr<commands::SystemServices> system_services;
  // The message window and its display.
  std::unique_ptr<commands::MessageServices> message_services;
  // The windows, menus, cursor and tray as scripts set them.
  std::unique_ptr<commands::DesktopServices> desktop_services;
  // The output device, the sound channels and their thread.
  std::unique_ptr<SoundOutput> sound;
  std::unique_ptr<vm::Interpreter> interpreter;

  const image::PixelRoutines* pixel_routines = nullptr;
  platform::DesktopMode desktop;
  bool base_folder_read_only = false;
  std::mt19937 random;  // MATH draws from it
};

}  // namespace mireta
