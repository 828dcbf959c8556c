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
}

namespace mireta::commands {

// Held by the engine for the whole run and handed to the interpreter.
struct SaveServices {
  std::string save_folder;  // native, ends in '/'; created on the first write
  persist::SaveState state;
  std::unique_ptr<persist::SaveCodecs> codecs = std::make_unique<persist::StandardSaveCodecs>();
  // After a layer was loaded: the time spent is not counted as lateness.
  std::function<void()> reset_frame_timer;
};

inline constexpr std::uint8_t kSlotLoadData = 55;
inline constexpr std::uint8_t kSlotSaveData = 84;

namespace save_data {
enum Keyword : std::size_t {
  kFile = 0,
  kSlot = 1,
  kBlock = 2,
  kVariable = 3,
  kLayer = 4,
  kLayerNumber = 5,
  kFirstSwitch = 6,  // 6-9 integers, 10-13 reals, 14-17 texts of kinds 1-4
  kLastSwitch = 17,
};
}  // namespace save_data

namespace load_data {
enum Keyword : std::size_t {
  kFile = 0,
  kSlot = 1,
  kBlock = 2,
  kVariable = 3,
  kLayer = 4,
  kLayerNumber = 5,
};
}  // namespace load_data

int cmd_save_data(vm::Interpreter& in);
int cmd_load_data(vm::Interpreter& in);

// Puts the two handlers into the interpreter's command table.
void install_save_commands(vm::Interpreter& in);

}  // namespace mireta::commands
