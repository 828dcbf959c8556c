/*
 * Builds and reads save images: a header, a 1,024-entry offset table and the records after it.
 * find_record reads one block through the table and checks every offset and length against the
 * image. new_save_image writes a fresh image. merge_save_image puts new blocks into an existing
 * image, either by appending them or, when a block already has a record, by walking and copying
 * the old records first.
 */
#include "persist/save_format.h"

#include <string_view>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace mireta::persist {

namespace {

constexpr std::string_view kMagic = "QSSD";
constexpr std::size_t kCountOffset = 8;
constexpr std::size_t kTableOffset = 16;
// A block is a 12-byte header whose int32 at offset 4 counts the bytes after it.
constexpr std::size_t kBlockHeader = 12;
// A record starts with its 4-byte block number followed by the block header, so the smallest
// record is 16 bytes.
constexpr std::size_t kRecordHeader = 4 + kBlockHeader;

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return load_le32(bytes.data() + at);
}

SaveFault check_header(std::span<const std::uint8_t> image) {
  // The magic is checked first and needs only 8 bytes, so a short file with the right magic but
  // another version reports kBadVersion rather than kNotSaveFile.
  if (image.size() < 8 ||
      std::string_view(reinterpret_cast<const char*>(image.data()), 4) != kMagic)
    return SaveFault::kNotSaveFile;
  if (u32_at(image, 4) != kSaveVersion) return SaveFault::kBadVersion;
  return image.size() < kSaveHeaderSize ? SaveFault::kNotSaveFile : SaveFault::kNone;
}

std::size_t table_entry_offset(std::int32_t number) {
  // The precondition is that `number` is 1..1,024. Block 1 maps to offset 16 and block 1,024 to 16
  // + 4 * 1,023 = 4,108.
  return kTableOffset + 4 * static_cast<std::size_t>(number - 1);
}

void write_header(std::vector<std::uint8_t>& out) {
  // The table starts zeroed, so every block is absent until append_record fills its entry. The
  // record count is stored by the caller once it is known.
  out.assign(kSaveHeaderSize, 0);
  for (std::size_t i = 0; i < kMagic.size(); ++i) out[i] = static_cast<std::uint8_t>(kMagic[i]);
  bytes::store_u32(out, 4, kSaveVersion);
  bytes::store_u32(out, 12, static_cast<std::uint32_t>(kSaveTableEntries));
}

void append_record(std::vector<std::uint8_t>& out, std::int32_t number,
                   std::span<const std::uint8_t> block) {
  // The table entry points at the record's block-number field, not at the block itself.
  bytes::store_u32(out, table_entry_offset(number), static_cast<std::uint32_t>(out.size()));
  bytes::put_u32(out, static_cast<std::uint32_t>(number));
  bytes::put_bytes(out, block);
}

bool empty(const SaveBlocks& blocks, std::int32_t number) {
  return blocks[static_cast<std::size_t>(number - 1)].empty();
}

std::span<const std::uint8_t> block_of(const SaveBlocks& blocks, std::int32_t number) {
  return blocks[static_cast<std::size_t>(number - 1)];
}

struct OldRecord {
  std::int32_t number;
  std::span<const std::uint8_t> bytes;  // DNO field and block
};

// The file's records in file order, each checked to lie inside the file.
SaveFault walk_records(std::span<const std::uint8_t> image, std::vector<OldRecord>& records,
                       std::int32_t& bad_number) {
  // The count comes from the file and is not bounded here. Each record is instead checked to fit
  // before it is taken.
  const std::uint32_t count = u32_at(image, kCountOffset);
  std::size_t at = kSaveHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    // `at` never passes image.size(), because every step is checked below, so this subtraction
    // cannot wrap.
    if (image.size() - at < kRecordHeader) return SaveFault::kNotSaveFile;
    const auto number = static_cast<std::int32_t>(u32_at(image, at));
    if (number < kFirstBlock || number > kLastBlock) {
      bad_number = number;
      return SaveFault::kBadBlockNumber;
    }
    // The length is computed in 64 bits so a body length near 4 GiB cannot wrap past the fit test.
    const std::uint64_t length = kRecordHeader + std::uint64_t{u32_at(image, at + 8)};
    if (length > image.size() - at) return SaveFault::kNotSaveFile;
    // The kept span includes the block-number field, so the rewrite can copy the record as it
    // stands.
    records.push_back({number, image.subspan(at, static_cast<std::size_t>(length))});
    at += static_cast<std::size_t>(length);
  }
  return SaveFault::kNone;
}

}  // namespace

RecordLookup find_record(std::span<const std::uint8_t> image, std::int32_t number) {
  RecordLookup r;
  // The number is checked before it is used to index the table, which keeps the table read inside
  // the header.
  if (number < kFirstBlock || number > kLastBlock) {
    r.fault = SaveFault::kNoRecord;
    return r;
  }
  if ((r.fault = check_header(image)) != SaveFault::kNone) return r;
  const std::uint32_t offset = u32_at(image, table_entry_offset(number));
  if (offset == 0) {
    r.fault = SaveFault::kNoRecord;
    return r;
  }
  // offset > image.size() is tested before the subtraction so it cannot wrap. The record must also
  // start with the same block number the table was asked for.
  if (offset < kSaveHeaderSize || offset > image.size() || image.size() - offset < kRecordHeader ||
      static_cast<std::int32_t>(u32_at(image, offset)) != number) {
    r.fault = SaveFault::kNotSaveFile;
    return r;
  }
  const std::uint64_t length = kBlockHeader + std::uint64_t{u32_at(image, offset + 8)};
  // The 4 bytes of the block-number field are not part of the block. For example, an offset of
  // 4,112 and a body of 100 need an image of at least 4,112 + 4 + 112 = 4,228 bytes.
  if (length > image.size() - offset - 4) {
    r.fault = SaveFault::kNotSaveFile;
    return r;
  }
  r.block = image.subspan(offset + 4, static_cast<std::size_t>(length));
  return r;
}

std::vector<std::uint8_t> new_save_image(const SaveBlocks& blocks, std::int32_t last) {
  std::vector<std::uint8_t> out;
  write_header(out);
  std::uint32_t count = 0;
  // Non-empty blocks numbered above `last` are left out. `last` must not exceed kLastBlock, since
  // blocks are indexed by number - 1.
  for (std::int32_t n = kFirstBlock; n <= last; ++n) {
    if (empty(blocks, n)) continue;
    append_record(out, n, block_of(blocks, n));
    ++count;
  }
  // The count is written last, once the number of non-empty blocks is known.
  bytes::store_u32(out, kCountOffset, count);
  return out;
}

MergedImage merge_save_image(std::span<const std::uint8_t> existing, const SaveBlocks& blocks) {
  MergedImage m;
  // A header fault returns at once with no image.
  if ((m.fault = check_header(existing)) != SaveFault::kNone) return m;
  bool overlap = false;
  std::uint64_t total = existing.size();
  for (std::int32_t n = kFirstBlock; n <= kLastBlock; ++n) {
    if (empty(blocks, n)) continue;
    // One block that already has a record is enough to force the rewrite path below.
    overlap = overlap || u32_at(existing, table_entry_offset(n)) != 0;
    // The size test counts every old byte plus each new record, even old ones the rewrite will
    // replace. It therefore errs on the side of kTooLarge.
    total += 4 + block_of(blocks, n).size();
  }
  if (total > kMaxImageSize) {
    m.fault = SaveFault::kTooLarge;
    return m;
  }
  // Replacing a record does not change the count, so only blocks appended in the final loop add to
  // it.
  std::uint32_t count = u32_at(existing, kCountOffset);
  std::array<bool, kLastBlock> written{};
  if (!overlap) {
    // Appending: the existing bytes stay where they are.
    m.image.assign(existing.begin(), existing.end());
  } else {
    std::vector<OldRecord> records;
    if ((m.fault = walk_records(existing, records, m.bad_number)) != SaveFault::kNone) return m;
    write_header(m.image);
    for (const OldRecord& r : records) {
      const auto index = static_cast<std::size_t>(r.number - 1);
      // The first record found with a block being written gets the new block; other records are
      // copied unchanged.
      if (!empty(blocks, r.number) && !written[index]) {
        append_record(m.image, r.number, block_of(blocks, r.number));
        written[index] = true;
      } else {
        // A kept record moves to a new offset, so its table entry is pointed at where the copy now
        // starts.
        bytes::store_u32(m.image, table_entry_offset(r.number),
                         static_cast<std::uint32_t>(m.image.size()));
        bytes::put_bytes(m.image, r.bytes);
      }
    }
  }
  // On the append path nothing is marked written, so every non-empty block goes here. On the
  // rewrite path only blocks with no old record remain.
  for (std::int32_t n = kFirstBlock; n <= kLastBlock; ++n) {
    if (empty(blocks, n) || written[static_cast<std::size_t>(n - 1)]) continue;
    append_record(m.image, n, block_of(blocks, n));
    ++count;
  }
  bytes::store_u32(m.image, kCountOffset, count);
  return m;
}

}  // namespace mireta::persist
