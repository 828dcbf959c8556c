// Loose files below the game's base folder (and, for drive-form names, the
// save folder). Engine names become native paths only here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/files.h"
#include "resource/path_checker.h"
#include "resource/resource_name.h"

namespace mireta::resource {

// Names found missing, each with the stamp of the folder that lacked it: the
// answer holds while that folder's entries stay as they were, so asking
// again costs at most one look at the folder instead of a walk that reads
// whole folders. Within `kRecheckNs` of a look the folder is trusted without
// another: a file another program makes shows that much later, while the
// engine's own writes call forget() and show at once. A folder changed in
// the last moments is not trusted at all (its stamp might not yet show a
// change made just after the walk).
class LooseMisses {
 public:
  static constexpr std::size_t kMaxNames = 4096;
  static constexpr std::int64_t kRecheckNs = 10'000'000;

  // True when `name` was found missing and its folder is unchanged since.
  bool still_missing(std::string_view name);
  // Records `name` as missing below `folder`, when the folder has been
  // still since before `walk_started_ns` (system clock, Unix epoch).
  void remember(const std::string& name, const std::string& folder, std::int64_t walk_started_ns);
  // Drops every remembered miss.
  void forget();

 private:
  struct Folder {
    platform::FolderStamp stamp;
    std::int64_t checked_ns = 0;  // steady clock
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  using FolderMap = std::unordered_map<std::string, Folder>;
  void drop_folder(FolderMap::iterator folder);

  std::mutex mutex_;
  FolderMap folders_;
  // Each name's folder; the folder map's entries never move.
  std::unordered_map<std::string, FolderMap::iterator, NameHash, std::equal_to<>> misses_;
};

class LooseFiles {
 public:
  LooseFiles() = default;
  // Native absolute folders; the save folder may be empty when it lies in the base folder.
  LooseFiles(std::string base_folder_native, std::string save_folder_native,
             NameConfinement confinement);

  // The native path of an existing regular file for a name the confinement
  // allows; names it refuses are never looked for on the disk, and a file
  // whose real path (links resolved) lies outside both folders is not found.
  std::optional<std::string> find(std::string_view normalised_name) const;

  const NameConfinement& confinement() const { return confinement_; }

  // Drops the remembered misses: for the engine's own writes.
  void forget_misses() const { misses_->forget(); }

 private:
  std::string base_;
  std::string save_;
  NameConfinement confinement_;
  PathChecker checker_;
  // Shared by the threads that look files up.
  std::unique_ptr<LooseMisses> misses_ = std::make_unique<LooseMisses>();
};

// A native relative path whose components are all plain names ('/'-separated,
// none empty, "." or ".."), checked again after the conversion from CP932.
bool is_plain_native_relative(std::string_view native);

}  // namespace mireta::resource
