#include "resource/loose_files.h"

#include <chrono>
#include <utility>

#include "platform/files.h"

namespace mireta::resource {

bool is_plain_native_relative(std::string_view native) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = native.find('/', start);
    std::string_view part = native.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

LooseFiles::LooseFiles(std::string base_folder_native, std::string save_folder_native,
                       NameConfinement confinement)
    : base_(std::move(base_folder_native)),
      save_(std::move(save_folder_native)),
      confinement_(std::move(confinement)),
      checker_(base_, {save_}) {}

namespace {

// How long a folder must have been still before a miss in it is trusted:
// well above the granularity of file times, so a file made during the walk
// always shows as a change.
constexpr std::int64_t kSettledNs = 2'000'000'000;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool LooseMisses::still_missing(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto it = misses_.find(name);
  if (it == misses_.end()) return false;
  Folder& folder = it->second->second;
  const std::int64_t now = steady_ns();
  if (now - folder.checked_ns < kRecheckNs) return true;
  if (platform::folder_stamp(it->second->first) == folder.stamp) {
    folder.checked_ns = now;
    return true;
  }
  drop_folder(it->second);
  return false;
}

void LooseMisses::drop_folder(FolderMap::iterator folder) {
  std::erase_if(misses_, [&](const auto& miss) { return miss.second == folder; });
  folders_.erase(folder);
}

void LooseMisses::remember(const std::string& name, const std::string& folder,
                           std::int64_t walk_started_ns) {
  std::optional<platform::FolderStamp> stamp = platform::folder_stamp(folder);
  if (!stamp || stamp->modified_ns > walk_started_ns - kSettledNs) return;
  std::lock_guard lock(mutex_);
  if (misses_.size() >= kMaxNames) {
    misses_.clear();
    folders_.clear();
  }
  auto known = folders_.find(folder);
  if (known != folders_.end() && !(known->second.stamp == *stamp)) {
    // Changed since its other misses were seen: they are stale.
    drop_folder(known);
    known = folders_.end();
  }
  if (known == folders_.end()) known = folders_.emplace(folder, Folder{*stamp, 0}).first;
  known->second.checked_ns = steady_ns();
  misses_.insert_or_assign(name, known);
}

void LooseMisses::forget() {
  std::lock_guard lock(mutex_);
  misses_.clear();
  folders_.clear();
}

std::optional<std::string> LooseFiles::find(std::string_view normalised_name) const {
  if (!confinement_.allows(normalised_name)) return std::nullopt;
  NameConfinement::Split parts = confinement_.split(normalised_name);
  const std::string& root = parts.root == NameConfinement::Root::kSave ? save_ : base_;
  if (root.empty()) return std::nullopt;
  if (misses_->still_missing(normalised_name)) return std::nullopt;
  std::string native = platform::engine_to_native(parts.rest);
  // A damaged double-byte character can hide a separator from the engine's
  // view of the name; the native form must be just as plain.
  if (!is_plain_native_relative(native)) return std::nullopt;
  const std::int64_t walk_started = now_ns();
  std::string last_folder;
  auto path = platform::resolve_path(root, native, last_folder);
  if (!path) {
    misses_->remember(std::string(normalised_name), last_folder, walk_started);
    return std::nullopt;
  }
  if (!platform::is_regular_file(*path) || !checker_.confined(*path)) return std::nullopt;
  return path;
}

}  // namespace mireta::resource
