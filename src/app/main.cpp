// The mireta program: parses the command line and runs one engine.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/command_line_options.h"
#include "engine/engine.h"
#include "engine/game_check.h"
#include "mireta_config.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // Skips argv[0]; the parser sees only the arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  mireta::platform::ProcessEnvironment env;
  // MIRETA_SCRIPT_KEY from the environment goes to the parser along with the arguments.
  auto parsed = mireta::parse_command_line(args, env.get("MIRETA_SCRIPT_KEY"));
  switch (parsed.action) {
    case mireta::CommandLineAction::kHelp:
      std::fputs(mireta::usage_text().c_str(), stdout);
      return 0;
    case mireta::CommandLineAction::kVersion:
      std::printf("mireta %s\n", mireta::config::kVersion);
      return 0;
    case mireta::CommandLineAction::kUsageError:
      std::fprintf(stderr, "mireta: %s\n%s", parsed.error.c_str(), mireta::usage_text().c_str());
      // Exit status 2 for a usage error and for a start problem below; 0 for help and version.
      return 2;
    case mireta::CommandLineAction::kRun:
      break;
  }
  // The game folder is checked before any display is opened.
  if (auto problem = mireta::find_start_problem(parsed.options.game_dir,
                                                mireta::platform::executable_path())) {
    std::fprintf(stderr, "mireta: %s\n", problem->c_str());
    return 2;
  }
  std::unique_ptr<mireta::platform::Platform> platform;
  if (!parsed.options.headless) {
    platform = mireta::platform::make_sdl_platform();
    if (!platform) std::fputs("mireta: no display could be opened; running headless\n", stderr);
  }
  // Reached when headless was asked for or SDL failed; headless is set true in both cases so the
  // options match the platform the engine gets.
  if (!platform) {
    parsed.options.headless = true;
    platform = std::make_unique<mireta::platform::HeadlessPlatform>();
  }
  parsed.options.program_name = argv[0];
  // platform is declared before engine, so it is destroyed after it.
  mireta::Engine engine(*platform, parsed.options);
  return engine.run();
}
