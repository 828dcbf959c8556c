// The save-file format: numbered data blocks kept as records of one file (or
// of a memory slot, which holds the same image). Pure bytes in and out; every
// byte read is checked before it is used.
//
// Image: "QSSD", version 481, record count, 1,024, then a table of 1,024
// int32 (entry n - 1 = offset of the record of block n, 0 = absent); records
// from offset 4,112. A record is the int32 block number and the block's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mireta::persist {

// Save files are named by scripts; this ending is added when missing.
inline constexpr std::string_view kSaveFileExtension = ".sd";
inline constexpr std::uint32_t kSaveVersion = 481;
inline constexpr std::size_t kSaveTableEntries = 1024;
inline constexpr std::size_t kSaveHeaderSize = 16 + 4 * kSaveTableEntries;  // 4,112
inline constexpr std::int32_t kFirstBlock = 1;
inline constexpr std::int32_t kLastBlock = 1024;
// The block that holds the snapshot of every memory slot.
inline constexpr std::int32_t kSnapshotBlock = 1024;
// Blocks above this are never stored in a memory slot.
inline constexpr std::int32_t kLastSlotBlock = 1022;
inline constexpr std::size_t kMemorySlots = 500;
// Records are addressed by int32 offsets.
inline constexpr std::size_t kMaxImageSize = 0x7FFFFFFF;

// The blocks built in memory, index = block number - 1; empty = no block.
using SaveBlocks = std::array<std::vector<std::uint8_t>, kLastBlock>;

// What went wrong with a save image; each has its own message.
enum class SaveFault : std::uint8_t {
  kNone,
  kNotSaveFile,  // wrong magic, or a table entry or record that does not fit the file
  kBadVersion,
  kNoRecord,        // the table has no record of the block
  kBadBlockNumber,  // a record with a block number outside 1-1,024 (rewrite)
  kTooLarge,        // the image would pass 2 GiB
};

struct RecordLookup {
  SaveFault fault = SaveFault::kNone;
  std::span<const std::uint8_t> block;  // the block's bytes (header and body)
};

// The block `number` (1-1,024) of a save image. The table entry must point
// past the header and at a record of that number, and the whole block must
// lie inside the image.
RecordLookup find_record(std::span<const std::uint8_t> image, std::int32_t number);

// The image of a new file holding the non-empty blocks up to `last`, in
// block-number order.
std::vector<std::uint8_t> new_save_image(const SaveBlocks& blocks, std::int32_t last = kLastBlock);

struct MergedImage {
  SaveFault fault = SaveFault::kNone;
  std::int32_t bad_number = 0;  // with kBadBlockNumber
  std::vector<std::uint8_t> image;
};

// `existing` with the non-empty blocks written into it. Blocks without a
// record are appended after the existing records (which keep their offsets);
// when some block already has a record, the file's records are walked in
// order, each replaced by its block or kept, and the rest appended. Every
// record is checked before anything is built: a fault gives no image.
MergedImage merge_save_image(std::span<const std::uint8_t> existing, const SaveBlocks& blocks);

}  // namespace mireta::persist
