// Script paths of the object trees, resolved against a tree's base path.
#pragma once

#include <string>
#include <string_view>

namespace mireta {
class Messages;
}

namespace mireta::image {

inline constexpr std::size_t kMaxPathBytes = 260;

enum class PathKind : int { kError = -1, kLeaf = 0, kGroup = 1 };

// Turns a script path into a path from the tree's top node: plain names go
// under the base; ":" starts an absolute path; "./" elements are dropped and
// "../" removes the element before; a trailing "/" names a group (removed
// from the output). An empty working path gives an empty output (leaf).
// A space (unless allowed) or a result over 260 bytes is fatal 100242.
PathKind resolve_path(std::string& out, std::string_view path, std::string_view base,
                      bool spaces_allowed, Messages& messages);

}  // namespace mireta::image
