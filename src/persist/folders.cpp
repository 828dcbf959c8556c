/*
 * Works out the program's folders from its path, an optional game folder and the XDG environment
 * variables. resolve_folders fills the executable, base, app-data and documents folders.
 * resolve_save_folder must run after it, because it builds the save folder from the base, app-data
 * or documents folder, and it also sets save_folder_engine. folder_string turns those native
 * folders into the engine forms scripts read. remove_interrupted_saves cleans temporary save files
 * out of a given folder.
 */
#include "persist/folders.h"

#include <array>

#include "persist/game_identity.h"
#include "persist/save_format.h"
#include "persist/user_dirs.h"
#include "platform/files.h"
#include "resource/resource_name.h"

namespace mireta::persist {

namespace {

bool is_absolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string with_trailing_slash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

std::string parent_folder(std::string_view path) {
  std::size_t slash = path.rfind('/');
  // A path with no slash has its parent in the current folder.
  if (slash == std::string_view::npos) return "./";
  // The slash is kept, so "/opt/game/run" gives "/opt/game/", which matches the trailing '/'
  // Folders expects.
  return std::string(path.substr(0, slash + 1));
}

std::string save_data_tail() {
  return std::string(kBrand) + "_SaveData/" + std::string(kTitle) + "/save/";
}

std::optional<std::string> absolute_env(const platform::Environment& env, const char* name) {
  auto value = env.get(name);
  // Unset or relative values become nullopt, so callers fall back to paths under $HOME.
  if (!value || !is_absolute(*value)) return std::nullopt;
  return value;
}

}  // namespace

std::string config_home(const platform::Environment& env) {
  if (auto config_home = absolute_env(env, "XDG_CONFIG_HOME"))
    return without_trailing_slashes(*config_home);
  return platform::join_path(env.home(), ".config");
}

std::optional<std::string> user_dir(const platform::Environment& env, std::string_view key) {
  platform::ReadResult file =
      platform::read_file(platform::join_path(config_home(env), "user-dirs.dirs"));
  if (file.status != platform::ReadStatus::kOk) return std::nullopt;
  // The view points into `file`'s bytes, so it is parsed here while `file` still exists.
  std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  return parse_user_dir(text, key, env.home());
}

std::string app_data_folder(const platform::Environment& env) {
  if (auto data_home = absolute_env(env, "XDG_DATA_HOME"))
    return without_trailing_slashes(*data_home);
  return platform::join_path(env.home(), ".local/share");
}

std::string documents_folder(const platform::Environment& env) {
  // A missing file, or a key the file does not name, falls back to $HOME.
  return without_trailing_slashes(user_dir(env, "XDG_DOCUMENTS_DIR").value_or(env.home()));
}

Folders resolve_folders(const FolderInputs& inputs, const platform::Environment& env) {
  Folders f;
  f.executable_path = inputs.executable_path;
  // An empty game folder means the folder holding the executable; otherwise the given folder is
  // made absolute and ends in '/'.
  f.executable_folder = inputs.game_folder.empty()
                            ? parent_folder(inputs.executable_path)
                            : with_trailing_slash(platform::absolute_path(inputs.game_folder));
  f.base_folder = f.executable_folder;
  f.app_data_folder = app_data_folder(env);
  f.documents_folder = documents_folder(env);
  return f;
}

void resolve_save_folder(Folders& f, int mode, const std::optional<std::string>& save_dir) {
  // Any mode outside 0..3, such as -1 or 7, is stored as 0.
  f.save_location_mode = (mode >= 0 && mode <= 3) ? mode : 0;
  // An override skips the mode entirely, but the sanitized mode is still stored.
  if (save_dir) {
    f.save_folder = with_trailing_slash(platform::absolute_path(*save_dir));
    f.save_folder_engine = engine_folder(f.save_folder);
    return;
  }
  switch (f.save_location_mode) {
    case 1:
      f.save_folder = platform::join_path(f.app_data_folder, save_data_tail());
      break;
    case 2:
      f.save_folder = platform::join_path(f.documents_folder, save_data_tail());
      break;
    case 3:
      // Mode 3 nests the path in "My Games/": the documents folder, then My Games, then
      // <brand>_SaveData, then the title, then save/.
      f.save_folder = platform::join_path(f.documents_folder, "My Games/" + save_data_tail());
      break;
    default:
      // Mode 0 is the only case whose engine form is relative ("save\"), so it returns before the
      // absolute conversion below.
      f.save_folder = f.base_folder + "save/";
      f.save_folder_engine = "save\\";
      return;
  }
  f.save_folder_engine = engine_folder(f.save_folder);
}

std::size_t remove_interrupted_saves(const std::string& save_folder) {
  std::size_t removed = 0;
  for (const std::string& name : platform::list_directory(save_folder)) {
    // Only temporary files of the atomic writer count, and only those whose target ends in the
    // save extension. Other entries are skipped.
    const std::optional<std::string_view> target = platform::atomic_write_target(name);
    if (!target || !target->ends_with(kSaveFileExtension)) continue;
    const std::string path = platform::join_path(save_folder, name);
    // A file is counted only if it is a regular file and its removal succeeds; a failed removal is
    // silently left in place.
    if (platform::is_regular_file(path) && platform::remove_file(path)) ++removed;
  }
  return removed;
}

std::string engine_folder(std::string_view native_folder) {
  std::string engine = platform::native_to_engine(native_folder);
  // The separator is added only when the converted form lacks one.
  if (!resource::ends_with_separator(engine)) engine.push_back('\\');
  return engine;
}

std::string folder_string(const Folders& f, FolderString which) {
  switch (which) {
    case FolderString::kExecutable:
      return engine_folder(f.executable_folder);
    case FolderString::kBase:
      return engine_folder(f.base_folder);
    case FolderString::kSave:
      // The stored form is used, so mode 0 keeps its relative "save\" rather than an absolute
      // path.
      return f.save_folder_engine;
    case FolderString::kAppData:
      return engine_folder(f.app_data_folder);
    case FolderString::kDocuments:
      return engine_folder(f.documents_folder);
  }
  // Reached only by values cast from outside the enum's five entries; they give an empty string.
  return {};
}

}  // namespace mireta::persist
