// One game played loose, from a pack, and as single-file executables of both
// kinds: every run ends with the same variables.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pack_fixture.h"
#include "qbn_writer/minimal_game.h"
#include "support/run_program.h"

namespace mireta::testing {
namespace {

namespace fs = std::filesystem;

using Outcome = ProgramOutcome;

class PackedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "run");
    fs::create_directories(root / "home");
    loose = root / "loose";
    fs::path demo = fs::path(MIRETA_BINARY_DIR) / "games" / "demo";
    if (fs::exists(demo / "qsbin")) {
      fs::copy(demo, loose, fs::copy_options::recursive);
      // Movies are played from loose files only, never from a pack: without
      // its opening movie the demo starts the same in every form.
      fs::remove_all(loose / "mv");
    } else {
      // Declared values reach the dump only when every data file was read.
      qbn_writer::MinimalGameOptions options;
      qbn_writer::DeclarationEntry numbers;
      numbers.variable = 1000;
      numbers.dimensions = {3};
      numbers.integer = 42;
      qbn_writer::DeclarationEntry real;
      real.variable = 1001;
      real.value_type = 2;
      real.real = 0.5;
      options.declarations = {numbers, real};
      ASSERT_TRUE(qbn_writer::write_minimal_game(loose, options));
    }
  }

  Outcome run(const std::string& command) {
    return run_command("cd '" + root.string() + "' && " + private_environment(root) + command);
  }

  static std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

  // Runs `program` (with `game` as GAME_DIR unless empty) and returns its dump.
  std::string play(const fs::path& program, const std::string& game, const std::string& tag) {
    fs::path dump = root / (tag + ".json");
    std::string args = " --headless --fixed-step --frames 8 --dump-variables " + quoted(dump);
    Outcome o = run(quoted(program) + args + (game.empty() ? "" : " " + game));
    EXPECT_EQ(o.status, 0) << tag << ": " << o.output;
    EXPECT_EQ(o.output, "") << tag;
    Bytes bytes;
    EXPECT_TRUE(pack_tool::read_whole_file(dump, bytes)) << tag;
    return {bytes.begin(), bytes.end()};
  }

  Outcome tool(const std::string& args) { return run(quoted(kTool) + " " + args); }

  const fs::path kRuntime = fs::path(MIRETA_BINARY_DIR) / "src" / "app" / "mireta";
  const fs::path kTool = fs::path(MIRETA_BINARY_DIR) / "tools" / "pack" / "mireta-pack";
  TempFolder temp;
  fs::path root = temp.path();
  fs::path loose;
};

TEST_F(PackedGame, PlaysTheSameLooseFromAPackAndAsSingleFileExecutables) {
  std::string expected = play(kRuntime, quoted(loose), "loose");
  ASSERT_NE(expected.find("\"number\":1000"), std::string::npos) << expected;

  fs::create_directories(root / "packed");
  ASSERT_EQ(
      tool(quoted(loose) + " -o " + quoted(root / "packed" / "data.qpf") + " --compress").status,
      0);
  EXPECT_EQ(tool("--verify " + quoted(root / "packed" / "data.qpf")).status, 0);
  EXPECT_EQ(play(kRuntime, quoted(root / "packed"), "packed"), expected);

  // (a) this runtime with the pack appended, started with no game folder.
  fs::create_directories(root / "single");
  ASSERT_EQ(tool("--append " + quoted(kRuntime) + " " + quoted(root / "packed" / "data.qpf") +
                 " -o " + quoted(root / "single" / "game"))
                .status,
            0);
  EXPECT_EQ(play(root / "single" / "game", "", "single"), expected);

  // (b) a game's Windows executable with the pack appended: named, or alone in its folder.
  fs::create_directories(root / "windows");
  ASSERT_EQ(tool("--stub-exe " + quoted(root / "stub.exe")).status, 0);
  ASSERT_EQ(
      tool("--append " + quoted(root / "stub.exe") + " " + quoted(root / "packed" / "data.qpf") +
           " -o " + quoted(root / "windows" / "Game.exe"))
          .status,
      0);
  EXPECT_EQ(play(kRuntime, quoted(root / "windows" / "Game.exe"), "exe"), expected);
  EXPECT_EQ(play(kRuntime, quoted(root / "windows"), "exe-folder"), expected);
}

TEST_F(PackedGame, APackAppendedToTheRuntimeIgnoresLooseCopiesBesideIt) {
  fs::create_directories(root / "single" / "qsbin");
  ASSERT_EQ(tool(quoted(loose) + " -o " + quoted(root / "data.qpf")).status, 0);
  ASSERT_EQ(tool("--append " + quoted(kRuntime) + " " + quoted(root / "data.qpf") + " -o " +
                 quoted(root / "single" / "game"))
                .status,
            0);
  // A broken loose configuration would stop a normal start; the pack wins.
  Bytes junk = bytes_of("junk");
  write_bytes(root / "single" / "qsbin" / "qscfg.qbn", junk);
  std::string expected = play(kRuntime, quoted(loose), "loose");
  EXPECT_EQ(play(root / "single" / "game", "", "single"), expected);
}

TEST_F(PackedGame, ADamagedPackStopsTheStartWithItsMessage) {
  fs::create_directories(root / "packed");
  ASSERT_EQ(tool(quoted(loose) + " -o " + quoted(root / "packed" / "data.qpf")).status, 0);
  Bytes packed;
  ASSERT_TRUE(pack_tool::read_whole_file(root / "packed" / "data.qpf", packed));
  put_u32(packed, 4, 233);
  write_bytes(root / "packed" / "data.qpf", packed);
  Outcome o = run(quoted(kRuntime) + " --headless --frames 2 " + quoted(root / "packed"));
  EXPECT_EQ(o.status, 3) << o.output;
  EXPECT_EQ(o.output.rfind("104120 ", 0), 0u) << o.output;
}

}  // namespace
}  // namespace mireta::testing
