// Writing a built game into its folder: everything is assembled under a
// temporary name beside the target and renamed into place at the end.
#include <algorithm>
#include <system_error>

#include "build/game_builder.h"
#include "platform/files.h"

namespace mireta::build {
namespace {

namespace fs = std::filesystem;

// A target that does not exist may be created; an existing one is replaced only when it is a
// directory that is empty or already holds qsbin.
bool replaceable(const fs::path& out) {
  std::error_code ec;
  if (!fs::exists(out, ec)) return true;
  if (!fs::is_directory(out, ec)) return false;
  return fs::is_empty(out, ec) || fs::is_directory(out / "qsbin", ec);
}

bool write_qsbin(const BuiltGame& game, const fs::path& folder) {
  if (!platform::make_directories((folder / "qsbin").string())) return false;
  for (const auto& [engine_name, bytes] : game.files) {
    // Engine names such as "qsbin\qst00000.qbn" keep only the part after the first backslash as
    // the file name inside folder/qsbin.
    const std::string file = engine_name.substr(engine_name.find('\\') + 1);
    if (!platform::write_file_atomic((folder / "qsbin" / file).string(), bytes)) return false;
  }
  return true;
}

bool copy_resources(const fs::path& from, const fs::path& to,
                    const std::vector<std::string>& source_files) {
  std::error_code ec;
  // Any filesystem error ends the walk and makes the copy fail.
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = fs::relative(it->path(), from, ec);
    const std::string first = relative.begin()->string();
    // Top-level entries starting with '.' or named qsbin are skipped with their whole subtree,
    // keeping the build's own .partial and .old folders and any earlier compiled output out of the
    // copy.
    if (ec || first.starts_with(".") || first == "qsbin") {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const std::string name = relative.generic_string();
    // The project file and script sources are matched by their generic relative path, as the
    // project lists them.
    if (name == kProjectFileName ||
        std::find(source_files.begin(), source_files.end(), name) != source_files.end())
      continue;
    if (it->is_directory()) {
      fs::create_directories(to / relative, ec);
    } else if (it->is_regular_file()) {
      fs::copy_file(it->path(), to / relative, fs::copy_options::overwrite_existing, ec);
    }
  }
  return !ec;
}

bool swap_into_place(const fs::path& temp, const fs::path& out) {
  std::error_code ec;
  // The previous folder is moved aside rather than deleted, so it can be restored if the final
  // rename fails.
  fs::path old = out.parent_path() / ("." + out.filename().string() + ".old");
  fs::remove_all(old, ec);
  if (fs::exists(out, ec)) {
    fs::rename(out, old, ec);
    if (ec) return false;
  }
  // If this rename fails, the old folder is moved back and the caller removes temp.
  fs::rename(temp, out, ec);
  if (ec) {
    std::error_code ignored;
    fs::rename(old, out, ignored);
    return false;
  }
  fs::remove_all(old, ec);
  return true;
}

}  // namespace

bool write_game(const BuiltGame& game, const fs::path& out_dir, std::string& error,
                const fs::path& resources_from) {
  // A trailing separator leaves an empty filename, so the parent is taken: "games/demo/" targets
  // ".../games/demo".
  const fs::path out = fs::absolute(out_dir).lexically_normal();
  const fs::path target = out.filename().empty() ? out.parent_path() : out;
  if (!replaceable(target)) {
    error = target.string() + " exists and is not a built game folder";
    return false;
  }
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  // The temporary folder sits beside the target so the final rename stays within one parent
  // directory.
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".partial");
  fs::remove_all(temp, ec);
  // Short-circuits: resources are copied only after qsbin is written, and the swap happens only
  // when both succeeded.
  const bool ok =
      write_qsbin(game, temp) &&
      (resources_from.empty() || copy_resources(resources_from, temp, game.source_files)) &&
      swap_into_place(temp, target);
  if (!ok) {
    fs::remove_all(temp, ec);
    error = "cannot write " + target.string();
  }
  return ok;
}

BuildResult build_game_into(const GameSource& source, const fs::path& out,
                            const BuildOptions& options) {
  // No resources folder is passed, so only qsbin is written; a write failure becomes an error and
  // drops the game, making ok() false.
  BuildResult r = build_game(source, options);
  std::string error;
  if (r.ok() && !write_game(*r.game, out, error)) {
    r.errors.push_back({out.string(), 0, error});
    r.game.reset();
  }
  return r;
}

}  // namespace mireta::build
