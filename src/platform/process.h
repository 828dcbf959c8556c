// The running process and starting others.
#pragma once

#include <string>
#include <vector>

namespace mireta::platform {

// Absolute path of the running executable (/proc/self/exe), true case.
std::string executable_path();
// Processors available to this process (at least 1).
unsigned processor_count();
// True when the effective user is root, whom file permissions do not stop.
bool running_as_root();

// Starts programs by argument vector, never through a shell.
class Spawner {
 public:
  virtual ~Spawner() = default;
  // argv[0] is the program path. Does not wait. False when it could not start.
  virtual bool spawn(const std::vector<std::string>& argv) = 0;
};

class PosixSpawner final : public Spawner {
 public:
  bool spawn(const std::vector<std::string>& argv) override;
};

// Records the requests instead of starting anything (tests).
class RecordingSpawner final : public Spawner {
 public:
  bool spawn(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return true;
  }
  std::vector<std::vector<std::string>> started;
};

}  // namespace mireta::platform
