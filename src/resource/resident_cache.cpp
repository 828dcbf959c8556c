/*
 * Keeps resident files in four groups of at most 512 entries under one shared mutex: lookups take
 * shared locks, and add and move_to_end take exclusive ones. A map of lower-cased names with
 * counts mirrors the groups, so a miss skips the scan; add keeps it in step on insertion and
 * eviction. Callers find a name to get a position, then copy the bytes; since the groups may
 * change in between, copy checks the position by name and searches again when it no longer
 * matches.
 */
#include "resource/resident_cache.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/sjis.h"

namespace mireta::resource {

std::optional<ResidentCache::Hit> ResidentCache::find_locked(std::string_view name) const {
  if (names_.find(sjis::to_lower_ascii(name)) == names_.end()) return std::nullopt;
  for (int g = 0; g < kGroups; ++g) {
    const Group& group = groups_[static_cast<std::size_t>(g)];
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (same_resource_name(group[i].name, name)) {
        return Hit{g, static_cast<int>(i), group[i].kind};
      }
    }
  }
  return std::nullopt;
}

void ResidentCache::count_name(const std::string& name, int change) {
  // The same name in groups 0 and 2 counts 2; one eviction leaves 1, and the key goes only when
  // the count reaches zero.
  auto [it, added] = names_.try_emplace(sjis::to_lower_ascii(name), 0);
  it->second += change;
  if (it->second <= 0) names_.erase(it);
}

std::optional<ResidentCache::Hit> ResidentCache::find(std::string_view name) const {
  std::shared_lock lock(mutex_);
  return find_locked(name);
}

std::optional<ResidentCache::Copy> ResidentCache::copy(int group, int entry,
                                                       std::string_view name) const {
  std::shared_lock lock(mutex_);
  const Entry* hit = nullptr;
  if (valid_group(group) && entry >= 0) {
    const Group& g = groups_[static_cast<std::size_t>(group)];
    auto index = static_cast<std::size_t>(entry);
    if (index < g.size() && same_resource_name(g[index].name, name)) hit = &g[index];
  }
  if (hit == nullptr) {
    // The entry moved or left since the lookup: find the name again.
    auto again = find_locked(name);
    if (!again) return std::nullopt;
    hit = &groups_[static_cast<std::size_t>(again->group)][static_cast<std::size_t>(again->entry)];
  }
  // The bytes are copied while the shared lock is held, so the caller keeps its own copy after
  // entries move.
  return Copy{hit->bytes, hit->kind};
}

void ResidentCache::add(int group, std::string name, std::vector<std::uint8_t> bytes,
                        FileKind kind) {
  if (!valid_group(group)) return;
  std::unique_lock lock(mutex_);
  Group& g = groups_[static_cast<std::size_t>(group)];
  // The front is the oldest insertion, or the entry least recently moved to the end.
  if (g.size() >= kEntriesPerGroup) {
    count_name(g.front().name, -1);
    g.erase(g.begin());
  }
  count_name(name, +1);
  g.push_back(Entry{std::move(name), std::move(bytes), kind});
}

bool ResidentCache::move_to_end(int group, std::string_view name) {
  if (!valid_group(group)) return false;
  std::unique_lock lock(mutex_);
  Group& g = groups_[static_cast<std::size_t>(group)];
  auto it = std::find_if(g.begin(), g.end(),
                         [&](const Entry& e) { return same_resource_name(e.name, name); });
  if (it == g.end()) return false;
  // Rotating keeps the other entries in their order.
  std::rotate(it, it + 1, g.end());
  return true;
}

std::size_t ResidentCache::count(int group) const {
  if (!valid_group(group)) return 0;
  std::shared_lock lock(mutex_);
  return groups_[static_cast<std::size_t>(group)].size();
}

std::vector<std::string> ResidentCache::names(int group) const {
  std::vector<std::string> out;
  if (!valid_group(group)) return out;
  std::shared_lock lock(mutex_);
  for (const Entry& e : groups_[static_cast<std::size_t>(group)]) out.push_back(e.name);
  return out;
}

}  // namespace mireta::resource
