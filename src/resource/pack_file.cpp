// Header, index and entry reading of one pack.
#include "resource/pack_file.h"

#include <libdeflate.h>

#include <array>
#include <memory>

#include "base/expansion_limits.h"
#include "platform/files.h"
#include "resource/repair.h"

namespace mireta::resource::pack {

// A base past the file's end gives length 0, so every later read fails instead of wrapping around.
std::uint64_t PackLocation::length() const {
  std::uint64_t size = file->size();
  return size > base ? size - base : 0;
}

bool PackLocation::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::uint64_t total = length();
  // Written as out.size() > total - offset rather than as a sum, so a huge offset or size cannot
  // wrap. An empty span at offset == total passes.
  if (offset > total || out.size() > total - offset) return false;
  return file->read_at(base + offset, out);
}

HeaderResult read_pack_header(const PackLocation& pack) {
  HeaderResult result;
  std::array<std::uint8_t, kHeaderSize> bytes{};
  if (!pack.read(0, bytes)) return result;
  auto header = parse_header(bytes);
  if (!header) return result;
  result.header = *header;
  // Every version from kOldestVersion up is reported as kOk, including versions newer than the
  // written one.
  result.status = header->version < kOldestVersion ? HeaderStatus::kOldVersion : HeaderStatus::kOk;
  return result;
}

std::optional<std::vector<EntryRecord>> read_pack_index(const PackLocation& pack,
                                                        const PackHeader& header) {
  std::uint64_t length = pack.length();
  // The index must fit between the 32-byte header and the pack end. Testing length first keeps the
  // subtraction from wrapping.
  if (length < kHeaderSize || header.index_length > length - kHeaderSize) return std::nullopt;
  // Refuses an entry count the index cannot hold at 27 bytes per record before the index buffer is
  // allocated. For example, index_length 100 allows at most 3 entries.
  if (header.entry_count > header.index_length / kEntryFixedSize) return std::nullopt;
  std::vector<std::uint8_t> index(header.index_length);
  if (!pack.read(kHeaderSize, index)) return std::nullopt;
  return parse_index(index, header.entry_count);
}

namespace {

// True when `bytes` match the checksum, or were rebuilt from the repair
// record behind the stored bytes.
bool verify_or_repair(const PackLocation& pack, const Descriptor& d,
                      std::span<std::uint8_t> bytes) {
  // The repair record starts right after the stored bytes, at data_offset + stored_size. Its
  // header is read and checked against this buffer's size before the body is allocated. The result
  // holds only when repair_bytes reports the bytes rebuilt to the same checksum.
  if (murmur_hash2(bytes) == d.checksum) return true;
  std::uint64_t record = d.data_offset + d.stored_size;
  std::array<std::uint8_t, kRepairHeaderSize> head{};
  if (!pack.read(record, head)) return false;
  RepairHeader header = parse_repair_header(head);
  if (!usable_repair_header(header, bytes.size())) return false;
  std::vector<std::uint8_t> body(repair_body_size(header));
  if (!pack.read(record + kRepairHeaderSize, body)) return false;
  return repair_bytes(bytes, header, body, d.checksum) == RepairResult::kRepaired;
}

enum class Inflated { kOk, kDataError, kTooSmall, kShort };

Inflated inflate(libdeflate_decompressor* inflater, std::span<const std::uint8_t> in,
                 std::vector<std::uint8_t>& out) {
  std::size_t produced = 0;
  switch (libdeflate_zlib_decompress(inflater, in.data(), in.size(), out.data(), out.size(),
                                     &produced)) {
    case LIBDEFLATE_SUCCESS:
      // Success with fewer bytes than the buffer holds is kept apart as kShort, which status_of
      // turns into damage.
      return produced == out.size() ? Inflated::kOk : Inflated::kShort;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return Inflated::kTooSmall;
    case LIBDEFLATE_BAD_DATA:
    case LIBDEFLATE_SHORT_OUTPUT:
      // These results, and any value not listed, end as kDataError.
      break;
  }
  return Inflated::kDataError;
}

EntryStatus status_of(Inflated result) {
  switch (result) {
    case Inflated::kOk:
      return EntryStatus::kOk;
    case Inflated::kTooSmall:
      return EntryStatus::kOutputTooSmall;
    case Inflated::kDataError:
    case Inflated::kShort:
      break;
  }
  // Fewer bytes than recorded would leave the tail unset: damage.
  return EntryStatus::kDamaged;
}

struct InflaterDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

EntryStatus read_zlib(const PackLocation& pack, const Descriptor& d,
                      std::vector<std::uint8_t>& out) {
  // The stored bytes get their own buffer, so they can be checksummed and repaired before a second
  // inflation into `out`.
  std::vector<std::uint8_t> stored(d.stored_size);
  if (!pack.read(d.data_offset, stored)) return EntryStatus::kDamaged;
  std::unique_ptr<libdeflate_decompressor, InflaterDeleter> inflater(
      libdeflate_alloc_decompressor());
  if (!inflater) return EntryStatus::kInflaterFailed;
  Inflated first = inflate(inflater.get(), stored, out);
  if (first == Inflated::kOk) return EntryStatus::kOk;
  // Whatever went wrong, damaged input is repaired first; intact input gets
  // one more attempt and then the error of its own kind.
  if (!verify_or_repair(pack, d, stored)) return EntryStatus::kDamaged;
  // The second inflation reuses the same decompressor on the checked or repaired bytes.
  return status_of(inflate(inflater.get(), stored, out));
}

}  // namespace

EntryStatus read_pack_entry(const PackLocation& pack, std::uint64_t descriptor_offset,
                            std::vector<std::uint8_t>& out) {
  std::array<std::uint8_t, kDescriptorSize> bytes{};
  if (!pack.read(descriptor_offset, bytes)) return EntryStatus::kDamaged;
  Descriptor d = parse_descriptor(bytes);
  // Only 0 (stored) and 1 (zlib) pass.
  if (d.compression > static_cast<std::uint8_t>(Compression::kZlib)) {
    return EntryStatus::kBadCompression;
  }
  // The size cap is tested before the consistency checks, so an oversized claim is reported as too
  // large, not as damage.
  if (d.size > platform::kMaxWholeFileBytes) return EntryStatus::kTooLarge;
  std::uint64_t length = pack.length();
  // A recorded size larger than the stored bytes could inflate to is damage,
  // and is refused before it is allocated.
  bool impossible_size = d.size > max_inflated_size(d.stored_size);
  // A stored entry is read straight into `out`, so its stored and recorded sizes must agree.
  bool stored_mismatch = d.compression == 0 && d.stored_size != d.size;
  // data_offset is compared with the length before the subtraction, so an offset past the end
  // cannot wrap.
  if (impossible_size || stored_mismatch || d.data_offset > length ||
      d.stored_size > length - d.data_offset) {
    return EntryStatus::kDamaged;
  }
  // `out` is sized and zeroed before any data read, so after a failed read it still holds d.size
  // bytes.
  out.assign(d.size, 0);
  if (d.compression == static_cast<std::uint8_t>(Compression::kZlib))
    return read_zlib(pack, d, out);
  if (!pack.read(d.data_offset, out)) return EntryStatus::kDamaged;
  // Stored entries are checksummed after reading and repaired in the same buffer when they do not
  // match.
  return verify_or_repair(pack, d, out) ? EntryStatus::kOk : EntryStatus::kDamaged;
}

}  // namespace mireta::resource::pack
