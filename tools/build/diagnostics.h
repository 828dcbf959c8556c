// Errors found in a game's source files, reported as "file:line: message".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mireta::build {

struct BuildError {
  std::string file;
  std::uint32_t line = 0;  // 0 when the error concerns the whole file
  std::string message;

  std::string to_string() const {
    if (line == 0) return file + ": " + message;
    return file + ":" + std::to_string(line) + ": " + message;
  }
};

using BuildErrors = std::vector<BuildError>;

}  // namespace mireta::build
