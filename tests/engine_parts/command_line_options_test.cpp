/*
 * Checks how parse_command_line turns an argument list, plus an optional script-key text from
 * outside that list, into an action (run, help, version or usage error), an options record and an
 * error message. Options come before the game folder, and the first other argument becomes
 * game_dir. Player choices parsed here travel in options.player_settings to read_player_options,
 * which lays them over display.conf under HOME and reports bad file lines in an error list.
 */
#include "engine/command_line_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/player_options.h"
#include "platform/environment.h"

namespace mireta {
namespace {

TEST(CommandLine, OptionsBeforeTheGameFolderAndGameArgumentsAfterIt) {
  // After "game" nothing more is parsed, so the trailing "--frames" becomes a game argument
  // instead of a second frame count.
  auto p = parse_command_line({"--headless", "--frames", "10", "--fixed-step", "--dump-variables",
                               "v.json", "--save-dir", "/tmp/s", "game", "/info", "--frames"},
                              std::nullopt);
  ASSERT_EQ(p.action, CommandLineAction::kRun);
  EXPECT_TRUE(p.options.headless);
  EXPECT_TRUE(p.options.fixed_step);
  EXPECT_EQ(p.options.frames, 10u);
  EXPECT_EQ(p.options.dump_variables_path, "v.json");
  EXPECT_EQ(p.options.save_dir, "/tmp/s");
  EXPECT_EQ(p.options.game_dir, "game");
  EXPECT_EQ(p.options.game_args, (std::vector<std::string>{"/info", "--frames"}));
}

TEST(CommandLine, NoGameFolderMeansTheProgramFolder) {
  auto p = parse_command_line({}, std::nullopt);
  EXPECT_EQ(p.action, CommandLineAction::kRun);
  EXPECT_TRUE(p.options.game_dir.empty());
}

TEST(CommandLine, DoubleDashEndsOptions) {
  // "--" ends option parsing, so the next argument is taken as the game folder even though it
  // starts with dashes.
  auto p = parse_command_line({"--", "--odd-folder-name"}, std::nullopt);
  EXPECT_EQ(p.options.game_dir, "--odd-folder-name");
}

TEST(CommandLine, ScriptKeyFromOptionOverridesEnvironment) {
  // The outside key may carry a 0x prefix, the option takes eight bare hex digits, and the option
  // wins when both are given.
  auto env_only = parse_command_line({"g"}, std::string("0x01020304"));
  EXPECT_EQ(env_only.options.script_key, 0x01020304u);
  auto both = parse_command_line({"--script-key", "A0B0C0D0", "g"}, std::string("01020304"));
  EXPECT_EQ(both.options.script_key, 0xA0B0C0D0u);
}

TEST(CommandLine, BadUsage) {
  // Each case fails: a missing or non-numeric value, a negative frame count, a key that is not
  // eight hex digits, an unknown option, window scale 0 or 17, volume outside 0 to 100, and --log
  // with no path.
  const std::vector<std::vector<std::string>> cases = {
      {"--frames"},
      {"--frames", "ten", "g"},
      {"--frames", "-1", "g"},
      {"--script-key", "123", "g"},
      {"--script-key", "0x1234567G", "g"},
      {"--bogus", "g"},
      {"--window-scale", "0", "g"},
      {"--window-scale", "17", "g"},
      {"--volume", "101", "g"},
      {"--volume", "-1", "g"},
      {"--volume", "loud", "g"},
      {"--log"},
  };
  for (const auto& args : cases) {
    auto p = parse_command_line(args, std::nullopt);
    EXPECT_EQ(p.action, CommandLineAction::kUsageError) << args[0];
    EXPECT_FALSE(p.error.empty());
  }
  // A malformed outside key fails the parse even when no option names a key.
  EXPECT_EQ(parse_command_line({"g"}, std::string("zz")).action, CommandLineAction::kUsageError);
}

// The player's choices: display.conf first, the command line over it.
TEST(CommandLine, PlayerChoicesComeFromTheFileAndTheCommandLineWins) {
  auto p = parse_command_line(
      {"--fullscreen", "--volume", "40", "--no-sound", "--log", "run.log", "g"}, std::nullopt);
  ASSERT_EQ(p.action, CommandLineAction::kRun) << p.error;
  EXPECT_EQ(p.options.log_path, "run.log");

  // The folder name carries the run's random seed, so runs with different seeds use different
  // folders.
  const auto home =
      std::filesystem::temp_directory_path() /
      ("mireta-player-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(home / ".config/mireta");
  std::ofstream(home / ".config/mireta/display.conf") << "volume = 10\nwindow-scale = 3\n"
                                                         "fullscreen = no\nno-sound = off\n"
                                                         "volume = 200\n";
  platform::MapEnvironment env;
  env.vars["HOME"] = home.string();
  std::vector<std::string> errors;
  const PlayerOptions o = read_player_options(env, p.options.player_settings, errors);
  // Removal comes before the ASSERT_EQ below, which returns on failure and would otherwise leave
  // the folder behind.
  std::filesystem::remove_all(home);
  EXPECT_TRUE(o.display.full_screen);
  EXPECT_EQ(o.display.window_scale, 3);
  EXPECT_EQ(o.sound.volume, 40);
  EXPECT_TRUE(o.sound.off);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("display.conf: line 5: volume must be"), std::string::npos) << errors[0];

  const PlayerOptions defaults = read_player_options(platform::MapEnvironment{}, {}, errors);
  EXPECT_FALSE(defaults.display.full_screen);
  EXPECT_EQ(defaults.display.window_scale, 0);
  EXPECT_EQ(defaults.sound.volume, 100);
  EXPECT_FALSE(defaults.sound.off);
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(parse_command_line({"--help"}, std::nullopt).action, CommandLineAction::kHelp);
  EXPECT_EQ(parse_command_line({"--version", "g"}, std::nullopt).action,
            CommandLineAction::kVersion);
}

}  // namespace
}  // namespace mireta
