// Which executable carries a packaged game's appended block, and how long
// that executable was as built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mireta::platform {
class RandomAccessFile;
}

namespace mireta {

struct GameLocation {
  std::string game_folder;       // native; empty: the folder of this program
  std::string block_executable;  // native; empty: this program itself
};

// `game_dir` (native, absolute or empty) may name a game's own Windows
// executable, or a folder holding exactly one executable that has a QS_RES
// resource; its appended block is then read instead of this program's. A
// pack (.qpf) names the game of its folder.
GameLocation locate_game(const std::string& game_dir);

// The built length of `file`: the QS_RES value of a Windows executable, or
// the extent of an ELF file's own headers. nullopt when neither gives one.
std::optional<std::uint64_t> executable_built_length(const platform::RandomAccessFile& file);

}  // namespace mireta
