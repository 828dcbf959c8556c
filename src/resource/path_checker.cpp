/*
 * Turns script-given engine names into native paths only when they land inside a configured root
 * folder. The constructor normalises each absolute root lexically and records its link-resolved
 * form as well. native_path converts the name, normalises it against the base folder, picks the
 * longest root that lexically encloses it, then resolves the rest on disk and checks with confined
 * that the real path still lies inside some root. Reads need the target to exist; writes need only
 * its parent folder.
 */
#include "resource/path_checker.h"

#include <algorithm>

#include "base/ascii.h"
#include "platform/files.h"

namespace mireta::resource {

// Splitting on '/' turns "a//b" and "a/./b" into "a/b"; "a/../.." gives nullopt because the second
// ".." meets an empty list. "/" alone gives "/", and an empty or all-dot relative path gives "".
std::optional<std::string> lexically_normal(std::string_view native) {
  const bool absolute = !native.empty() && native.front() == '/';
  std::vector<std::string_view> parts;
  while (!native.empty()) {
    const std::size_t slash = native.find('/');
    const std::string_view part = native.substr(0, slash);
    native = slash == std::string_view::npos ? std::string_view{} : native.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return std::string(absolute ? 1 : 0, '/');
  std::string out;
  for (std::string_view part : parts) {
    // Only absolute paths get a leading '/', so the parts {"x","y"} become "/x/y" or "x/y".
    if (absolute || !out.empty()) out += '/';
    out += part;
  }
  return out;
}

PathChecker::PathChecker(std::string base, std::vector<std::string> other_roots) {
  // Refuses empty, relative or above-"/" folders; a folder whose real path fails is still kept,
  // with an empty real form. The returned pointer is used at once, before the next push_back can
  // move the vector.
  auto add = [this](const std::string& folder) -> const Root* {
    if (folder.empty() || folder.front() != '/') return nullptr;
    std::optional<std::string> lexical = lexically_normal(folder);
    if (!lexical) return nullptr;
    std::optional<std::string> real = platform::real_path(*lexical);
    roots_.push_back({std::move(*lexical), real ? std::move(*real) : std::string()});
    return &roots_.back();
  };
  // When the base is refused, base_ stays empty and native_path refuses every name.
  if (const Root* r = add(base)) base_ = r->lexical;
  for (const std::string& folder : other_roots) add(folder);
}

// Whole elements only: "/game/save" is inside "/game", but "/gamesave" is not.
bool PathChecker::inside(std::string_view path, std::string_view folder) {
  if (folder.empty()) return false;
  if (folder == "/") return true;
  return path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

const PathChecker::Root* PathChecker::root_of(std::string_view lexical) const {
  // The longest root first, so a save folder inside the base folder is
  // walked from its own top.
  const Root* best = nullptr;
  for (const Root& r : roots_) {
    // The comparison is strict, so of two equally long roots the earlier one wins.
    if (inside(lexical, r.lexical) && (best == nullptr || r.lexical.size() > best->lexical.size()))
      best = &r;
  }
  return best;
}

bool PathChecker::real_inside_a_root(std::string_view real) const {
  return std::any_of(roots_.begin(), roots_.end(), [&](const Root& r) {
    // A folder made after start-up (the save folder) is looked up now.
    if (r.real.empty()) return inside(real, platform::real_path(r.lexical).value_or(""));
    return inside(real, r.real);
  });
}

bool PathChecker::confined(const std::string& native) const {
  // A path whose real form cannot be found, such as one that does not exist, is never confined.
  std::optional<std::string> real = platform::real_path(native);
  return real && real_inside_a_root(*real);
}

std::optional<std::string> PathChecker::native_path(
    std::string_view engine_name, Access access, std::span<const std::string> extra_reads) const {
  if (engine_name.empty() || base_.empty()) return std::nullopt;
  const std::string converted = platform::engine_to_native(engine_name);
  if (converted.empty() || converted.find('\0') != std::string::npos) return std::nullopt;
  if (access == Access::kRead) {
    // A match here skips every root check and returns the stored native path, not the converted
    // name.
    for (const std::string& extra : extra_reads) {
      if (ascii::equal_ignoring_case(extra, converted)) return extra;
    }
  }
  const bool absolute = converted.front() == '/';
  std::optional<std::string> lexical =
      lexically_normal(absolute ? converted : platform::join_path(base_, converted));
  if (!lexical) return std::nullopt;
  // Windows drive names ("c:\...") and streams have no place here.
  if (lexical->find(':') != std::string::npos) return std::nullopt;
  const Root* root = root_of(*lexical);
  if (root == nullptr) return std::nullopt;
  // The part below the root; it is empty when the path is the root itself.
  std::string_view rest = std::string_view(*lexical).substr(root->lexical.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);

  if (access == Access::kRead) {
    std::optional<std::string> found = platform::resolve_path(root->lexical, rest);
    // Links met while resolving may lead anywhere, hence the check on the result.
    if (!found || !confined(*found)) return std::nullopt;
    return found;
  }
  // Writing: the folder that will hold the element must be real and inside;
  // the element itself keeps its name when no entry matches it.
  if (rest.empty()) return std::nullopt;  // a root itself is never written
  // "a/b/c.dat" splits into folder "a/b" and "c.dat"; a bare "c.dat" uses the root itself as its
  // folder.
  const std::size_t slash = rest.rfind('/');
  const std::string_view folder_part =
      slash == std::string_view::npos ? std::string_view{} : rest.substr(0, slash);
  const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  std::optional<std::string> folder = platform::resolve_path(root->lexical, folder_part);
  if (!folder || !platform::is_directory(*folder) || !confined(*folder)) return std::nullopt;
  std::optional<std::string> existing = platform::resolve_path(*folder, last);
  // The last element is never passed to confined, so a link there is not followed; with no match
  // it is appended under its given name.
  return existing ? *existing : platform::join_path(*folder, last);
}

}  // namespace mireta::resource
