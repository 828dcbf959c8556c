// MOVIE_PLAY, MOVIE_STOP and MOVIE_GET: the one movie laid over window 0.
#pragma once

#include <cstdint>
#include <functional>

namespace mireta::resource {
class Resources;
}
namespace mireta::sound {
class Movie;
}
namespace mireta::vm {
class Interpreter;
enum class Step : std::uint8_t;
}  // namespace mireta::vm

namespace mireta::commands {

// Held by the engine and handed to the interpreter.
struct MovieServices {
  sound::Movie* movie = nullptr;
  const resource::Resources* resources = nullptr;
  std::function<std::uint32_t()> now_ms;  // the engine clock
};

vm::Step cmd_movie_play(vm::Interpreter& in);
vm::Step cmd_movie_stop(vm::Interpreter& in);
vm::Step cmd_movie_get(vm::Interpreter& in);

// Puts the three handlers into the interpreter's command table.
void install_movie_commands(vm::Interpreter& in);

}  // namespace mireta::commands
