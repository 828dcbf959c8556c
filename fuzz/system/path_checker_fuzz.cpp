// Random names against a fixed tree: a game folder holding a link out, a
// save folder and a folder beside them. Whatever the name, the checker
// either refuses it or gives a path whose folder really lies inside the
// game or save folder (so nothing outside is ever opened, made or removed).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "resource/path_checker.h"

namespace {

struct Tree {
  Tree() {
    char pattern[] = "/tmp/mireta-path-fuzz-XXXXXX";
    root = ::mkdtemp(pattern);
    for (const char* folder : {"/game", "/game/data", "/save", "/outside"})
      ::mkdir((root + folder).c_str(), 0755);
    if (::symlink((root + "/outside").c_str(), (root + "/game/link").c_str()) != 0) std::abort();
    game = mireta::platform::real_path(root + "/game").value();
    save = mireta::platform::real_path(root + "/save").value();
    checker = mireta::resource::PathChecker(game, {save});
  }
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  bool inside(const std::string& real) const {
    for (const std::string& folder : {game, save}) {
      if (real == folder || real.compare(0, folder.size() + 1, folder + "/") == 0) return true;
    }
    return false;
  }
  std::string root, game, save;
  mireta::resource::PathChecker checker;
};

const Tree& tree() {
  static const Tree t;
  return t;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Access = mireta::resource::PathChecker::Access;
  const Tree& t = tree();
  std::string_view name(reinterpret_cast<const char*>(data), size);
  if (auto read = t.checker.native_path(name, Access::kRead)) {
    auto real = mireta::platform::real_path(*read);
    if (!real || !t.inside(*real)) std::abort();
  }
  if (auto write = t.checker.native_path(name, Access::kWrite)) {
    auto real = mireta::platform::real_path(folder_of(*write));
    if (!real || !t.inside(*real)) std::abort();
    // A write never names a root itself.
    if (*write == t.game || *write == t.save) std::abort();
  }
  return 0;
}
