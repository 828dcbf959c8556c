// Whether there is a game where the player pointed, checked before the
// engine starts: a folder that is not there or cannot be read, a folder
// that holds no game and a program file with no game data get one plain
// line instead of the game-data message they would otherwise end with.
#pragma once

#include <optional>
#include <string>

namespace mireta {

// `game_dir` as given on the command line (empty: the folder of `program`,
// the native path of this program). nullopt when there is a game to start,
// or data the engine reports on itself (a damaged pack, a missing file in
// qsbin); otherwise one line naming the path and what is missing.
std::optional<std::string> find_start_problem(const std::string& game_dir,
                                              const std::string& program);

}  // namespace mireta
