// Format constants, hashing, index parsing and repair records.
#include <gtest/gtest.h>

#include <set>

#include "pack_fixture.h"
#include "resource/repair.h"

namespace mireta::testing {
namespace {

namespace pack = resource::pack;

// The known answers cover inputs of zero to seven bytes, so each remainder of MurmurHash2's
// four-byte loop (none, one, two or three trailing bytes) is checked at least once, plus a
// path-like name with a backslash; a change to the tail handling or the seed shows up as a
// mismatch on the lengths it affects.
TEST(MurmurHash2, KnownAnswersForEveryTailLength) {
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"", 0x00000000u},       {"a", 0x92685f5eu},       {"ab", 0x1aa14063u},
      {"abc", 0x13577c9bu},    {"abcd", 0x26873021u},    {"abcde", 0x5f09a8deu},
      {"abcdef", 0x4bc8e979u}, {"abcdefg", 0xf9a1cef3u}, {"cg\\a.png", 0x8d87a43fu},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(pack::murmur_hash2(text), expected) << '"' << text << '"';
  }
}

// Looking an index up twice must give the index back, so the table is its own inverse and one
// lookup decodes a stored length byte, as find_entry does; the 256 distinct values make it a
// permutation, and since moved entries pair off, the 24 moved lengths form 12 swapped pairs.
TEST(NameLengthTable, IsAnInvolutionMovingExactlyTwentyFourLengths) {
  int moved = 0;
  std::set<std::uint8_t> values;
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(pack::kNameLengthTable[pack::kNameLengthTable[i]], i);
    if (pack::kNameLengthTable[i] != i) ++moved;
    values.insert(pack::kNameLengthTable[i]);
  }
  EXPECT_EQ(moved, 24);
  EXPECT_EQ(values.size(), 256u);
}

// The first name is written with a capital letter but read back and hashed in lower case; kind
// comes from file_kind_from_name through the fixture's file(), the empty entry has a stored size
// of 0, and descriptor_offset() points at the compression byte, which is 0 for an entry written
// uncompressed.
TEST(PackIndexRecords, RoundTripNamesKindsAndDescriptors) {
  Bytes packed = pack_tool::write_pack({file("cg\\A.png", pattern(3000), true), file("x", {}),
                                        file("qsbin\\qscfg.qbn", pattern(7))});
  auto header = pack::parse_header(packed);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->version, 481u);
  // The index is the index_length bytes that follow the fixed header.
  auto records = pack::parse_index(
      std::span(packed).subspan(pack::kHeaderSize, header->index_length), header->entry_count);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0].name, "cg\\a.png");
  EXPECT_EQ((*records)[0].hash, pack::murmur_hash2("cg\\a.png"));
  EXPECT_EQ((*records)[0].kind, 2);
  EXPECT_EQ((*records)[0].compression, 1);
  EXPECT_EQ((*records)[0].size, 3000u);
  EXPECT_EQ((*records)[1].stored_size, 0u);
  EXPECT_EQ(packed[(*records)[2].descriptor_offset()], 0) << "compression byte";
}

// Each call hands parse_index fewer bytes than its records need: the last descriptor cut by one
// byte, a count of 3 over two records, or a count no index can fit; all must fail instead of
// reading past the span.
TEST(PackIndexRecords, RecordsRunningPastTheIndexAreRefused) {
  Bytes packed = pack_tool::write_pack({file("a.png", pattern(10)), file("b.png", pattern(10))});
  auto header = *pack::parse_header(packed);
  auto index = std::span(packed).subspan(pack::kHeaderSize, header.index_length);
  EXPECT_FALSE(pack::parse_index(index.first(index.size() - 1), 2)) << "cut descriptor";
  EXPECT_FALSE(pack::parse_index(index, 3)) << "count beyond the records";
  EXPECT_FALSE(pack::parse_index(index, 0xFFFFFFFFu)) << "count no index can hold";
  Bytes long_name(packed.begin(), packed.end());
  // find_entry reads a record's name-length byte at offset 4, so this byte belongs to the first
  // record.
  long_name[pack::kHeaderSize + 4] = 0xFF;  // a 255-byte name in a short index
  EXPECT_FALSE(
      pack::parse_index(std::span(long_name).subspan(pack::kHeaderSize, header.index_length), 2));
}

// Byte 2 lies inside the magic, so one changed letter is enough for refusal; a 31-byte prefix of
// an empty pack is refused too, rather than read past.
TEST(PackHeader, WrongMagicIsNotAPack) {
  Bytes packed = pack_tool::write_pack({});
  packed[2] = 'X';
  EXPECT_FALSE(pack::parse_header(packed));
  Bytes empty = pack_tool::write_pack({});
  EXPECT_FALSE(pack::parse_header(std::span(empty).first(31)));
}

struct RepairCase {
  const char* what;
  std::size_t length;
  std::vector<std::size_t> damaged;  // block numbers
  bool repaired;
};

// Blocks are 1024 bytes: for 5000 bytes there are blocks 0 to 4, the last holding 5000 - 4096 =
// 904 bytes; one damaged block must come back equal to the original, while two must not report
// kRepaired.
TEST(RepairRecord, OneDamagedBlockIsRebuiltTwoAreNot) {
  const RepairCase cases[] = {
      {"first block", 5000, {0}, true},       {"middle block", 5000, {2}, true},
      {"short last block", 5000, {4}, true},  {"single short block", 10, {0}, true},
      {"exactly one block", 1024, {0}, true}, {"two blocks", 5000, {1, 3}, false},
  };
  for (const auto& c : cases) {
    Bytes original = pattern(c.length);
    Bytes record = pack::make_repair_record(original);
    std::uint32_t checksum = pack::murmur_hash2(original);
    Bytes damaged = original;
    for (std::size_t block : c.damaged) {
      // The offset is clamped to the last byte, so in the 10-byte case block 0 is damaged at byte
      // 7 = min(0 * 1024 + 7, 9).
      std::size_t at = std::min(block * 1024 + 7, c.length - 1);
      damaged[at] ^= 0xFF;
    }
    // The record begins with an 8-byte header; the body that follows it and the original's
    // checksum are passed to repair_bytes separately.
    auto header = pack::parse_repair_header(std::span<const std::uint8_t, 8>(record.data(), 8));
    auto result = pack::repair_bytes(damaged, header, std::span(record).subspan(8), checksum);
    EXPECT_EQ(result == pack::RepairResult::kRepaired, c.repaired) << c.what;
    if (c.repaired) {
      EXPECT_EQ(damaged, original) << c.what;
    }
  }
}

// With 5000 bytes the accepted N is 5, the count of 1024-byte blocks, ceil(5000 / 1024) = 5; 4 is
// one short and 0xFFFFFFFF is refused as well, so a bad header is rejected before any body length
// is trusted. An empty input gives a record of only the 8-byte header, all zeros.
TEST(RepairRecord, UnusableHeadersAreRefusedBeforeReadingTheBody) {
  EXPECT_FALSE(pack::usable_repair_header({0, 5}, 5000)) << "P = 0";
  EXPECT_FALSE(pack::usable_repair_header({512, 5}, 5000)) << "P not 1024";
  EXPECT_FALSE(pack::usable_repair_header({1024, 4}, 5000)) << "N too small";
  EXPECT_FALSE(pack::usable_repair_header({1024, 0xFFFFFFFFu}, 5000)) << "N huge";
  EXPECT_TRUE(pack::usable_repair_header({1024, 5}, 5000));
  Bytes empty_record = pack::make_repair_record({});
  EXPECT_EQ(empty_record, Bytes(8, 0));
}

}  // namespace
}  // namespace mireta::testing
