/*
 * Loads registry values from a settings text and looks them up by a folded key. Each line's key is
 * split at its last separator into a key path and a value name, and both are folded into one
 * lookup string; find folds its arguments the same way and scans the entries in file order.
 */
#include "system/registry_file.h"

#include "base/ascii.h"
#include "base/setting_lines.h"
#include "platform/files.h"

namespace mireta::system {
namespace {

// The lookup form: '/' -> '\', ASCII lower case, no trailing '\'.
std::string fold(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) out.push_back(c == '/' ? '\\' : ascii::to_lower(c));
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string entry_key(std::string_view key, std::string_view value) {
  std::string out = fold(key);
  out.push_back('\\');
  // An empty name becomes "@", so "" and "@" reach the same entry.
  out.append(value.empty() ? std::string("@") : fold(value));
  return out;
}

}  // namespace

RegistryFile RegistryFile::parse(std::string_view text, std::vector<std::string>& errors) {
  RegistryFile file;
  read_setting_lines(text, errors, [&file](std::string_view key, std::string_view value) {
    const std::size_t cut = key.find_last_of("\\/");
    if (cut == std::string_view::npos || cut == 0) return "expected key path\\value name = data";
    file.entries_.emplace_back(entry_key(key.substr(0, cut), key.substr(cut + 1)),
                               std::string(value));
    return "";
  });
  return file;
}

std::optional<std::string> RegistryFile::find(std::string_view key, std::string_view value) const {
  const std::string wanted = entry_key(key, value);
  for (const auto& [k, data] : entries_) {
    // The first match wins, so when a line is duplicated the earlier one counts.
    if (k == wanted) return data;
  }
  return std::nullopt;
}

std::string registry_file_path(std::string_view config_home, std::string_view game_folder) {
  while (!game_folder.empty() && game_folder.back() == '/') game_folder.remove_suffix(1);
  // Without a '/', rfind gives npos and npos + 1 is 0, so the whole folder name is kept; "Foo/"
  // gives "Foo".
  std::string_view name = game_folder.substr(game_folder.rfind('/') + 1);
  if (name.empty()) name = "game";
  return platform::join_path(platform::join_path(config_home, "mireta/registry"),
                             std::string(name) + ".conf");
}

}  // namespace mireta::system
