// SOUND_SET, SOUND_DELETE and SOUND_GET: the channels of the sound tree.
#pragma once

#include <cstdint>

namespace mireta::resource {
class Resources;
}
namespace mireta::sound {
class SoundSystem;
}
namespace mireta::vm {
class Interpreter;
enum class Step : std::uint8_t;
}  // namespace mireta::vm

namespace mireta::commands {

// Held by the engine and handed to the interpreter. Without a sound system
// (sound off) SOUND_SET does nothing and SOUND_GET resets its variable.
struct SoundServices {
  sound::SoundSystem* system = nullptr;
  const resource::Resources* resources = nullptr;
};

vm::Step cmd_sound_set(vm::Interpreter& in);
vm::Step cmd_sound_delete(vm::Interpreter& in);
vm::Step cmd_sound_get(vm::Interpreter& in);

// Puts the three handlers into the interpreter's command table.
void install_sound_commands(vm::Interpreter& in);

}  // namespace mireta::commands
