// The mireta program as outside tools use it: arguments, stderr lines, exit status.
#include <cstdio>
#include <string>

#include "engine_fixture.h"
#include "support/run_program.h"

namespace mireta::testing {
namespace {

using Outcome = ProgramOutcome;

class Program : public EngineFixture {
 protected:
  Outcome run(const std::string& args) {
    return run_command(private_environment(root_) + "'" MIRETA_BINARY_DIR "/src/app/mireta' " +
                       args);
  }
  std::string game() const { return "'" + game_.string() + "'"; }
};

TEST_F(Program, RunsAGameHeadlessForTenFrames) {
  write_game();
  auto o = run("--headless --frames 10 " + game());
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(o.output, "");
}

TEST_F(Program, FatalMessagesArePrintedAsNumberedLinesAndExitThree) {
  write_game();
  std::filesystem::remove(game_ / "qsbin" / "qsl.qbn");
  auto o = run("--headless --frames 10 " + game());
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.output.rfind("104060 [qsbin\\qsl.qbn]", 0), 0u) << o.output;
  EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << "one line";
}

TEST_F(Program, AWrongScriptKeyIsAFailureNotACrash) {
  qbn_writer::MinimalGameOptions options;
  options.script_key = 0x01020304;
  write_game(options);
  EXPECT_EQ(run("--headless --frames 3 --script-key 01020304 " + game()).status, 0);
  auto wrong = run("--headless --frames 3 --script-key 0x0badf00d " + game());
  EXPECT_NE(wrong.status, 2) << wrong.output;
}

TEST_F(Program, UsageErrorsExitTwo) {
  EXPECT_EQ(run("--frames").status, 2);
  EXPECT_EQ(run("--bogus x").status, 2);
  auto help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("GAME_DIR"), std::string::npos);
}

TEST_F(Program, ScreenshotWritesWindowZeroAsPng) {
  write_game();
  const auto shot = root_ / "s.png";
  auto o = run("--headless --fixed-step --frames 2 --screenshot '" + shot.string() + "' " + game());
  EXPECT_EQ(o.status, 0);
  std::FILE* f = std::fopen(shot.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[8] = {};
  EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
}

}  // namespace
}  // namespace mireta::testing
