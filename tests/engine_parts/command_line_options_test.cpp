#include "engine/command_line_options.h"

#include <gtest/gtest.h>

namespace mireta {
namespace {

TEST(CommandLine, OptionsBeforeTheGameFolderAndGameArgumentsAfterIt) {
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
  auto p = parse_command_line({"--", "--odd-folder-name"}, std::nullopt);
  EXPECT_EQ(p.options.game_dir, "--odd-folder-name");
}

TEST(CommandLine, ScriptKeyFromOptionOverridesEnvironment) {
  auto env_only = parse_command_line({"g"}, std::string("0x01020304"));
  EXPECT_EQ(env_only.options.script_key, 0x01020304u);
  auto both = parse_command_line({"--script-key", "A0B0C0D0", "g"}, std::string("01020304"));
  EXPECT_EQ(both.options.script_key, 0xA0B0C0D0u);
}

TEST(CommandLine, BadUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frames"},
      {"--frames", "ten", "g"},
      {"--frames", "-1", "g"},
      {"--script-key", "123", "g"},
      {"--script-key", "0x1234567G", "g"},
      {"--bogus", "g"},
  };
  for (const auto& args : cases) {
    auto p = parse_command_line(args, std::nullopt);
    EXPECT_EQ(p.action, CommandLineAction::kUsageError) << args[0];
    EXPECT_FALSE(p.error.empty());
  }
  EXPECT_EQ(parse_command_line({"g"}, std::string("zz")).action, CommandLineAction::kUsageError);
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(parse_command_line({"--help"}, std::nullopt).action, CommandLineAction::kHelp);
  EXPECT_EQ(parse_command_line({"--version", "g"}, std::nullopt).action,
            CommandLineAction::kVersion);
}

}  // namespace
}  // namespace mireta
