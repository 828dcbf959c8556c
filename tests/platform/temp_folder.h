// A fresh folder under the system temporary folder, removed with its contents.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace mireta::testing {

class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("mireta-test-" + std::to_string(seed()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    // Restore permissions a test may have taken away so removal can finish.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace mireta::testing
