// The mireta program as outside tools use it: arguments, stderr lines, exit status.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "mireta_config.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/run_program.h"

namespace mireta::testing {
namespace {

using Outcome = ProgramOutcome;

// Runs the built mireta binary as a child process, so each test sees only what an outside tool
// sees: its status and its printed text.
class Program : public EngineFixture {
 protected:
  Outcome run(const std::string& args) {
    // The private environment points the child at this test's own root folder; `args` is pasted
    // into the command unquoted, so callers must quote any path in it themselves, as `game()`
    // does.
    return run_command(private_environment(root_) + "'" MIRETA_BINARY_DIR "/src/app/mireta' " +
                       args);
  }
  // Single quotes keep the shell from splitting the temporary path or expanding anything in it.
  std::string game() const { return "'" + game_.string() + "'"; }
};

TEST_F(Program, RunsAGameHeadlessForTenFrames) {
  write_game();
  // The minimal game quits on its own, so ten frames is only an upper bound; a clean run prints
  // nothing at all.
  auto o = run("--headless --frames 10 " + game());
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(o.output, "");
}

TEST_F(Program, FatalMessagesArePrintedAsNumberedLinesAndExitThree) {
  write_game();
  // Without the label file the start fails with a fatal numbered message.
  std::filesystem::remove(game_ / "qsbin" / "qsl.qbn");
  auto o = run("--headless --frames 10 " + game());
  EXPECT_EQ(o.status, 3);
  // rfind with position 0 is a prefix test: the line must begin with the message number and the
  // missing file, spelled with a backslash.
  EXPECT_EQ(o.output.rfind("104060 [qsbin\\qsl.qbn]", 0), 0u) << o.output;
  // The first newline must be the final character, so the whole output is exactly one line.
  EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << "one line";
}

TEST_F(Program, AWrongScriptKeyIsAFailureNotACrash) {
  qbn_writer::MinimalGameOptions options;
  options.script_key = 0x01020304;
  write_game(options);
  // The key matching the one the game was written with, given without a 0x prefix, must run to a
  // clean exit.
  EXPECT_EQ(run("--headless --frames 3 --script-key 01020304 " + game()).status, 0);
  auto wrong = run("--headless --frames 3 --script-key 0x0badf00d " + game());
  // Status 2 means a usage error (see UsageErrorsExitTwo), so a wrong key must be reported as a
  // game failure, not as a bad argument.
  EXPECT_NE(wrong.status, 2) << wrong.output;
}

TEST_F(Program, UsageErrorsExitTwo) {
  // `--frames` with no value and an unknown option are both usage errors.
  EXPECT_EQ(run("--frames").status, 2);
  EXPECT_EQ(run("--bogus x").status, 2);
  auto help = run("--help");
  // `--help` is a success, and its text names the GAME_DIR argument.
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("GAME_DIR"), std::string::npos);
}

// Starts that find no game: one line naming the path and what is missing,
// exit status 2, and nothing else (no numbered message, no window).
TEST_F(Program, BadStartsSayWhatIsMissingInOneLine) {
  const auto empty = root_ / "empty";
  const auto stray = root_ / "stray";
  const auto bare_exe = root_ / "bare" / "game.exe";
  // `empty` holds nothing, `stray` holds only a save folder and a text file, and `bare_exe` starts
  // like an executable but carries no appended game data.
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(stray / "save");
  std::ofstream(stray / "readme.txt") << "notes";
  std::filesystem::create_directories(bare_exe.parent_path());
  std::ofstream(bare_exe) << "MZ but nothing appended";
  // The fallback folder when no GAME_DIR is given: the binary's own folder, taken from the build
  // configuration.
  const std::string program_folder = MIRETA_BINARY_DIR "/src/app";
  const struct {
    std::string args;
    std::string line;
  } cases[] = {
      {"'" + (root_ / "no" / "such").string() + "'",
       (root_ / "no" / "such").string() + ": no such game folder or file"},
      {"'" + empty.string() + "'",
       empty.string() +
           ": holds no game: no qsbin folder, no .qpf pack and no .exe with game data"},
      {"--headless '" + stray.string() + "' /info",
       stray.string() +
           ": holds no game: no qsbin folder, no .qpf pack and no .exe with game data"},
      {"'" + bare_exe.string() + "'",
       bare_exe.string() +
           ": no game data is appended to this file, and no qsbin folder or .qpf pack lies "
           "beside it"},
      {"--headless", "no GAME_DIR given, and the folder of this program (" + program_folder +
                         ") holds no game: no qsbin folder and no .qpf pack"},
  };
  // Each case must print exactly one line, prefixed with "mireta: ", and exit 2. The `/info` case
  // shows that a game argument after the path does not change the outcome.
  for (const auto& c : cases) {
    auto o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.output, "mireta: " + c.line + "\n") << c.args;
  }
}

TEST_F(Program, AnUnreadableGameFolderIsNamed) {
  // Root ignores permission bits, so the folder would stay readable and the expected error could
  // never happen.
  if (platform::running_as_root()) GTEST_SKIP() << "root reads every folder";
  write_game();
  std::filesystem::permissions(game_, std::filesystem::perms::none);
  auto o = run(game());
  // Restored before any expectation runs, so that TearDown's remove_all can still delete the
  // folder.
  std::filesystem::permissions(game_, std::filesystem::perms::owner_all);
  EXPECT_EQ(o.status, 2);
  // The reason in brackets comes from the platform's text for EACCES, so the expected line matches
  // whatever the system says.
  EXPECT_EQ(o.output, "mireta: " + game_.string() + ": the folder cannot be read (" +
                          platform::error_text(EACCES) + ")\n");
}

// A game's own files name its game: a pack names the folder it lies in.
TEST_F(Program, APackStartsTheGameOfItsFolder) {
  write_game();
  std::filesystem::create_directories(game_ / "pac");
  // A file in `pac` whose content is not a valid pack; the run below must still succeed and print
  // nothing.
  std::ofstream(game_ / "pac" / "extra.qpf") << "not a pack of ours: skipped";
  auto o = run("--headless --frames 3 '" + (game_ / "pac" / "extra.qpf").string() + "'");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(o.output, "");
}

// The log for a bug report: the start-up facts and every numbered message
// with its time, added to what the file held.
TEST_F(Program, TheLogKeepsTheStartUpFactsAndTheMessages) {
  write_game();
  std::filesystem::remove(game_ / "qsbin" / "qsl.qbn");
  const auto log = root_ / "run.log";
  // Pre-filled, so the test can show that the run appends to the log rather than replacing it.
  std::ofstream(log) << "an earlier run\n";
  auto o = run("--headless --frames 3 --log '" + log.string() + "' " + game());
  EXPECT_EQ(o.status, 3);
  const std::string text = read_text(log);
  EXPECT_EQ(text.rfind("an earlier run\n", 0), 0u) << "appended, not replaced";
  // Each fact only has to appear somewhere in the log. The desktop entry is checked by its label
  // alone, because its value depends on the machine.
  const std::string facts[] = {std::string(" mireta ") + config::kVersion + "\n",
                               " game folder " + game_.string() + "/\n",
                               " no packs\n",
                               " font faces installed\n",
                               " video driver none\n",
                               " desktop ",
                               " message 104060 [qsbin\\qsl.qbn]"};
  for (const std::string& fact : facts) {
    EXPECT_NE(text.find(fact), std::string::npos) << fact << "\n" << text;
  }
  // Each line after the earlier run starts with its time.
  std::istringstream lines(text.substr(text.find('\n') + 1));
  for (std::string line; std::getline(lines, line);) {
    // Lines look like YYYY-MM-DDThh:mm:ss.sssZ followed by text: '-' at index 4, 'T' at 10, 'Z' at
    // 23. A length above 25 requires some text after the time.
    ASSERT_GT(line.size(), 25u) << line;
    EXPECT_EQ(line[4], '-') << line;
    EXPECT_EQ(line[10], 'T') << line;
    EXPECT_EQ(line[23], 'Z') << line;
  }
  // A log path inside a folder that does not exist cannot be opened; the run reports this on its
  // output, and its status is not checked here.
  auto bad = run("--headless --frames 1 --log '" + (root_ / "no" / "log").string() + "' " + game());
  EXPECT_NE(bad.output.find("mireta: --log: cannot write"), std::string::npos) << bad.output;
}

TEST_F(Program, ScreenshotWritesWindowZeroAsPng) {
  write_game();
  const auto shot = root_ / "s.png";
  // The fixed step keeps the two frames independent of real time before the image of window 0 is
  // written.
  auto o = run("--headless --fixed-step --frames 2 --screenshot '" + shot.string() + "' " + game());
  EXPECT_EQ(o.status, 0);
  std::FILE* f = std::fopen(shot.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[8] = {};
  EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
  std::fclose(f);
  // A PNG file starts with one byte that is not a letter, followed by "PNG", so bytes 1 to 3 are
  // compared.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
}

}  // namespace
}  // namespace mireta::testing
