/*
 * Turns the program's arguments into an action and the engine's options. Options come first, each
 * starting with two dashes. The first argument without them, or the one after a lone --, is the
 * game directory, and the rest is passed to the game unchanged. A value option takes the next
 * argument. Player choices are checked on a throwaway PlayerOptions and kept as key/value pairs,
 * while the other options set EngineOptions fields directly. Any error gives a usage-error result
 * with its message, and --help or --version return at once without reading the arguments after
 * them.
 */
#include "engine/command_line_options.h"

#include <charconv>

#include "engine/player_options.h"

namespace mireta {
namespace {

// Every value option that apply_option handles must be listed here, the player ones included, or
// parse_command_line reports it as unknown.
bool takes_value(std::string_view opt) {
  return opt == "--frames" || opt == "--dump-variables" || opt == "--screenshot" ||
         opt == "--script-key" || opt == "--save-dir" || opt == "--scaling" || opt == "--filter" ||
         opt == "--screenshot-key" || opt == "--window-scale" || opt == "--volume" ||
         opt == "--log";
}

// Accepts only a decimal number that fills the whole text: "12" gives 12, while "", "12x", "-1" or
// a value beyond 64 bits give nullopt.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// Applies one option with its value; returns an error text or empty.
std::string apply_option(std::string_view opt, const std::string& value, EngineOptions& o) {
  if (opt == "--frames") {
    auto n = parse_count(value);
    if (!n) return "--frames needs a whole number, not '" + value + "'";
    o.frames = *n;
  } else if (opt == "--dump-variables") {
    o.dump_variables_path = value;
  } else if (opt == "--screenshot") {
    o.screenshot_path = value;
  } else if (opt == "--script-key") {
    auto key = parse_script_key(value);
    if (!key) return "--script-key needs eight hexadecimal digits, not '" + value + "'";
    o.script_key = key;
  } else if (opt == "--save-dir") {
    o.save_dir = value;
  } else if (opt == "--log") {
    o.log_path = value;
  } else {
    // The player's choices: checked now, applied over the user's file at start.
    PlayerOptions check;
    // The key is the option without its dashes: "--volume 50" is checked and kept as ("volume",
    // "50"); an error text gets "--" put in front.
    std::string key(opt.substr(2));
    std::string err = apply_player_option(check, key, value);
    if (!err.empty()) return "--" + err;
    o.player_settings.emplace_back(std::move(key), value);
  }
  return {};
}

// Only the action and the message are set; any options gathered before the error are dropped.
ParsedCommandLine usage_error(std::string text) {
  ParsedCommandLine p;
  p.action = CommandLineAction::kUsageError;
  p.error = std::move(text);
  return p;
}

}  // namespace

// A 0x or 0X prefix is optional, but exactly eight hex digits must follow; "0x0000ABCD" gives
// 0xABCD, while seven digits or a sign fail.
std::optional<std::uint32_t> parse_script_key(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.size() != 8) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args,
                                     const std::optional<std::string>& env_script_key) {
  ParsedCommandLine p;
  // The environment key is checked before any argument, so a bad value fails even with --help; a
  // later --script-key replaces it.
  if (env_script_key) {
    p.options.script_key = parse_script_key(*env_script_key);
    if (!p.options.script_key)
      return usage_error("MIRETA_SCRIPT_KEY needs eight hexadecimal digits");
  }
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    // A lone -- ends the options, so a game directory that starts with dashes can still be given.
    if (a == "--") {
      ++i;
      break;
    }
    // The first argument without dashes ends the options and becomes the game directory.
    if (!a.starts_with("--")) break;
    if (a == "--help") {
      p.action = CommandLineAction::kHelp;
      return p;
    }
    if (a == "--version") {
      p.action = CommandLineAction::kVersion;
      return p;
    }
    if (a == "--headless") {
      p.options.headless = true;
    } else if (a == "--fixed-step") {
      p.options.fixed_step = true;
    } else if (a == "--fullscreen") {
      p.options.player_settings.emplace_back("fullscreen", "yes");
    } else if (a == "--no-sound") {
      p.options.player_settings.emplace_back("no-sound", "yes");
    } else if (takes_value(a)) {
      // A value option given as the last argument is an error; otherwise the next argument is its
      // value, even if it starts with --.
      if (i + 1 >= args.size()) return usage_error(std::string(a) + " needs a value");
      std::string err = apply_option(a, args[++i], p.options);
      if (!err.empty()) return usage_error(err);
    } else {
      return usage_error("unknown option " + std::string(a));
    }
  }
  // With no argument left, game_dir keeps its default.
  if (i < args.size()) p.options.game_dir = args[i++];
  for (; i < args.size(); ++i) p.options.game_args.push_back(args[i]);
  return p;
}

std::string usage_text() {
  return "Usage: mireta [OPTIONS] GAME_DIR [GAME_ARGS...]\n"
         "Plays the game in GAME_DIR (default: the folder of this program). GAME_DIR may\n"
         "also name a game's own .exe file with its data appended, or one of its packs.\n"
         "\n"
         "Examples:\n"
         "  mireta ~/games/mygame             the game's folder (qsbin data or .qpf packs)\n"
         "  mireta ~/games/mygame/game.exe    a released game's .exe with its data appended\n"
         "  mireta ~/games/mygame/data.qpf    the game of the folder this pack lies in\n"
         "  ./mygame                          a single-file game (mireta-pack --append)\n"
         "\n"
         "  --headless             no window and no audio; messages go to stderr\n"
         "  --frames N             end the run after N frames\n"
         "  --fixed-step           the clock advances one frame per frame; no sleeping\n"
         "  --dump-variables FILE  write every script variable as JSON when the run ends\n"
         "  --screenshot FILE      write window 0's picture as PNG when the run ends\n"
         "  --script-key HEX       key of the compiled scripts (eight hex digits)\n"
         "  --save-dir DIR         keep save data in DIR\n"
         "  --scaling MODE         original (the game's settings), integer or stretch\n"
         "  --filter F             settings (the game's), nearest or smooth\n"
         "  --screenshot-key KEY   F1-F24, PrintScreen or none (default F12)\n"
         "  --fullscreen           start in full screen\n"
         "  --window-scale N       start the window at N times the game's size (1-16)\n"
         "  --volume N             master volume in percent (0-100, default 100)\n"
         "  --no-sound             play silently; no audio device is opened\n"
         "  --log FILE             add the start-up facts and every message to FILE\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 after a normal end, 3 after a fatal message, 2 for bad usage\n"
         "or when there is no game where GAME_DIR points.\n";
}

}  // namespace mireta
