// mireta-build: compiles a game's source folder into a playable game folder,
// and prints compiled data back in the source form.
//
//   mireta-build [--script-key HEX] SRC_DIR OUT_DIR
//   mireta-build [--script-key HEX] --dump FILE.qbn|FOLDER [SRC_OUT_DIR]
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "build/dumper.h"
#include "build/game_builder.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using mireta::build::BuildOptions;

// Exit codes: 0 on success, kFailed when a build, dump or write fails, kUsageError when the
// command line cannot be used.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Returns kUsageError so callers can write `return usage()`; `--help` calls it too but discards
// that value and exits with 0.
int usage() {
  std::fprintf(stderr,
               "usage: mireta-build [--script-key HEX] SRC_DIR OUT_DIR\n"
               "       mireta-build [--script-key HEX] --dump FILE.qbn|FOLDER [SRC_OUT_DIR]\n");
  return kUsageError;
}

// Accepts an optional 0x or 0X prefix and then 1 to 8 hex digits that must fill the whole rest of
// the text. For example, "0x1A2B" gives 0x1A2B. "0x" alone fails the empty check, and "123456789"
// fails the length check.
bool parse_key(std::string_view text, std::uint32_t& key) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), key, 16);
  return !text.empty() && text.size() <= 8 && ec == std::errc() && p == text.data() + text.size();
}

// Every status other than kOk becomes nullopt, so the reason is lost and callers print their own
// message.
std::optional<std::vector<std::uint8_t>> read(const fs::path& path) {
  mireta::platform::ReadResult r = mireta::platform::read_file(path.string());
  if (r.status != mireta::platform::ReadStatus::kOk) return std::nullopt;
  return std::move(r.bytes);
}

// Every entry in result.errors is printed before ok() is checked. Each is a copy whose file is
// prefixed with the source folder, so the printed path can be opened as it stands. The game is
// written only when there are no failing errors.
int build(const fs::path& source, const fs::path& out, const BuildOptions& options) {
  mireta::build::BuildResult result = mireta::build::build_game_folder(source, options);
  for (mireta::build::BuildError e : result.errors) {
    e.file = (source / e.file).string();
    std::fprintf(stderr, "%s\n", e.to_string().c_str());
  }
  if (!result.ok()) return kFailed;
  std::string error;
  if (!mireta::build::write_game(*result.game, out, error, source)) {
    std::fprintf(stderr, "mireta-build: %s\n", error.c_str());
    return kFailed;
  }
  return 0;
}

// Every .qbn file of a game folder (or of its qsbin folder) by engine name.
std::map<std::string, std::vector<std::uint8_t>> read_qsbin(const fs::path& folder) {
  // A qsbin subfolder is used when present; otherwise the folder itself is read. Keys are
  // "qsbin\\" plus the lowercased name, so MAIN.QBN becomes "qsbin\\main.qbn". Files that cannot
  // be read are skipped without a message.
  const fs::path qsbin = fs::is_directory(folder / "qsbin") ? folder / "qsbin" : folder;
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const std::string& name : mireta::platform::list_directory(qsbin.string())) {
    if (!mireta::ascii::to_lower(name).ends_with(".qbn")) continue;
    if (auto bytes = read(qsbin / name))
      files["qsbin\\" + mireta::ascii::to_lower(name)] = std::move(*bytes);
  }
  return files;
}

// Names containing '/' or starting with '.' are refused, so every file lands directly in out. Once
// ok is false, the `ok && ...` short-circuits all later writes, and a single message covers every
// failure.
int write_sources(const mireta::build::GameSource& game, const fs::path& out) {
  bool ok = mireta::platform::make_directories(out.string());
  auto write = [&](const std::string& name, const std::string& text) {
    if (name.find('/') != std::string::npos || name.starts_with(".")) {
      ok = false;
      return;
    }
    ok = ok && mireta::platform::write_file_atomic(
                   (out / name).string(),
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  write(game.project_name, game.project);
  for (const mireta::build::SourceFile& s : game.scripts) write(s.name, s.text);
  if (!ok) std::fprintf(stderr, "mireta-build: cannot write %s\n", out.string().c_str());
  return ok ? 0 : kFailed;
}

int dump(const fs::path& input, const fs::path& source_out, const BuildOptions& options) {
  std::string error;
  if (!fs::is_directory(input)) {
    std::optional<std::vector<std::uint8_t>> bytes = read(input);
    std::optional<std::string> text =
        bytes
            ? mireta::build::dump_file(input.filename().string(), *bytes, options.script_key, error)
            : std::nullopt;
    if (!bytes) error = "cannot read " + input.string();
    if (!text) {
      std::fprintf(stderr, "mireta-build: %s\n", error.c_str());
      return kFailed;
    }
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  // Without an output folder, the project text and then each script in order is printed, each
  // after a "// ==== name ====" header.
  std::optional<mireta::build::GameSource> game =
      mireta::build::dump_game(read_qsbin(input), options.script_key, error);
  if (!game) {
    std::fprintf(stderr, "mireta-build: %s\n", error.c_str());
    return kFailed;
  }
  if (!source_out.empty()) return write_sources(*game, source_out);
  std::printf("// ==== %s ====\n%s", game->project_name.c_str(), game->project.c_str());
  for (const mireta::build::SourceFile& s : game->scripts)
    std::printf("// ==== %s ====\n%s", s.name.c_str(), s.text.c_str());
  return 0;
}

}  // namespace

// Options may appear anywhere among the positional arguments, and `--script-key` consumes the next
// argument. Any other argument starting with "--" is a usage error. Dump mode takes one or two
// positional arguments; build mode takes exactly two.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  BuildOptions options;
  bool dumping = false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--script-key") {
      if (i + 1 >= args.size() || !parse_key(args[i + 1], options.script_key)) return usage();
      ++i;
    } else if (args[i] == "--dump") {
      dumping = true;
    } else if (args[i] == "--help") {
      // Exits at once, so arguments after `--help` are never examined.
      usage();
      return 0;
    } else if (args[i].starts_with("--")) {
      return usage();
    } else {
      positional.push_back(args[i]);
    }
  }
  if (dumping) {
    if (positional.empty() || positional.size() > 2) return usage();
    return dump(positional[0], positional.size() == 2 ? positional[1] : "", options);
  }
  if (positional.size() != 2) return usage();
  return build(positional[0], positional[1], options);
}
