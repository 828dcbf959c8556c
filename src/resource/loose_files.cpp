/*
 * Maps a normalised engine name to an existing file on disk. The confinement first vets the name
 * and picks the base or save root. The rest of the name is converted to native form and checked
 * again for plain components. It is then resolved under that root, and only a regular file whose
 * resolved path the checker accepts is returned.
 */
#include "resource/loose_files.h"

#include <utility>

#include "platform/files.h"

namespace mireta::resource {

// Walks the '/'-separated parts from left to right. A leading, trailing or doubled '/' yields an
// empty part, so "a//b", "/a" and "a/" are refused, and so is an empty string.
bool is_plain_native_relative(std::string_view native) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = native.find('/', start);
    std::string_view part = native.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

LooseFiles::LooseFiles(std::string base_folder_native, std::string save_folder_native,
                       NameConfinement confinement)
    : base_(std::move(base_folder_native)),
      save_(std::move(save_folder_native)),
      confinement_(std::move(confinement)),
      checker_(base_, {save_}) {}

std::optional<std::string> LooseFiles::find(std::string_view normalised_name) const {
  if (!confinement_.allows(normalised_name)) return std::nullopt;
  NameConfinement::Split parts = confinement_.split(normalised_name);
  const std::string& root = parts.root == NameConfinement::Root::kSave ? save_ : base_;
  // An empty root, such as a save folder left empty, finds nothing for names under that root.
  if (root.empty()) return std::nullopt;
  std::string native = platform::engine_to_native(parts.rest);
  // A damaged double-byte character can hide a separator from the engine's
  // view of the name; the native form must be just as plain.
  if (!is_plain_native_relative(native)) return std::nullopt;
  auto path = platform::resolve_path(root, native);
  // Checked in this order: the path resolves, it is a regular file, then its resolved path lies
  // inside the folders.
  if (!path || !platform::is_regular_file(*path) || !checker_.confined(*path)) return std::nullopt;
  return path;
}

}  // namespace mireta::resource
