// The resident-file cache: four groups of files kept in memory by scripts.
// Lookups run on the script and sound threads while the script command that
// fills the cache adds and evicts entries, so every access takes the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resource/resource_handle.h"

namespace mireta::resource {

class ResidentCache {
 public:
  static constexpr int kGroups = 4;
  static constexpr std::size_t kEntriesPerGroup = 512;

  struct Hit {
    int group = 0;
    int entry = 0;
    FileKind kind = FileKind::kOther;
  };
  struct Copy {
    std::vector<std::uint8_t> bytes;
    FileKind kind = FileKind::kOther;
  };

  // The first entry whose name equals `name` (ASCII-case-insensitive), groups 0-3 in order.
  std::optional<Hit> find(std::string_view name) const;
  // The bytes of the entry at (group, entry) when it still holds `name`;
  // otherwise of the first entry with that name; nullopt when none has it.
  std::optional<Copy> copy(int group, int entry, std::string_view name) const;

  // Appends an entry to `group`; a full group first drops its oldest entry.
  // Groups outside 0-3 are ignored.
  void add(int group, std::string name, std::vector<std::uint8_t> bytes, FileKind kind);
  // Moves the entry named `name` to the end of `group`; false when it holds none.
  bool move_to_end(int group, std::string_view name);

  std::size_t count(int group) const;
  std::vector<std::string> names(int group) const;

 private:
  struct Entry {
    std::string name;
    std::vector<std::uint8_t> bytes;
    FileKind kind = FileKind::kOther;
  };
  using Group = std::vector<Entry>;

  std::optional<Hit> find_locked(std::string_view name) const;
  static bool valid_group(int group) { return group >= 0 && group < kGroups; }

  // The entries' names folded to lower case, with how many entries hold
  // each: a name not in it is answered without walking the groups.
  void count_name(const std::string& name, int change);

  mutable std::shared_mutex mutex_;
  std::array<Group, kGroups> groups_;
  std::unordered_map<std::string, int> names_;
};

}  // namespace mireta::resource
