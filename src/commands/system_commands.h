// The commands that reach outside the engine: the clipboard, comma-separated
// files, message boxes and the input dialog, file operations and queries,
// registry values and the numbered system functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resource/path_checker.h"
#include "system/registry_file.h"

namespace mireta::platform {
class Clipboard;
class Spawner;
}  // namespace mireta::platform
namespace mireta::resource {
class Resources;
}
namespace mireta::vm {
class Interpreter;
enum class Step : std::uint8_t;
}  // namespace mireta::vm

namespace mireta::commands {

// Held by the engine for the whole run and handed to the interpreter.
struct SystemServices {
  resource::Resources* resources = nullptr;
  // Every name FILE_OP and FILE_QUERY hand to the disk passes it.
  resource::PathChecker paths;
  platform::Clipboard* clipboard = nullptr;
  // Runs desktop work (the clipboard) on the thread that owns the desktop;
  // empty: on the calling thread.
  std::function<void(const std::function<void()>&)> on_desktop_thread;
  platform::Spawner* spawner = nullptr;
  // The native paths last dropped on a window; reads may name them too.
  std::function<std::vector<std::string>()> dropped_paths;
  // What REGISTRY_READ finds.
  system::RegistryFile registry;
  // The comment dialog: the text it last opened with, the text last
  // confirmed with OK (CP932) and whether the last one ended with OK.
  std::string shown_comment;
  std::string confirmed_comment;
  bool comment_confirmed = false;
};

vm::Step cmd_clipboard_set(vm::Interpreter& in);
vm::Step cmd_clipboard_get(vm::Interpreter& in);
vm::Step cmd_csv_read(vm::Interpreter& in);
vm::Step cmd_message_box(vm::Interpreter& in);
vm::Step cmd_file_op(vm::Interpreter& in);
vm::Step cmd_file_query(vm::Interpreter& in);
vm::Step cmd_registry_read(vm::Interpreter& in);
vm::Step cmd_system_function(vm::Interpreter& in);

// Puts the eight handlers into the interpreter's command table.
void install_system_commands(vm::Interpreter& in);

}  // namespace mireta::commands
