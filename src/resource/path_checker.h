// The one gate between script-given file names and the disk: a name becomes
// a native path only inside the allowed folders. Names are taken against the
// base folder; ".." that climbs out, absolute names elsewhere and symbolic
// links that lead out are refused before anything on the disk is touched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mireta::resource {

class PathChecker {
 public:
  enum class Access { kRead, kWrite };

  PathChecker() = default;
  // Native absolute folders. `base` takes relative names and is allowed
  // itself; empty or relative entries of `other_roots` add nothing.
  PathChecker(std::string base, std::vector<std::string> other_roots);

  // The native path an engine name (CP932, '\' or '/', "Z:\" for the root)
  // stands for, or nullopt when it is refused. Existing elements are matched
  // ASCII-case-insensitively as loose files are. kRead needs an existing
  // file or folder whose real path lies inside a root, or one of
  // `extra_reads` exactly (native paths, e.g. dropped files). kWrite needs
  // the parent folder to exist with its real path inside a root; the last
  // element itself is not followed (a link there is replaced, not written
  // through).
  std::optional<std::string> native_path(std::string_view engine_name, Access access,
                                         std::span<const std::string> extra_reads = {}) const;

  // True when the real path of an existing `native` path lies inside a root.
  bool confined(const std::string& native) const;

  const std::string& base() const { return base_; }

 private:
  struct Root {
    std::string lexical;  // as given, lexically normalised
    std::string real;     // with links resolved; empty when it does not exist
  };
  static bool inside(std::string_view path, std::string_view folder);
  const Root* root_of(std::string_view lexical) const;
  bool real_inside_a_root(std::string_view real) const;

  std::string base_;
  std::vector<Root> roots_;
};

// The lexical form of a native path: "." and empty elements dropped, ".."
// taking away the element before it; nullopt when ".." would climb above
// the top ("/" for absolute paths, the start for relative ones).
std::optional<std::string> lexically_normal(std::string_view native);

}  // namespace mireta::resource
