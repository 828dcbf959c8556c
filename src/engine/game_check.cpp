/*
 * Decides, before the engine starts, whether the path the player gave leads to a game, and returns
 * one line describing the problem when it does not. find_start_problem sorts the path by kind:
 * missing, other, folder or file. It then asks the helpers in turn: a "qsbin" folder, a .qpf pack
 * in the folder or in its "pac" folder, and an executable whose appended block marks it as
 * packaged. An empty path falls back to this program and the folder it sits in.
 */
#include "engine/game_check.h"

#include <cerrno>
#include <cstdint>

#include "engine/game_executable.h"
#include "platform/files.h"
#include "resource/appended_block.h"
#include "resource/resource_handle.h"

namespace mireta {
namespace {

constexpr std::string_view kDataFolder = "qsbin";
constexpr std::string_view kPackFolder = "pac";

// Drops the last slash and what follows it; "/g/x.exe" gives "/g", "/x" gives "/" and a bare name
// gives ".".
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// True on the first regular file whose name ends in .qpf; a folder of that name is not counted.
bool holds_pack(const std::string& folder) {
  for (const std::string& name : platform::list_directory(folder)) {
    if (resource::has_extension(name, ".qpf") &&
        platform::is_regular_file(platform::join_path(folder, name)))
      return true;
  }
  return false;
}

bool is_folder_in(const std::string& folder, std::string_view name) {
  const auto path = platform::resolve_path(folder, name);
  return path && platform::is_directory(*path);
}

// Compiled data or a pack: what the engine looks for in a game folder.
bool holds_game_data(const std::string& folder) {
  // The folder itself is checked first, then its "pac" folder; a "pac" that exists but holds no
  // pack does not count.
  if (is_folder_in(folder, kDataFolder) || holds_pack(folder)) return true;
  const auto packs = platform::resolve_path(folder, kPackFolder);
  return packs && platform::is_directory(*packs) && holds_pack(*packs);
}

// A game appended to the file, or a block that says so and is damaged
// (the engine reports that with its own message).
bool carries_game(const std::string& path) {
  const auto file = platform::open_random_access(path);
  if (!file) return false;
  const std::optional<std::uint64_t> built = executable_built_length(*file);
  // A missing, zero or over-32-bit built length is no game, since the block reader takes the
  // offset as a 32-bit value.
  if (!built || *built == 0 || *built > UINT32_MAX) return false;
  const AppendedBlockStatus status =
      read_appended_block(static_cast<std::uint32_t>(*built), *file).status;
  // A damaged block still counts as a game, so the engine can give its own message about it.
  return status == AppendedBlockStatus::kPackaged ||
         status == AppendedBlockStatus::kArchiveOutOfRange;
}

std::string missing_line(const std::string& game_dir, int error) {
  // Only "not there" errors get the plain wording; any other error also carries the system's error
  // text.
  if (error == ENOENT || error == ENOTDIR) return game_dir + ": no such game folder or file";
  return game_dir + ": cannot be reached (" + platform::error_text(error) + ")";
}

}  // namespace

std::optional<std::string> find_start_problem(const std::string& game_dir,
                                              const std::string& program) {
  if (game_dir.empty()) {
    const std::string folder = parent_of(program);
    // The program file's own appended block is checked before the folder beside it.
    if (carries_game(program) || holds_game_data(folder)) return std::nullopt;
    return "no GAME_DIR given, and the folder of this program (" + folder +
           ") holds no game: no qsbin folder and no .qpf pack";
  }
  // Checks work on the absolute form, but every message names game_dir as the player typed it.
  const std::string path = platform::absolute_path(game_dir);
  const platform::PathCheck check = platform::check_path(path);
  switch (check.kind) {
    case platform::PathKind::kMissing:
      return missing_line(game_dir, check.error);
    case platform::PathKind::kOther:
      return game_dir + ": is neither a game folder nor a game's program file";
    case platform::PathKind::kFolder: {
      // The folder exists but could not be read, so its contents are not searched.
      if (check.error != 0)
        return game_dir + ": the folder cannot be read (" + platform::error_text(check.error) + ")";
      if (holds_game_data(path)) return std::nullopt;
      // The folder has no data of its own, so look for its single executable that carries a QS_RES
      // resource; none, or several, leaves block_executable empty.
      const GameLocation location = locate_game(path);
      if (!location.block_executable.empty() && carries_game(location.block_executable))
        return std::nullopt;
      return game_dir + ": holds no game: no qsbin folder, no .qpf pack and no .exe with game data";
    }
    case platform::PathKind::kFile:
      break;
  }
  // A .qpf file is accepted by its name alone; otherwise the file needs an appended game, or game
  // data must lie in its folder.
  if (resource::has_extension(path, ".qpf") || carries_game(path) ||
      holds_game_data(parent_of(path)))
    return std::nullopt;
  return game_dir +
         ": no game data is appended to this file, and no qsbin folder or .qpf pack lies beside it";
}

}  // namespace mireta
