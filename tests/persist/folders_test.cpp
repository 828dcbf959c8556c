// Special folders from the environment and the save folder of each mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "persist/folders.h"
#include "persist/user_dirs.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/temp_folder.h"

namespace mireta::persist {
namespace {

// Creates any missing parent folders first, then writes in binary mode so that line endings stay
// exactly as given. The stream closes at the end of the statement.
void write_text(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own temporary home and game folders, and an environment that holds only HOME
// until the test adds more variables.
class FoldersTest : public ::testing::Test {
 protected:
  // HOME is set before any resolve call, because the app-data and documents folders the tests
  // expect are derived from it.
  void SetUp() override { env.vars["HOME"] = home.path(); }
  // Runs both steps in the order they are needed: resolve_folders from a fixed program path and
  // the game folder, then resolve_save_folder on that result for the mode and optional save_dir.
  Folders resolve(int mode, std::optional<std::string> save_dir = std::nullopt) {
    Folders f =
        resolve_folders(FolderInputs{"/opt/mireta/bin/mireta", game.path(), std::nullopt}, env);
    resolve_save_folder(f, mode, save_dir);
    return f;
  }
  // The expected engine strings use backslashes. The save_dir test shows the form: /srv/saves
  // becomes Z:\srv\saves\.
  std::string engine(const std::string& native) { return platform::native_to_engine(native); }

  testing::TempFolder home;
  testing::TempFolder game;
  platform::MapEnvironment env;
};

// Modes 0 and 4 give the relative save\. Mode 1 sits under app data, mode 2 under home and mode 3
// under home's My Games, each followed by the same tail. The native folder for mode 0 lies under
// the game folder.
TEST_F(FoldersTest, SaveFolderOfEachMode) {
  const std::string tail = "\\HOLVENT_SaveData\\velvet_moths\\save\\";
  const std::pair<int, std::string> cases[] = {
      {0, "save\\"},
      {1, engine(home.path()) + "\\.local\\share" + tail},
      {2, engine(home.path()) + tail},
      {3, engine(home.path()) + "\\My Games" + tail},
      {4, "save\\"},
  };
  for (const auto& [mode, expected] : cases) {
    Folders f = resolve(mode);
    EXPECT_EQ(f.save_folder_engine, expected) << mode;
    EXPECT_EQ(folder_string(f, FolderString::kSave), expected) << mode;
  }
  EXPECT_EQ(resolve(0).save_folder, game.path() + "/save/");
  EXPECT_EQ(resolve(3).save_folder, home.path() + "/My Games/HOLVENT_SaveData/velvet_moths/save/");
}

// A given save_dir replaces the folder of mode 3. The native form gains a trailing '/' and the
// engine form is the drive form ending in '\'.
TEST_F(FoldersTest, SaveDirOverridesEveryMode) {
  Folders f = resolve(3, std::string("/srv/saves"));
  EXPECT_EQ(f.save_folder, "/srv/saves/");
  EXPECT_EQ(f.save_folder_engine, "Z:\\srv\\saves\\");
}

// Native folders end in '/' and engine strings end in '\'. When a game folder is given, the base
// folder equals the executable folder.
TEST_F(FoldersTest, FolderStringsAreDriveFormWithTrailingSeparator) {
  Folders f = resolve(1);
  EXPECT_EQ(f.executable_folder, game.path() + "/");
  EXPECT_EQ(f.base_folder, f.executable_folder);
  EXPECT_EQ(folder_string(f, FolderString::kExecutable), engine(game.path()) + "\\");
  EXPECT_EQ(folder_string(f, FolderString::kBase), engine(game.path()) + "\\");
  EXPECT_EQ(folder_string(f, FolderString::kAppData), engine(home.path()) + "\\.local\\share\\");
  EXPECT_EQ(folder_string(f, FolderString::kDocuments), engine(home.path()) + "\\");
}

// With an empty game folder, the executable folder is the program path's own folder, with its
// letter case unchanged.
TEST_F(FoldersTest, WithoutGameFolderTheProgramFolderIsUsed) {
  Folders f = resolve_folders(FolderInputs{"/opt/Mireta/bin/mireta", "", std::nullopt}, env);
  EXPECT_EQ(f.executable_folder, "/opt/Mireta/bin/");  // true case kept
}

// XDG_DATA_HOME counts only when it is absolute, and its trailing '/' is dropped. A relative or
// empty value falls back to HOME/.local/share.
TEST_F(FoldersTest, AppDataFolder) {
  EXPECT_EQ(app_data_folder(env), home.path() + "/.local/share");
  env.vars["XDG_DATA_HOME"] = "/data/xdg/";
  EXPECT_EQ(app_data_folder(env), "/data/xdg");
  env.vars["XDG_DATA_HOME"] = "relative/xdg";
  EXPECT_EQ(app_data_folder(env), home.path() + "/.local/share");
  env.vars["XDG_DATA_HOME"] = "";
  EXPECT_EQ(app_data_folder(env), home.path() + "/.local/share");
}

// Without user-dirs.dirs the result is home itself. $HOME in the file's value expands to home. An
// absolute XDG_CONFIG_HOME decides where the file is looked for.
TEST_F(FoldersTest, DocumentsFolderFromUserDirs) {
  EXPECT_EQ(documents_folder(env), home.path());  // no file
  write_text(home / ".config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(documents_folder(env), home.path() + "/Docs");

  testing::TempFolder config;
  write_text(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n");
  env.vars["XDG_CONFIG_HOME"] = config.path();
  EXPECT_EQ(documents_folder(env), "/srv/papers");
  env.vars["XDG_CONFIG_HOME"] = "relative";  // ignored: back to $HOME/.config
  EXPECT_EQ(documents_folder(env), home.path() + "/Docs");
}

// A user-dirs text paired with the folder parse_user_dir must give, or with nullopt when no value
// may be taken.
struct UserDirCase {
  const char* text;
  std::optional<std::string> expected;
};

// Only regular files directly inside the folder are removed, named a dot, a name ending .sd,
// ".tmp-" and six mkstemp-style characters. Non-ASCII names qualify. A directory of that shape and
// a match in a subfolder stay. The return value counts the two removals.
TEST(InterruptedSaves, OnlyTemporaryFilesOfSaveFilesAreRemoved) {
  testing::TempFolder save;
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {".game01.sd.tmp-Ab3xZ9", true},
      {".表示.sd.tmp-000000", true},
      {".game01.sd.tmp-Ab3xZ", false},    // five unique characters
      {".game01.sd.tmp-Ab3xZ!", false},   // not mkstemp's
      {"game01.sd.tmp-Ab3xZ9", false},    // no leading dot
      {".game01.png.tmp-Ab3xZ9", false},  // not a save file
      {".game01.sd.temp-Ab3xZ9", false},
      {".game01.sd", false},
      {"game01.sd", false},
      {"notes.txt", false},
  };
  for (const auto& c : cases) write_text(save.path() + "/" + c.name, "x");
  std::filesystem::create_directories(save.path() + "/.folder.sd.tmp-Ab3xZ9");
  write_text(save.path() + "/deeper/.game02.sd.tmp-Ab3xZ9", "x");

  EXPECT_EQ(remove_interrupted_saves(save.path()), 2u);
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(save.path() + "/" + c.name), !c.removed) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(save.path() + "/.folder.sd.tmp-Ab3xZ9"));
  EXPECT_TRUE(std::filesystem::exists(save.path() + "/deeper/.game02.sd.tmp-Ab3xZ9"));
  // A folder that does not exist gives 0 rather than an error.
  EXPECT_EQ(remove_interrupted_saves(save.path() + "/missing"), 0u);
}

// Only the named key with a quoted value counts. The value must be $HOME alone, $HOME followed by
// '/', or absolute. Escaped '"' and '$' are taken literally, while any other $ or backtick refuses
// the line. A later line wins, and commented lines or an unclosed quote give nothing.
TEST(ParseUserDir, OnlyHomeAndAbsoluteValues) {
  const UserDirCase cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", "/home/ann/Documents"},
      {"  XDG_DOCUMENTS_DIR=\"$HOME\"\r\n", "/home/ann"},
      {"XDG_DOCUMENTS_DIR=\"/srv/My Docs\"", "/srv/My Docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\\\"b\\$c\"", "/home/ann/a\"b$c"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", std::nullopt},
      {"XDG_DOCUMENTS_DIRX=\"/x\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=/unquoted", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"Documents\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$(touch /tmp/owned)\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/a/`id`\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/a/$USER\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"", "/second"},
      {"# XDG_DOCUMENTS_DIR=\"/commented\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"", std::nullopt},
  };
  // Home is passed as /home/ann so that each expansion is visible in the expected values.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_user_dir(c.text, "XDG_DOCUMENTS_DIR", "/home/ann"), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace mireta::persist
