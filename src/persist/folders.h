// Where the program lives and where it keeps save data. Native folders are
// absolute UTF-8 paths in their true case; scripts see engine forms (CP932,
// "Z:\..." for an absolute folder, ending in '\').
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace mireta::persist {

struct FolderInputs {
  std::string executable_path;          // native absolute path of the program
  std::string game_folder;              // native; empty = the program's own folder
  std::optional<std::string> save_dir;  // --save-dir: replaces the save folder
};

struct Folders {
  std::string executable_path;    // native
  std::string executable_folder;  // native, ends in '/': the game folder
  std::string base_folder;        // native, ends in '/'
  std::string app_data_folder;    // native, no trailing '/'
  std::string documents_folder;   // native, no trailing '/'
  int save_location_mode = 0;
  std::string save_folder;         // native, ends in '/'
  std::string save_folder_engine;  // "save\" (inside the base folder) or "Z:\...\"
};

// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config; no trailing '/'.
std::string config_home(const platform::Environment& env);
// The folder `key` (e.g. "XDG_PICTURES_DIR") names in config_home()'s
// user-dirs.dirs, as written there; nullopt when the file or the key is missing.
std::optional<std::string> user_dir(const platform::Environment& env, std::string_view key);
// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share.
std::string app_data_folder(const platform::Environment& env);
// XDG_DOCUMENTS_DIR from ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs
// (a relative XDG_CONFIG_HOME is ignored); $HOME when it gives nothing.
std::string documents_folder(const platform::Environment& env);

// Executable, base and special folders; the save folder is left for
// resolve_save_folder.
Folders resolve_folders(const FolderInputs& inputs, const platform::Environment& env);
// Sets the save folder for `mode` (0-3, anything else counts as 0); a
// `save_dir` override takes precedence over the mode.
void resolve_save_folder(Folders& folders, int mode, const std::optional<std::string>& save_dir);

// Removes what interrupted saves left in the save folder: the temporary files
// of the atomic writer whose target is a save file (".x.sd.tmp-Ab3xZ9"). Only
// the folder itself is looked at; nothing else in it is touched. The number
// removed.
std::size_t remove_interrupted_saves(const std::string& save_folder);

// Engine form of a native absolute folder, ending in '\'.
std::string engine_folder(std::string_view native_folder);

// The folder texts scripts read as system strings 103-107.
enum class FolderString {
  kExecutable = 103,
  kBase = 104,
  kSave = 105,
  kAppData = 106,
  kDocuments = 107
};
std::string folder_string(const Folders& folders, FolderString which);

}  // namespace mireta::persist
