// Files handed over by the external script compiler in development mode.
// Built once at start-up, read-only afterwards; empty in a released game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resource/resource_handle.h"

namespace mireta::resource {

struct CompilerFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

class CompilerFiles {
 public:
  void add(std::string name, std::vector<std::uint8_t> bytes) {
    files_.push_back(CompilerFile{std::move(name), std::move(bytes)});
  }
  // Position of the first file with that name (ASCII-case-insensitive).
  std::optional<int> find(std::string_view name) const {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (same_resource_name(files_[i].name, name)) return static_cast<int>(i);
    }
    return std::nullopt;
  }
  const CompilerFile* at(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= files_.size()) return nullptr;
    return &files_[static_cast<std::size_t>(index)];
  }
  std::size_t size() const { return files_.size(); }

 private:
  std::vector<CompilerFile> files_;
};

}  // namespace mireta::resource
