// Pack discovery, registration and the merged index.
#include "resource/pack_index.h"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>

#include "base/ascii.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/sjis.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/pack_file.h"
#include "resource/resource_handle.h"

namespace mireta::resource {
namespace {

constexpr std::size_t kMaxFolders = 1000;
constexpr int kMaxDepth = 32;
constexpr std::string_view kConfigName = "qsbin\\qscfg.qbn";

// One folder waiting to be scanned. Depth 1 is the game folder itself.
struct Folder {
  std::string native;  // ends in '/'
  std::string engine;  // "." or ".\pac"
  int depth = 1;
};

// Orders names by ASCII letters ignoring case, so packs are registered in the same order whatever
// the listing order or letter case.
bool less_folded(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return ascii::to_lower(x) < ascii::to_lower(y);
  });
}

bool is_pack_name(const std::string& name) {
  return has_extension(name, ".qpf");
}

// A pack's path for messages: the folder, '\' and the file name, lower-cased.
std::string engine_pack_path(const Folder& folder, const std::string& file) {
  // The file name is converted from UTF-8 to CP932, losing what cannot be converted, before
  // lower-casing, so messages show the engine's spelling.
  return sjis::to_lower_ascii(folder.engine + "\\" + platform::utf8_to_cp932_lossy(file));
}

// Holds the state of one index build. run() registers packs, either the appended one or those
// discover() finds. read_entries() then reopens each registered pack in number order, and
// merge_entry() hides entries that update packs override.
class Scanner {
 public:
  Scanner(const PackScanInput& input, Messages& messages) : input_(input), messages_(messages) {}

  std::optional<PackIndex> run();

 private:
  bool discover();
  bool scan_folder(const Folder& folder, std::deque<Folder>& queue, std::size_t& queued);
  bool register_pack(RegisteredPack pack);
  bool read_entries();
  bool add_pack_entries(std::int32_t number, const std::vector<pack::EntryRecord>& records);
  bool merge_entry(PackIndexEntry entry, const RegisteredPack& pack);

  const PackScanInput& input_;
  Messages& messages_;
  std::vector<RegisteredPack> packs_;
  // Indexed by update slot; position 0 is never filled. A later updateN.qpf in the same slot, in
  // sorted order, replaces an earlier one.
  std::array<std::optional<RegisteredPack>, 10> updates_;
  // The entry count seen at registration, by pack number, compared again when the index is read.
  std::vector<std::uint32_t> entry_counts_;
  std::uint64_t total_entries_ = 0;
  std::vector<PackIndexEntry> entries_;
  // Runs parallel to entries_. Overridden entries are flagged rather than erased, so the positions
  // stored in by_hash_ stay valid.
  std::vector<bool> disabled_;
  // The positions in entries_ of every entry with that name hash.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_hash_;
  bool holds_config_ = false;
};

std::optional<PackIndex> Scanner::run() {
  if (input_.appended) {
    // With an appended pack no folder is scanned, so it is registered as pack 0 and is the only
    // pack.
    if (!register_pack({input_.appended->engine_path, input_.appended->native_path,
                        input_.appended->base, 0})) {
      return std::nullopt;
    }
  } else if (!discover()) {
    return std::nullopt;
  }
  if (!read_entries()) return std::nullopt;
  std::vector<PackIndexEntry> kept;
  kept.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Only entries that were not overridden survive, and PackIndex then sorts them by hash.
    if (!disabled_[i]) kept.push_back(std::move(entries_[i]));
  }
  return PackIndex(std::move(packs_), std::move(kept), holds_config_);
}

bool Scanner::discover() {
  // A breadth-first walk from the game folder, whose engine form is ".".
  std::deque<Folder> queue{Folder{input_.game_folder, ".", 1}};
  std::size_t queued = 1;
  while (!queue.empty()) {
    Folder folder = std::move(queue.front());
    queue.pop_front();
    if (!scan_folder(folder, queue, queued)) return false;
  }
  // Update packs come after every base pack, update1 first.
  for (auto& update : updates_) {
    if (update && !register_pack(std::move(*update))) return false;
  }
  return true;
}

bool Scanner::scan_folder(const Folder& folder, std::deque<Folder>& queue, std::size_t& queued) {
  std::vector<std::string> names = platform::list_directory(folder.native);
  // Sorting fixes the pack numbering, and so which file wins an update slot.
  std::sort(names.begin(), names.end(), less_folded);
  for (const std::string& name : names) {
    std::string native = folder.native + name;
    if (platform::is_directory(native)) {
      // Only a sub-folder named "pac", compared as a resource name, of the game folder itself is
      // entered. Folders found deeper are skipped.
      if (folder.depth != 1 || !same_resource_name(name, "pac")) continue;
      if (folder.depth >= kMaxDepth) {
        messages_.show_message(msg::kFoldersTooDeep, true);
        return false;
      }
      if (++queued > kMaxFolders) {
        messages_.show_message(msg::kTooManyFolders, true);
        return false;
      }
      queue.push_back(Folder{native + "/", folder.engine + "\\" + name, folder.depth + 1});
    } else if (is_pack_name(name) && platform::is_regular_file(native)) {
      RegisteredPack pack{engine_pack_path(folder, name), native, 0, pack::update_slot(name)};
      if (pack.update_slot != 0) {
        // Update packs are held back until every base pack is registered.
        updates_[static_cast<std::size_t>(pack.update_slot)] = std::move(pack);
      } else if (!register_pack(std::move(pack))) {
        return false;
      }
    }
  }
  return true;
}

bool Scanner::register_pack(RegisteredPack pack) {
  auto file = platform::open_random_access(pack.native_path);
  if (!file) {
    messages_.show_message_args(msg::kPackCannotOpen, true, pack.engine_path);
    return false;
  }
  pack::HeaderResult header = pack::read_pack_header({file.get(), pack.base});
  if (header.status == pack::HeaderStatus::kNotPack) return true;  // not ours: skipped silently
  if (header.status == pack::HeaderStatus::kOldVersion) {
    messages_.show_message_args(msg::kPackFormatMismatch, true, pack.engine_path);
    return false;
  }
  // The count is added before the limit checks. Exceeding either the entry or the pack limit stops
  // the build with a message.
  total_entries_ += header.header.entry_count;
  if (total_entries_ > pack::kMaxEntries) {
    messages_.show_message_args(msg::kTooManyPackEntries, true,
                                static_cast<std::int32_t>(pack::kMaxEntries));
    return false;
  }
  if (packs_.size() >= pack::kMaxPacks) {
    messages_.show_message_args(msg::kTooManyPacks, true,
                                static_cast<std::int32_t>(pack::kMaxPacks));
    return false;
  }
  packs_.push_back(std::move(pack));
  entry_counts_.push_back(header.header.entry_count);
  return true;
}

bool Scanner::read_entries() {
  // total_entries_ has already passed the kMaxEntries cap, so this reservation is bounded.
  entries_.reserve(total_entries_);
  for (std::size_t number = 0; number < packs_.size(); ++number) {
    const RegisteredPack& pack = packs_[number];
    auto file = platform::open_random_access(pack.native_path);
    if (!file) {
      messages_.show_message_args(msg::kPackCannotOpen, true, pack.engine_path);
      return false;
    }
    pack::PackLocation location{file.get(), pack.base};
    pack::HeaderResult header = pack::read_pack_header(location);
    std::optional<std::vector<pack::EntryRecord>> records;
    // The pack must still be the one registered.
    if (header.status == pack::HeaderStatus::kOk &&
        header.header.entry_count == entry_counts_[number]) {
      records = pack::read_pack_index(location, header.header);
    }
    // A changed header, a different entry count and a damaged index all give the same
    // format-mismatch message.
    if (!records) {
      messages_.show_message_args(msg::kPackFormatMismatch, true, pack.engine_path);
      return false;
    }
    // The pack's position in packs_ becomes its number in each of its entries.
    if (!add_pack_entries(static_cast<std::int32_t>(number), *records)) return false;
  }
  return true;
}

bool Scanner::add_pack_entries(std::int32_t number, const std::vector<pack::EntryRecord>& records) {
  for (const pack::EntryRecord& record : records) {
    // Any pack holding the configuration file marks the index as a packed release.
    if (same_resource_name(record.name, kConfigName)) holds_config_ = true;
    // The offset of the length byte is kept, and descriptor_offset() derives the descriptor from
    // it and the name length.
    PackIndexEntry entry{record.hash, number, record.length_offset, record.kind, record.name};
    if (!merge_entry(std::move(entry), packs_[static_cast<std::size_t>(number)])) return false;
  }
  return true;
}

// Adds one entry; an earlier entry of the same name is overridden by an
// update pack and is an error anywhere else.
bool Scanner::merge_entry(PackIndexEntry entry, const RegisteredPack& pack) {
  // Creates the hash bucket on first use. Candidates are still compared by name, because different
  // names can share a hash.
  std::vector<std::size_t>& same_hash = by_hash_[entry.hash];
  for (std::size_t t : same_hash) {
    if (disabled_[t] || !same_resource_name(entries_[t].name, entry.name)) continue;
    // An entry from a base pack that repeats a live name stops the build. An entry from an update
    // pack hides every earlier live entry of that name, so update2 hides update1, which hides a
    // base pack.
    if (pack.update_slot == 0) {
      messages_.show_message_args(msg::kDuplicatePackEntry, false, entry.name);
      return false;
    }
    disabled_[t] = true;
  }
  // The position is recorded before the push, so it equals the new entry's index.
  same_hash.push_back(entries_.size());
  entries_.push_back(std::move(entry));
  disabled_.push_back(false);
  return true;
}

}  // namespace

PackIndex::PackIndex(std::vector<RegisteredPack> packs, std::vector<PackIndexEntry> entries,
                     bool holds_config)
    : packs_(std::move(packs)), entries_(std::move(entries)), holds_config_(holds_config) {
  // Stable sorting keeps entries with equal hashes in pack order.
  std::stable_sort(
      entries_.begin(), entries_.end(),
      [](const PackIndexEntry& a, const PackIndexEntry& b) { return a.hash < b.hash; });
}

std::optional<std::size_t> PackIndex::find(std::string_view name) const {
  // The name is hashed exactly as passed, so it must already be in the form whose hash the index
  // stores.
  std::uint32_t hash = pack::murmur_hash2(name);
  auto first =
      std::lower_bound(entries_.begin(), entries_.end(), hash,
                       [](const PackIndexEntry& e, std::uint32_t h) { return e.hash < h; });
  // After the sort, all entries with this hash are contiguous. Names are compared to tell
  // colliding names apart.
  for (auto it = first; it != entries_.end() && it->hash == hash; ++it) {
    if (same_resource_name(it->name, name)) return static_cast<std::size_t>(it - entries_.begin());
  }
  return std::nullopt;
}

std::optional<PackIndex> build_pack_index(const PackScanInput& input, Messages& messages) {
  return Scanner(input, messages).run();
}

}  // namespace mireta::resource
