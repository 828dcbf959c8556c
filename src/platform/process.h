// The running process and starting others.
#pragma once

#include <cstdint>
#include <optional>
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
  // Starts a program the caller means to wait for: a handle for has_ended,
  // or nullopt when it could not start.
  virtual std::optional<std::int64_t> spawn_watched(const std::vector<std::string>& argv) {
    return spawn(argv) ? std::optional<std::int64_t>(0) : std::nullopt;
  }
  // True once the program of `handle` has ended; never blocks.
  virtual bool has_ended(std::int64_t /*handle*/) { return true; }
};

class PosixSpawner final : public Spawner {
 public:
  bool spawn(const std::vector<std::string>& argv) override;
  std::optional<std::int64_t> spawn_watched(const std::vector<std::string>& argv) override;
  bool has_ended(std::int64_t handle) override;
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
