// The save-file format: lookups, appends and rewrites of records, item
// encodings and the snapshot, against the engine's writer and a table of
// damaged images built byte by byte.
#include <gtest/gtest.h>

#include <functional>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "persist/save_format.h"
#include "persist/save_items.h"
#include "save_bytes.h"

namespace mireta::persist {
namespace {

using testing::raw_item;
using testing::raw_layer_body;
using testing::raw_variable_body;
using testing::SaveBytes;
using Bytes = std::vector<std::uint8_t>;

// Encodes one text as a body with no dimensions, then wraps it as variable item 0 with the
// standard codecs. The append is checked here, so a failed encode shows up in whichever test
// called it.
Bytes block_of_text(const std::string& text) {
  Bytes body;
  write_text_body(body, {}, std::span(&text, 1));
  Bytes block;
  StandardSaveCodecs codecs;
  EXPECT_TRUE(append_item(block, ItemKind::kVariable, 0, body, codecs));
  return block;
}

// Codecs that fail on demand and otherwise do the real work.
class FailingCodecs final : public SaveCodecs {
 public:
  // When set, both compress methods return false before reaching the real codec. The uncompress
  // methods always pass through, so only building fails.
  bool fail_compress = false;
  bool block_compress(std::span<const std::uint8_t> in, Bytes& out) override {
    return !fail_compress && real_.block_compress(in, out);
  }
  bool block_uncompress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
    return real_.block_uncompress(in, out);
  }
  bool zlib_compress(std::span<const std::uint8_t> in, int level, Bytes& out) override {
    return !fail_compress && real_.zlib_compress(in, level, out);
  }
  bool zlib_uncompress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
    return real_.zlib_uncompress(in, out);
  }

 private:
  // The standard codecs, which do the work whenever no failure is asked for.
  StandardSaveCodecs real_;
};

// Each case builds an image and looks up one number. Only an intact record yields its block, and
// every fault leaves the block empty.
TEST(SaveFile, DamagedImagesGiveTheirFaultAndNoBlock) {
  const Bytes block = block_of_text("abc");
  // The first record starts after the 16-byte header and a table of 1024 four-byte entries: 16 +
  // 4096 = 4112.
  const std::size_t first = 4112;
  struct Case {
    const char* what;
    std::function<SaveBytes()> make;
    std::int32_t number;
    SaveFault fault;
  };
  // Pointing entry 5 at block 3's record fails, because the record's own number is 3. Cutting at
  // first + 4 + 13 keeps the number word and only 13 bytes of the block. Numbers 0 and 1025 fall
  // outside the table's 1..1024.
  const Case cases[] = {
      {"intact", [&] { return SaveBytes().record(3, block); }, 3, SaveFault::kNone},
      {"bad magic", [&] { return SaveBytes(481, "QSSX").record(3, block); }, 3,
       SaveFault::kNotSaveFile},
      {"bad version", [&] { return SaveBytes(480).record(3, block); }, 3, SaveFault::kBadVersion},
      {"shorter than the table", [&] { return SaveBytes().cut(100); }, 3, SaveFault::kNotSaveFile},
      {"no record", [&] { return SaveBytes().record(3, block); }, 4, SaveFault::kNoRecord},
      {"entry inside the header", [&] { return SaveBytes().record(3, block).entry(3, 16); }, 3,
       SaveFault::kNotSaveFile},
      {"entry past the end", [&] { return SaveBytes().record(3, block).entry(3, 0x7FFFFFF0); }, 3,
       SaveFault::kNotSaveFile},
      {"entry at the last bytes",
       [&] {
         // The record is appended first, so that size() includes it when the entry is pointed at
         // the last 8 bytes. That is fewer than a 4-byte number plus a 12-byte item header.
         SaveBytes b;
         b.record(3, block);
         return b.entry(3, static_cast<std::uint32_t>(b.size() - 8));
       },
       3, SaveFault::kNotSaveFile},
      {"entry at another block's record",
       [&] { return SaveBytes().record(3, block).entry(5, first); }, 5, SaveFault::kNotSaveFile},
      {"block cut short", [&] { return SaveBytes().record(3, block).cut(first + 4 + 13); }, 3,
       SaveFault::kNotSaveFile},
      {"compressed size past the end",
       [&] { return SaveBytes().record(3, raw_item(0, 0, 0xFFFFFFF0, 10)); }, 3,
       SaveFault::kNotSaveFile},
      {"block number 0", [&] { return SaveBytes(); }, 0, SaveFault::kNoRecord},
      {"block number 1,025", [&] { return SaveBytes(); }, 1025, SaveFault::kNoRecord},
  };
  // make() runs per case, so each image is built independently of the others.
  for (const Case& c : cases) {
    const SaveBytes image = c.make();
    const RecordLookup r = find_record(image.bytes(), c.number);
    EXPECT_EQ(r.fault, c.fault) << c.what;
    if (c.fault == SaveFault::kNone) {
      EXPECT_EQ(Bytes(r.block.begin(), r.block.end()), block) << c.what;
    } else {
      EXPECT_TRUE(r.block.empty()) << c.what;
    }
  }
}

TEST(SaveFile, WritingABlockTheFileHoldsReplacesItsRecordAndKeepsTheOthers) {
  // SaveBlocks is indexed from 0 while record numbers start at 1: blocks[2] is record 3 and
  // blocks[6] is record 7.
  SaveBlocks blocks;
  blocks[2] = block_of_text("old three");
  blocks[6] = block_of_text("seven");
  const Bytes old = new_save_image(blocks);
  SaveBlocks next;
  next[2] = block_of_text("new three, longer than before");
  next[9] = block_of_text("ten");
  const MergedImage merged = merge_save_image(old, next);
  ASSERT_EQ(merged.fault, SaveFault::kNone);
  // The count word at offset 8 becomes 3: record 3 replaced, record 7 kept and record 10 added.
  EXPECT_EQ(load_le32(merged.image.data() + 8), 3u);
  for (auto [number, block] : {std::pair{3, next[2]}, {7, blocks[6]}, {10, next[9]}}) {
    const RecordLookup r = find_record(merged.image, number);
    ASSERT_EQ(r.fault, SaveFault::kNone) << number;
    EXPECT_EQ(Bytes(r.block.begin(), r.block.end()), block) << number;
  }
  // Records follow one another in the old file's order, the new one last.
  EXPECT_EQ(load_le32(merged.image.data() + 16 + 4 * 2), 4112u);
  // Record 7 follows the new record 3 directly: 4112, plus the 4-byte number, plus the new block's
  // length.
  EXPECT_EQ(load_le32(merged.image.data() + 16 + 4 * 6), 4112u + 4 + next[2].size());
}

TEST(SaveFile, NewBlocksAreAppendedLeavingTheExistingBytesWhereTheyWere) {
  SaveBlocks blocks;
  blocks[2] = block_of_text("three");
  const Bytes old = new_save_image(blocks);
  SaveBlocks next;
  next[4] = block_of_text("five");
  next[0] = block_of_text("one");
  const MergedImage merged = merge_save_image(old, next);
  ASSERT_EQ(merged.fault, SaveFault::kNone);
  // Every byte of the old file after the table, from offset 4112 to its end, is unchanged in the
  // merged image.
  EXPECT_TRUE(std::equal(old.begin() + 4112, old.end(), merged.image.begin() + 4112));
  EXPECT_EQ(load_le32(merged.image.data() + 8), 3u);
  // Table entry 1, at offset 16, points at the old file's end. New records are appended there in
  // number order, so record 1 comes before record 5.
  EXPECT_EQ(load_le32(merged.image.data() + 16), old.size());  // block 1 first, in number order
  for (int number : {1, 3, 5}) EXPECT_EQ(find_record(merged.image, number).fault, SaveFault::kNone);
}

TEST(SaveFile, ARewriteMeetingABadRecordBuildsNothing) {
  const Bytes block = block_of_text("x");
  SaveBlocks next;
  next[2] = block;
  struct Case {
    const char* what;
    SaveBytes image;
    SaveFault fault;
    std::int32_t bad;
  };
  // Records numbered 0 or 1025 report kBadBlockNumber with that number. A count of 5 over one
  // record, or an item claiming 1000 compressed bytes, is not a save file. Version 400 is a bad
  // version. bad_number stays 0 unless a number is blamed.
  const Case cases[] = {
      {"block number 1,025", SaveBytes().record(3, block).record(1025, block),
       SaveFault::kBadBlockNumber, 1025},
      {"block number 0", SaveBytes().record(0, block).record(3, block), SaveFault::kBadBlockNumber,
       0},
      {"count past the records", SaveBytes().record(3, block).count(5), SaveFault::kNotSaveFile, 0},
      {"record longer than the file", SaveBytes().record(3, raw_item(0, 0, 1000, 4)),
       SaveFault::kNotSaveFile, 0},
      {"bad version", SaveBytes(400).record(3, block), SaveFault::kBadVersion, 0},
  };
  for (const Case& c : cases) {
    const MergedImage merged = merge_save_image(c.image.bytes(), next);
    EXPECT_EQ(merged.fault, c.fault) << c.what;
    EXPECT_EQ(merged.bad_number, c.bad) << c.what;
    EXPECT_TRUE(merged.image.empty()) << c.what;
  }
}

// A 2x3 integer variable holding both int64 extremes round-trips, and parsing reports type 1.
// Reading 5 integers from data that holds 6 fails.
TEST(SaveItems, VariableBodiesRoundTripAndDamagedOnesAreRefused) {
  const std::uint32_t dims[] = {2, 3};
  const std::int64_t values[] = {1, -2, 3, INT64_MIN, 5, INT64_MAX};
  Bytes body;
  write_integer_body(body, dims, values);
  StandardSaveCodecs codecs;
  Bytes item;
  ASSERT_TRUE(append_item(item, ItemKind::kVariable, 0, body, codecs));
  Bytes back;
  ASSERT_EQ(read_item_body(item, codecs, back), ItemFault::kNone);
  const auto v = parse_variable_body(back);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, 1u);
  EXPECT_EQ(v->dimension_count, 2u);
  EXPECT_EQ(v->dimensions[1], 3u);
  std::vector<std::int64_t> read;
  ASSERT_TRUE(read_integers(v->data, 6, read));
  EXPECT_EQ(read, std::vector<std::int64_t>(std::begin(values), std::end(values)));
  EXPECT_FALSE(read_integers(v->data, 5, read));

  // Refused: nine dimensions of 1, a data size of 16 over 8 bytes, a data size of 4 that leaves 4
  // bytes over, and a 3-byte body.
  const Bytes eight(8, 0);
  EXPECT_FALSE(
      parse_variable_body(raw_variable_body(1, std::vector<std::uint32_t>(9, 1), 8, eight)));
  EXPECT_FALSE(parse_variable_body(raw_variable_body(1, {}, 16, eight)));  // data size past the end
  EXPECT_FALSE(parse_variable_body(raw_variable_body(1, {}, 4, eight)));   // bytes left over
  EXPECT_FALSE(parse_variable_body(Bytes{1, 0, 0}));
}

TEST(SaveItems, TextDataIsCheckedElementByElement) {
  // Each element is a u32 length followed by at most `present` bytes of 'a'. A length larger than
  // `present` therefore cuts that element short.
  auto text_data = [](std::initializer_list<std::uint32_t> lengths, std::size_t present) {
    Bytes out;
    for (std::uint32_t n : lengths) {
      bytes::put_u32(out, n);
      out.resize(out.size() + std::min<std::size_t>(n, present), 'a');
    }
    return out;
  };
  struct Case {
    const char* what;
    Bytes data;
    std::size_t count;
    TextFault fault;
  };
  // A length of 4096 is accepted and 4097 is too long. Asking for 4,000,000 elements from data
  // that holds one is damage.
  const Case cases[] = {
      {"intact", text_data({2, 0, 4096}, 5000), 3, TextFault::kNone},
      {"length above 4,096", text_data({4097}, 5000), 1, TextFault::kTooLong},
      {"length past the data", text_data({10}, 3), 1, TextFault::kDamaged},
      {"bytes left over", text_data({1, 1}, 5), 1, TextFault::kDamaged},
      {"more elements than the data holds", text_data({1}, 1), 4000000, TextFault::kDamaged},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    EXPECT_EQ(read_texts(c.data, c.count, texts), c.fault) << c.what;
  }
}

TEST(SaveItems, CompressedItemsAreCheckedBeforeTheyAreUnpacked) {
  StandardSaveCodecs codecs;
  const Bytes body(100, 7);
  Bytes good;
  ASSERT_TRUE(append_item(good, ItemKind::kVariable, 0, body, codecs));
  // Offset 8 of the item header is the uncompressed size. It is set to 99 while the stream holds
  // 100 bytes.
  Bytes wrong_size = good;
  bytes::store_u32(wrong_size, 8, 99);
  // A kind-1 item whose 4-byte payload is not a zlib stream, declaring 100 bytes once unpacked.
  Bytes garbage_zlib = raw_item(1, 0, 4, 100, Bytes{1, 2, 3, 4});
  struct Case {
    const char* what;
    Bytes item;
    ItemFault fault;
  };
  // Sizes are checked before decoding. Declaring 50 compressed bytes over 10 present is
  // truncation, and an uncompressed size of 0xFFFFFFFF is refused as too large without any
  // unpacking.
  const Case cases[] = {
      {"compressed size past the end", raw_item(0, 0, 50, 100, Bytes(10, 0)),
       ItemFault::kTruncated},
      {"header cut short", Bytes{0, 1, 0}, ItemFault::kTruncated},
      {"uncompressed size beyond any item", raw_item(1, 0, 0, 0xFFFFFFFF), ItemFault::kTooLarge},
      {"uncompressed size not what the stream holds", wrong_size, ItemFault::kBlockUncompress},
      {"not a zlib stream", garbage_zlib, ItemFault::kZlibUncompress},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(read_item_body(c.item, codecs, out), c.fault) << c.what;
  }
}

// The intact picture is 3x2 with 24 = 3 x 4 x 2 pixel bytes. The lead word must be 1600. Width
// 8193 is too wide, while height 8193 is damage. 8192x8192 with the matching count 1 << 28 fails
// only because its pixels are absent.
TEST(SaveItems, LayerBodiesAreCheckedInSixtyFourBits) {
  // Takes the body by value and returns it shortened. The 100-byte case is shorter than the 8 +
  // 1600 header.
  auto cut = [](Bytes b, std::size_t size) {
    b.resize(size);
    return b;
  };
  struct Case {
    const char* what;
    Bytes body;
    LayerFault fault;
  };
  const Case cases[] = {
      {"intact", raw_layer_body(1600, 24, 3, 2, 24), LayerFault::kNone},
      {"lead word", raw_layer_body(1599, 24, 3, 2, 24), LayerFault::kNotLayerImage},
      {"too wide", raw_layer_body(1600, 0, 8193, 1, 0), LayerFault::kTooWide},
      {"no height", raw_layer_body(1600, 0, 3, 0, 0), LayerFault::kDamaged},
      {"too high", raw_layer_body(1600, 4 * 8193, 1, 8193, 0), LayerFault::kDamaged},
      {"negative width", raw_layer_body(1600, 0, -4, 2, 0), LayerFault::kDamaged},
      {"full-size picture without its pixels", raw_layer_body(1600, 1u << 28, 8192, 8192, 0),
       LayerFault::kDamaged},
      {"count not width x 4 x height", raw_layer_body(1600, 20, 3, 2, 20), LayerFault::kDamaged},
      {"pixels cut short", raw_layer_body(1600, 24, 3, 2, 23), LayerFault::kDamaged},
      {"layer image cut short", cut(raw_layer_body(1600, 4, 1, 1, 4), 100), LayerFault::kDamaged},
  };
  for (const Case& c : cases) {
    const LayerBody b = parse_layer_body(c.body);
    EXPECT_EQ(b.fault, c.fault) << c.what;
    if (c.fault == LayerFault::kNone) {
      EXPECT_EQ(b.width, 3);
      EXPECT_EQ(b.height, 2);
      EXPECT_EQ(b.pixels.size(), 24u);
    }
  }
}

// Two variable items, each a 12-byte header and 20 bytes, so the group's stated size at offset 8
// is 64.
TEST(SaveItems, GroupsMustTileTheirStatedSizeWithVariableItems) {
  StandardSaveCodecs codecs;
  const Bytes body(20, 1);
  Bytes group;
  begin_group(group);
  ASSERT_TRUE(append_item(group, ItemKind::kVariable, 1000, body, codecs));
  ASSERT_TRUE(append_item(group, ItemKind::kVariable, 1001, body, codecs));
  finish_group(group);
  const auto items = split_group(group);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].number, 1001);
  EXPECT_EQ(load_le32(group.data() + 8), 2 * (20u + 12));

  // Three ways to break the group. One byte past the stated size. Byte 12, the first item's kind,
  // set to 1 for layer. Offset 16, the first item's compressed size, raised to 1000, which
  // overruns the group.
  Bytes longer = group;
  longer.push_back(0);
  Bytes layer_inside = group;
  layer_inside[12] = 1;
  Bytes overlong_item = group;
  bytes::store_u32(overlong_item, 16, 1000);
  for (const Bytes& bad : {longer, layer_inside, overlong_item}) EXPECT_FALSE(split_group(bad));
}

// Restoring replaces the whole target: slot 7, set beforehand, is gone, and the result equals the
// saved slots exactly.
TEST(SaveItems, TheSnapshotRestoresEverySlotOrNone) {
  StandardSaveCodecs codecs;
  MemorySlots slots;
  slots[0] = Bytes(5000, 3);
  slots[499] = Bytes{1, 2, 3};
  Bytes block;
  ASSERT_TRUE(build_snapshot(slots, codecs, block));
  MemorySlots restored;
  restored[7] = Bytes{9};
  ASSERT_TRUE(restore_snapshot(block, codecs, restored));
  EXPECT_EQ(restored, slots);

  MemorySlots kept;
  kept[7] = Bytes{9};
  // Three damages: flipping the last byte, dropping the last byte, and setting slot 1's length
  // word to 0xFFFFFFFF. After each failed restore, kept's slot 7 must be untouched.
  Bytes damaged = block;
  damaged.back() ^= 0xFF;  // the last slot's stream (its checksum)
  Bytes cut = block;
  cut.resize(block.size() - 1);
  Bytes negative = block;
  bytes::store_u32(negative, 12 + 8 + load_le32(block.data() + 16), 0xFFFFFFFF);  // slot 1's length
  for (const Bytes& bad : {damaged, cut, negative}) {
    EXPECT_FALSE(restore_snapshot(bad, codecs, kept));
    EXPECT_EQ(kept[7], Bytes{9});
  }

  // A failed compress makes build_snapshot return false and leaves block empty, even though block
  // held a full snapshot just before.
  FailingCodecs failing;
  failing.fail_compress = true;
  EXPECT_FALSE(build_snapshot(slots, failing, block));
  EXPECT_TRUE(block.empty());
}

}  // namespace
}  // namespace mireta::persist
