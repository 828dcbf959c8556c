// Single-instance support: named locks and the "raise the first instance" channel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mireta::platform {

class Environment;

// The private per-user folder for locks and sockets:
// $XDG_RUNTIME_DIR/mireta/, else /tmp/mireta-<uid>/, created 0700; its owner
// and mode are checked. nullopt when it cannot be made safe.
std::optional<std::string> instance_directory(const Environment& env);

enum class LockResult { kAcquired, kAlreadyHeld, kFailed };

// An advisory lock (flock) on a file in the instance folder whose name is a
// hash of the lock name. The kernel releases it when the process ends.
class NamedLock {
 public:
  static LockResult acquire(const std::string& folder, const std::string& name,
                            std::unique_ptr<NamedLock>& out);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

 private:
  explicit NamedLock(int fd) : fd_(fd) {}
  int fd_;
};

// The first instance listens on a Unix socket named by a hash of its lock
// name; a second instance sends one fixed byte to ask it to come forward.
// Only connections from the same user and only that byte count.
class RaiseListener {
 public:
  static std::unique_ptr<RaiseListener> listen(const std::string& folder, const std::string& name);
  ~RaiseListener();
  RaiseListener(const RaiseListener&) = delete;
  RaiseListener& operator=(const RaiseListener&) = delete;
  // Accepts pending connections without blocking; returns the number of
  // valid raise requests received.
  int poll();

 private:
  RaiseListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// Asks the instance listening under `name` to come forward; false when none listens.
bool send_raise_request(const std::string& folder, const std::string& name);
// Connects to that socket and sends `bytes` as they are (tests of the
// listener's checks); false when nobody listens or sending failed.
bool send_to_raise_socket(const std::string& folder, const std::string& name,
                          std::string_view bytes);

}  // namespace mireta::platform
