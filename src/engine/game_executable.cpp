/*
 * Finds which executable holds the appended block of the game the player named, and where that
 * game's folder is. locate_game handles a file (a pack or an executable) or a folder. For a folder
 * it scans for .exe files that carry a QS_RES value. executable_built_length gives the length that
 * block offsets are counted from, read from either the PE or the ELF form.
 */
#include "engine/game_executable.h"

#include <vector>

#include "platform/elf_image.h"
#include "platform/files.h"
#include "resource/pe_resources.h"
#include "resource/resource_handle.h"

namespace mireta {
namespace {

// True only when the file opens and a QS_RES value can be read from it.
bool has_qs_res(const std::string& path) {
  auto file = platform::open_random_access(path);
  return file && resource::read_qs_res_value(*file).has_value();
}

// Unlike the check's helper, this keeps the trailing slash: "/g/x.exe" gives "/g/", but a bare
// name gives "." with no slash.
std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

GameLocation locate_game(const std::string& game_dir) {
  GameLocation location;
  location.game_folder = game_dir;
  if (game_dir.empty()) return location;
  if (platform::is_regular_file(game_dir)) {
    location.game_folder = parent_of(game_dir);
    // A pack starts the game of its folder (the packs of "pac" count for
    // the folder above it).
    if (resource::has_extension(game_dir, ".qpf")) {
      // Strips the trailing slash, e.g. "/g/pac/a.qpf" gives folder "/g/pac", last component
      // "pac", then game_folder "/g/". With no slash in the path, folder is empty and game_folder
      // stays ".".
      const std::string folder = location.game_folder.substr(0, location.game_folder.size() - 1);
      const std::size_t slash = folder.rfind('/');
      if (slash != std::string::npos &&
          resource::same_resource_name(folder.substr(slash + 1), "pac"))
        location.game_folder = folder.substr(0, slash + 1);
      return location;
    }
    // Any other regular file is taken as the game's executable; its extension is not checked.
    location.block_executable = game_dir;
    return location;
  }
  std::vector<std::string> found;
  for (const std::string& name : platform::list_directory(game_dir)) {
    std::string path = platform::join_path(game_dir, name);
    if (resource::has_extension(name, ".exe") && platform::is_regular_file(path) &&
        has_qs_res(path)) {
      found.push_back(path);
    }
  }
  // Exactly one match is needed; zero or several leave this program's own block in use.
  if (found.size() == 1) location.block_executable = found.front();
  return location;
}

std::optional<std::uint64_t> executable_built_length(const platform::RandomAccessFile& file) {
  // A PE file is measured by its QS_RES value; anything else is tried as ELF.
  if (resource::looks_like_pe(file)) return resource::read_qs_res_value(file);
  return platform::elf_built_length(file);
}

}  // namespace mireta
