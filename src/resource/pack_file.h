// Reading one pack inside an open file: its header, its index and the bytes
// of one entry (checked, repaired when damaged, inflated). Every offset and
// length taken from the file is checked against the pack's length.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "resource/pack_format.h"

namespace mireta::platform {
class RandomAccessFile;
}

namespace mireta::resource::pack {

// A pack that starts `base` bytes into `file` and runs to its end.
struct PackLocation {
  const platform::RandomAccessFile* file = nullptr;
  std::uint64_t base = 0;

  std::uint64_t length() const;
  // Exactly out.size() bytes at `offset` from the pack start, all inside the pack.
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const;
};

enum class HeaderStatus { kNotPack, kOldVersion, kOk };

struct HeaderResult {
  HeaderStatus status = HeaderStatus::kNotPack;
  PackHeader header;
};

// kNotPack for a wrong magic or a file too short for a header.
HeaderResult read_pack_header(const PackLocation& pack);

// The decoded index; nullopt when the index runs past the pack or a record
// runs past the index (a damaged pack).
std::optional<std::vector<EntryRecord>> read_pack_index(const PackLocation& pack,
                                                        const PackHeader& header);

enum class EntryStatus {
  kOk,
  kDamaged,         // checksum, repair or inflation failed; offsets outside the pack
  kBadCompression,  // a compression value other than 0 and 1
  kTooLarge,        // the recorded size does not fit a resource
  kOutputTooSmall,  // inflated data larger than the recorded size
  kInflaterFailed,  // the inflater could not be set up
};

// Reads the entry whose descriptor lies at `descriptor_offset` into `out`
// (`out` holds the recorded size from the moment it is known).
EntryStatus read_pack_entry(const PackLocation& pack, std::uint64_t descriptor_offset,
                            std::vector<std::uint8_t>& out);

}  // namespace mireta::resource::pack
