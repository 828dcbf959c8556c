// What REGISTRY_READ finds: the player's per-game file of registry values,
// one "key path\value name = data" line each (UTF-8, '#' starts a comment).
// There is no registry here; a player or a packager writes what a game
// expects to find. Reads only: nothing is ever written back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mireta::system {

class RegistryFile {
 public:
  RegistryFile() = default;
  // Parses the text of the file; lines that are not "key = value" are
  // added to `errors`.
  static RegistryFile parse(std::string_view text, std::vector<std::string>& errors);

  // The data of a value: `key` is the whole key path with '\' separators,
  // root key first ("HKEY_CURRENT_USER\Software\Maker\Game"), `value` the
  // value's name ("" or "@" for the key's default value). Key paths and
  // names compare ASCII-case-insensitively, as the registry's do; '/' in the
  // file counts as '\'. nullopt when the file has no such entry.
  std::optional<std::string> find(std::string_view key, std::string_view value) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;  // folded key, data
};

// The file's place: <config home>/mireta/registry/<game folder name>.conf.
std::string registry_file_path(std::string_view config_home, std::string_view game_folder);

}  // namespace mireta::system
