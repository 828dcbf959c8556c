// The three instance locks of a run and the channel that brings the first
// instance forward when the same game is started again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/instance.h"

namespace mireta {

// Lock names: the engine-wide start-up lock, then one per executable and one
// per game folder. Paths are the engine (CP932, '\') form; every '\' becomes
// ':' outside double-byte characters.
std::string lock_name_from_path(const std::string& engine_path);

class InstanceLocks {
 public:
  static constexpr const char* kStartupLockName = "mireta1";

  explicit InstanceLocks(std::optional<std::string> folder) : folder_(std::move(folder)) {}

  // False when the folder for locks could not be made safe.
  bool usable() const { return folder_.has_value(); }
  platform::LockResult take_startup();
  void release_startup() { startup_.reset(); }
  // Takes the executable lock; on success starts listening for raise requests.
  platform::LockResult take_executable(const std::string& name);
  void release_executable() { executable_.reset(); }
  platform::LockResult take_folder(const std::string& name);
  // Asks the instance that holds `executable_name` to come forward.
  void raise_first_instance(const std::string& executable_name) const;
  // Number of raise requests that arrived since the last call.
  int poll_raise_requests();
  void release_all();

 private:
  platform::LockResult take(const std::string& name, std::unique_ptr<platform::NamedLock>& slot);

  std::optional<std::string> folder_;
  std::unique_ptr<platform::NamedLock> startup_;
  std::unique_ptr<platform::NamedLock> executable_;
  std::unique_ptr<platform::NamedLock> folder_lock_;
  std::unique_ptr<platform::RaiseListener> raise_listener_;
};

}  // namespace mireta
