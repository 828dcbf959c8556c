// The game builder: compiles a project file and its script sources into the
// complete set of compiled files of qsbin, and writes them into a game folder.
//
// Tests build games from strings:
//   auto built = build::build_game({"title = \"t\"", {{"main.mrs", "*SYSTEM_START\nQUIT\n"}}});
//   ASSERT_TRUE(built.ok()) << built.error_text();
// or straight into a game folder the runtime can play:
//   auto built = build::build_game_into({"", {{"main.mrs", script}}}, folder);
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build/diagnostics.h"
#include "mireta_config.h"
#include "qbn_writer/qbn_writer.h"

namespace mireta::build {

inline constexpr const char* kProjectFileName = "project.txt";

struct SourceFile {
  std::string name;  // file name, as the project's script lines give it
  std::string text;  // UTF-8
};

struct GameSource {
  std::string project;              // project file text (may be empty)
  std::vector<SourceFile> scripts;  // used in this order when the project lists none
  std::string project_name = kProjectFileName;
};

struct BuildOptions {
  std::uint32_t script_key = config::kDefaultScriptKey;
};

struct BuiltGame {
  // Engine names ("qsbin\qsc.qbn", "qsbin\qst00000.qbn", ...) -> bytes.
  std::map<std::string, qbn_writer::Bytes> files;
  // The script source file names (not copied as resources).
  std::vector<std::string> source_files;
};

struct BuildResult {
  std::optional<BuiltGame> game;
  BuildErrors errors;

  bool ok() const { return game.has_value(); }
  // Every error as "file:line: message", one a line.
  std::string error_text() const;
};

BuildResult build_game(const GameSource& source, const BuildOptions& options = {});

// A game of one script file "main.mrs" (plus an optional project text).
BuildResult build_script(const std::string& script, const std::string& project = {},
                         const BuildOptions& options = {});

// Reads SRC_DIR/project.txt and the script files it lists.
BuildResult build_game_folder(const std::filesystem::path& source_dir,
                              const BuildOptions& options = {});

// Writes `out`/qsbin and copies the resources of `resources_from` (every file
// except the project and script sources) beside it. The folder is assembled
// under a temporary name and renamed into place; an existing `out` is
// replaced only when it is empty or holds a qsbin folder. false with `error`.
bool write_game(const BuiltGame& game, const std::filesystem::path& out, std::string& error,
                const std::filesystem::path& resources_from = {});

// build_game, then write_game into `out` (a write failure is an error too).
BuildResult build_game_into(const GameSource& source, const std::filesystem::path& out,
                            const BuildOptions& options = {});

}  // namespace mireta::build
