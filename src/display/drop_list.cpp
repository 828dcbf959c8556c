/*
 * Turns dropped native paths into engine paths and swaps the whole list in under the mutex, so the
 * frame thread always reads a complete list.
 */
#include "display/drop_list.h"

#include "platform/encoding.h"
#include "platform/files.h"

namespace mireta::display {

std::string dropped_engine_path(const platform::DroppedPath& dropped) {
  // An empty result makes replace leave the entry out.
  if (dropped.native.empty() || !platform::utf8_to_cp932(dropped.native)) return {};
  std::string path = platform::native_to_engine(dropped.native);
  // The added backslash counts toward the byte limit checked next.
  if (dropped.directory && !path.ends_with('\\')) path += '\\';
  if (path.size() > kMaxDroppedPathBytes) return {};
  return path;
}

void DropList::replace(const std::vector<platform::DroppedPath>& dropped) {
  std::vector<std::string> list;
  for (const platform::DroppedPath& d : dropped) {
    // Only accepted paths count toward the cap; rejected ones do not.
    if (list.size() >= kMaxDroppedFiles) break;
    std::string path = dropped_engine_path(d);
    if (!path.empty()) list.push_back(std::move(path));
  }
  // Conversion runs before the lock, which is held only for the swap.
  std::lock_guard lock(mutex_);
  entries_ = std::move(list);
}

std::vector<std::string> DropList::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::size_t DropList::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace mireta::display
