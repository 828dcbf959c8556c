// The paths last dropped on any window, as engine paths (CP932, '\'), for
// the file commands. Filled on the main thread, read by the thread that
// runs frames, so every access takes the lock.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video.h"

namespace mireta::display {

inline constexpr std::size_t kMaxDroppedFiles = 65536;
inline constexpr std::size_t kMaxDroppedPathBytes = 520;

// The engine form of one dropped path; a folder ends in '\'. Empty when the
// path has a character CP932 cannot hold or is longer than a slot: such an
// entry is left out rather than changed into another, perhaps existing, name.
std::string dropped_engine_path(const platform::DroppedPath& dropped);

class DropList {
 public:
  // A new drop replaces the whole list.
  void replace(const std::vector<platform::DroppedPath>& dropped);
  std::vector<std::string> entries() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace mireta::display
