/*
 * Holds the run's named locks, all kept in the one lock folder given at construction. Every take
 * goes through take, which fails at once when there is no folder. Taking the executable lock also
 * starts listening for raise requests under the same name, so poll_raise_requests counts requests
 * only after that succeeds. release_all drops the listener first, then the locks in reverse order
 * of taking.
 */
#include "engine/instance_locks.h"

#include "base/sjis.h"

namespace mireta {

std::string lock_name_from_path(const std::string& engine_path) {
  return sjis::replace_single_byte(engine_path, '\\', ':');
}

platform::LockResult InstanceLocks::take(const std::string& name,
                                         std::unique_ptr<platform::NamedLock>& slot) {
  // No lock folder: every lock fails without trying.
  if (!folder_) return platform::LockResult::kFailed;
  return platform::NamedLock::acquire(*folder_, name, slot);
}

platform::LockResult InstanceLocks::take_startup() {
  return take(kStartupLockName, startup_);
}

platform::LockResult InstanceLocks::take_executable(const std::string& name) {
  auto result = take(name, executable_);
  if (result == platform::LockResult::kAcquired)
    raise_listener_ = platform::RaiseListener::listen(*folder_, name);
  return result;
}

platform::LockResult InstanceLocks::take_folder(const std::string& name) {
  return take(name, folder_lock_);
}

void InstanceLocks::raise_first_instance(const std::string& executable_name) const {
  if (folder_) platform::send_raise_request(*folder_, executable_name);
}

int InstanceLocks::poll_raise_requests() {
  // 0 until the executable lock has been taken.
  return raise_listener_ ? raise_listener_->poll() : 0;
}

void InstanceLocks::release_all() {
  raise_listener_.reset();
  folder_lock_.reset();
  executable_.reset();
  startup_.reset();
}

}  // namespace mireta
