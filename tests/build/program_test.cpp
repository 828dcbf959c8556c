// mireta-build as game makers use it, and the built demo in the real runtime.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "build/game_builder.h"
#include "platform/files.h"
#include "platform/temp_folder.h"
#include "support/run_program.h"

namespace mireta::build {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::ProgramOutcome;

// Each test gets its own fresh temporary folder in temp_, and every program runs with a private
// environment rooted there, so builds, saves and leftovers stay inside it.
class Program : public ::testing::Test {
 protected:
  // The program path is wrapped in single quotes, but args are passed on as given, so callers
  // quote paths themselves with quote().
  Outcome run(const std::string& program, const std::string& args) {
    return testing::run_command(testing::private_environment(fs::path(temp_.path())) + "'" +
                                program + "' " + args);
  }
  Outcome builder(const std::string& args) {
    return run(MIRETA_BINARY_DIR "/tools/build/mireta-build", args);
  }
  Outcome runtime(const std::string& game) {
    // The runtime plays the game headless for ten frames; a status of 0 means it loaded and ran
    // without a fatal stop.
    return run(MIRETA_BINARY_DIR "/src/app/mireta", "--headless --frames 10 '" + game + "'");
  }
  // Parent folders are created first so nested resources such as cg/bg01.png can be written;
  // binary mode keeps the text byte for byte.
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string quote(const std::string& path) { return "'" + path + "'"; }

  mireta::testing::TempFolder temp_;
};

TEST_F(Program, BuildsTheDemoAndTheRuntimeRunsIt) {
  const std::string out = temp_ / "demo";
  Outcome b = builder(quote(MIRETA_SOURCE_DIR "/games/demo") + " " + quote(out));
  ASSERT_EQ(b.status, 0) << b.output;
  // The demo's compiled output is eight files under qsbin, and each must exist.
  for (const char* f : {"qsc.qbn", "qst.qbn", "qst_list.qbn", "qsl.qbn", "qsv.qbn", "qscfg.qbn",
                        "qse.qbn", "qst00000.qbn"})
    EXPECT_TRUE(fs::exists(fs::path(out) / "qsbin" / f)) << f;
  // Scripts are compiled into qsbin, so the .mrs source must not be copied into the game as a
  // resource.
  EXPECT_FALSE(fs::exists(fs::path(out) / "main.mrs")) << "sources are not resources";
  Outcome r = runtime(out);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(Program, AGameBuiltFromTextByTheLibraryRuns) {
  const std::string out = temp_ / "lib";
  // The library path builds from in-memory text: project text plus one script named main.mrs.
  BuildResult r =
      build_game_into({"title = \"lib\"", {{"main.mrs", "*SYSTEM_START\nQUIT\n"}}}, out);
  ASSERT_TRUE(r.ok()) << r.error_text();
  EXPECT_EQ(runtime(out).status, 0);
  // This build has an empty project and a script without the *SYSTEM_START label; it must fail and
  // must leave no output folder behind.
  EXPECT_FALSE(build_game_into({"", {{"main.mrs", "QUIT\n"}}}, temp_ / "bad").ok());
  EXPECT_FALSE(fs::exists(temp_ / "bad"));
}

TEST_F(Program, TheDemoBuiltByCMakeRuns) {
  // The runtime plays the demo that the CMake build already produced in the binary tree, not one
  // built by this test.
  Outcome r = runtime(MIRETA_BINARY_DIR "/games/demo");
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(Program, ResourcesAreCopiedBesideQsbinAndARebuildReplacesTheGame) {
  const fs::path src = temp_ / "src";
  write(src / "project.txt", "script \"main.mrs\"\n");
  write(src / "main.mrs", "*SYSTEM_START\nQUIT\n");
  write(src / "cg" / "bg01.png", "picture");
  const std::string out = temp_ / "out";
  ASSERT_EQ(builder(quote(src) + " " + quote(out)).status, 0);
  EXPECT_TRUE(fs::exists(fs::path(out) / "cg" / "bg01.png"));
  // After the picture is removed from the source, a rebuild into the same folder must drop it too,
  // so the output is replaced rather than merged.
  fs::remove(src / "cg" / "bg01.png");
  ASSERT_EQ(builder(quote(src) + " " + quote(out)).status, 0);
  EXPECT_FALSE(fs::exists(fs::path(out) / "cg" / "bg01.png")) << "the old game is replaced whole";
  EXPECT_EQ(runtime(out).status, 0);
}

TEST_F(Program, ASourceErrorNamesFileAndLineAndWritesNothing) {
  const fs::path src = temp_ / "src";
  write(src / "project.txt", "script \"main.mrs\"\n");
  write(src / "main.mrs", "*SYSTEM_START\nWAIT frames=\nQUIT\n");
  const std::string out = temp_ / "out";
  Outcome b = builder(quote(src) + " " + quote(out));
  // Status 1 marks a build error, as opposed to 2 for bad usage.
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.output.find((src / "main.mrs").string() + ":2: "), std::string::npos) << b.output;
  EXPECT_FALSE(fs::exists(out));
  // No entry anywhere in the temporary folder may keep ".partial" in its name after the failed
  // build.
  for (const auto& entry : fs::directory_iterator(temp_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
}

TEST_F(Program, AFolderThatIsNotAGameIsNotReplaced) {
  const std::string out = temp_ / "mine";
  // The target already exists and holds only a plain file, so the builder must refuse it with
  // status 1 and keep that file.
  write(fs::path(out) / "notes.txt", "keep me");
  Outcome b = builder(quote(MIRETA_SOURCE_DIR "/games/demo") + " " + quote(out));
  EXPECT_EQ(b.status, 1) << b.output;
  EXPECT_TRUE(fs::exists(fs::path(out) / "notes.txt"));
}

TEST_F(Program, DumpPrintsAGameAndItsFilesAndWritesASourceFolderThatRebuilds) {
  const std::string out = temp_ / "game";
  ASSERT_EQ(builder(quote(MIRETA_SOURCE_DIR "/games/demo") + " " + quote(out)).status, 0);
  // Given only a game folder, --dump prints the whole game as text, starting with the first
  // label's commands.
  Outcome whole = builder("--dump " + quote(out));
  EXPECT_EQ(whole.status, 0);
  EXPECT_NE(
      whole.output.find("*SYSTEM_START\nLAYER_SET \"scene/\" width=640 height=480 order=10\n"),
      std::string::npos)
      << whole.output;
  Outcome file = builder("--dump " + quote(out + "/qsbin/qst00000.qbn"));
  EXPECT_NE(file.output.find("  WAIT 1\n"), std::string::npos) << file.output;
  // This key differs from the one the build used, so dumping the script file must fail with status
  // 1.
  Outcome wrong_key =
      builder("--script-key 0x01020304 --dump " + quote(out + "/qsbin/qst00000.qbn"));
  EXPECT_EQ(wrong_key.status, 1) << wrong_key.output;

  const std::string sources = temp_ / "sources";
  // Given a second path, --dump writes a source folder, and building that folder must reproduce
  // every qsbin file byte for byte.
  ASSERT_EQ(builder("--dump " + quote(out) + " " + quote(sources)).status, 0);
  const std::string again = temp_ / "again";
  ASSERT_EQ(builder(quote(sources) + " " + quote(again)).status, 0);
  for (const auto& entry : fs::directory_iterator(fs::path(out) / "qsbin")) {
    EXPECT_EQ(
        platform::read_file(entry.path().string()).bytes,
        platform::read_file((fs::path(again) / "qsbin" / entry.path().filename()).string()).bytes)
        << entry.path();
  }
}

TEST_F(Program, BadUsageExitsTwo) {
  // Status 2 covers three cases: no arguments, a key that is not a number, and --dump with no
  // path.
  EXPECT_EQ(builder("").status, 2);
  EXPECT_EQ(builder("--script-key zz a b").status, 2);
  EXPECT_EQ(builder("--dump").status, 2);
}

}  // namespace
}  // namespace mireta::build
