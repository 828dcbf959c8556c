// Source text through the builder: never crashes, and whatever builds dumps
// and rebuilds to the same bytes. Input: project text, a NUL, script text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "build/dumper.h"
#include "build/game_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  mireta::build::GameSource source;
  if (split != std::string::npos) source.project = input.substr(0, split);
  source.scripts.push_back(
      {"main.mrs", split == std::string::npos ? input : input.substr(split + 1)});
  const mireta::build::BuildResult first = mireta::build::build_game(source, {0x5A3C96E1u});
  if (!first.ok()) return 0;
  std::string error;
  std::optional<mireta::build::GameSource> dumped =
      mireta::build::dump_game(first.game->files, 0x5A3C96E1u, error);
  if (!dumped) __builtin_trap();
  const mireta::build::BuildResult second = mireta::build::build_game(*dumped, {0x5A3C96E1u});
  if (!second.ok() || second.game->files != first.game->files) __builtin_trap();
  return 0;
}
