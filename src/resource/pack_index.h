// The engine-wide index of every pack archive: found at start-up in the game
// folder and its "pac" sub-folder (or appended to the executable), merged
// with update packs overriding older entries, sorted by name hash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireta {
class Messages;
}

namespace mireta::resource {

struct RegisteredPack {
  std::string engine_path;  // lower-cased engine form, for messages
  std::string native_path;  // the on-disk spelling, for opening
  std::uint64_t base = 0;   // where the pack starts inside the file
  int update_slot = 0;      // 1-9 for update1.qpf .. update9.qpf
};

struct PackIndexEntry {
  std::uint32_t hash = 0;
  std::int32_t pack = 0;
  std::uint64_t length_offset = 0;  // of the scrambled-length byte in its pack
  std::uint8_t kind = 0;
  std::string name;  // as stored (decoded)

  std::uint64_t descriptor_offset() const { return length_offset + 1 + name.size() + 1; }
};

class PackIndex {
 public:
  PackIndex() = default;
  PackIndex(std::vector<RegisteredPack> packs, std::vector<PackIndexEntry> entries,
            bool holds_config);

  const std::vector<RegisteredPack>& packs() const { return packs_; }
  const std::vector<PackIndexEntry>& entries() const { return entries_; }
  // A pack holds qsbin\qscfg.qbn: the game is a packed release.
  bool holds_config() const { return holds_config_; }

  // Position of `name` (normalised) in entries(), or nullopt.
  std::optional<std::size_t> find(std::string_view name) const;

 private:
  std::vector<RegisteredPack> packs_;
  std::vector<PackIndexEntry> entries_;  // ascending by hash
  bool holds_config_ = false;
};

// A pack appended to the executable: the only pack besides update packs.
struct AppendedPack {
  std::string native_path;
  std::string engine_path;
  std::uint64_t base = 0;
};

struct PackScanInput {
  std::string game_folder;  // native, ends in '/'
  std::optional<AppendedPack> appended;
};

// Discovers, registers and merges the packs. nullopt after a start-up
// failure, whose message has been shown.
std::optional<PackIndex> build_pack_index(const PackScanInput& input, Messages& messages);

}  // namespace mireta::resource
