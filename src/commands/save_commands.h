// SAVE_DATA and LOAD_DATA: data blocks of variables and layer pictures,
// written to save files in the save folder or to memory slots.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "persist/save_codecs.h"
#include "persist/save_state.h"

namespace mireta::vm {
class Interpreter;
enum class Step : std::uint8_t;
}  // namespace mireta::vm

namespace mireta::commands {

// Held by the engine for the whole run and handed to the interpreter.
struct SaveServices {
  std::string save_folder;  // native; created on the first write
  persist::SaveState state;
  std::unique_ptr<persist::SaveCodecs> codecs = std::make_unique<persist::StandardSaveCodecs>();
  // After a layer was loaded: the time spent is not counted as lateness.
  std::function<void()> reset_frame_timer;
  // After a save file was written: file lookups must see it at once.
  std::function<void()> files_written;
};

vm::Step cmd_save_data(vm::Interpreter& in);
vm::Step cmd_load_data(vm::Interpreter& in);

// Puts the two handlers into the interpreter's command table.
void install_save_commands(vm::Interpreter& in);

}  // namespace mireta::commands
