// Reading entries: round trips, repair of compressed and stored entries, and
// every way a descriptor or its data can be wrong.
#include <gtest/gtest.h>

#include "pack_fixture.h"
#include "platform/files.h"
#include "resource/pack_file.h"

namespace mireta::testing {
namespace {

namespace pack = resource::pack;
using Status = pack::EntryStatus;

// The pack sits at base 0 of an in-memory file; find_entry supplies the descriptor's offset, and
// the entry's bytes end up in out.
Status read_entry(const Bytes& packed, std::string_view name, Bytes& out) {
  platform::MemoryFile memory(packed);
  return pack::read_pack_entry({&memory, 0}, find_entry(packed, name).descriptor, out);
}

// The sizes cover empty, one byte, exactly one 1024-byte block, one byte past it, and many blocks;
// seeding by size varies the content between runs.
TEST(PackEntryRead, EverySizeReadsBackExactlyStoredAndCompressed) {
  for (bool compress : {false, true}) {
    for (std::size_t size : {0u, 1u, 1024u, 1025u, 70000u}) {
      Bytes content = pattern(size, static_cast<std::uint32_t>(size));
      Bytes packed = pack_tool::write_pack({file("e.bin", content, compress)});
      Bytes out;
      EXPECT_EQ(read_entry(packed, "e.bin", out), Status::kOk) << size << " " << compress;
      EXPECT_EQ(out, content) << size << " " << compress;
    }
  }
}

// The stored bytes must reach 2048, so blocks 0 and 1 both exist and two listed blocks are always
// distinct; for compressed entries the damage hits the compressed bytes, one damaged block is
// repaired exactly and two give kDamaged.
TEST(PackEntryRead, DamagedBlocksOfStoredAndCompressedEntries) {
  struct Case {
    bool compress;
    std::vector<std::size_t> blocks;
    Status expected;
  };
  const Case cases[] = {
      {false, {0}, Status::kOk},         {false, {4}, Status::kOk},
      {false, {1, 2}, Status::kDamaged}, {true, {0}, Status::kOk},
      {true, {0, 1}, Status::kDamaged},
  };
  for (const auto& c : cases) {
    Bytes content = c.compress ? pattern(40000) : pattern(5000);
    Bytes packed = pack_tool::write_pack({file("a.qcg", content, c.compress)});
    ASSERT_GE(find_entry(packed, "a.qcg").stored, 2048u);
    damage_blocks(packed, "a.qcg", c.blocks);
    Bytes out;
    EXPECT_EQ(read_entry(packed, "a.qcg", out), c.expected) << c.compress << c.blocks.size();
    if (c.expected == Status::kOk) {
      EXPECT_EQ(out, content);
    }
  }
}

// With repair records turned off, a single damaged block already gives kDamaged.
TEST(PackEntryRead, WithoutRepairDataAnyDamageIsFinal) {
  Bytes content = pattern(3000);
  pack_tool::PackOptions options;
  options.repair_records = false;
  Bytes packed = pack_tool::write_pack({file("a.png", content)}, options);
  damage_blocks(packed, "a.png", {1});
  Bytes out;
  EXPECT_EQ(read_entry(packed, "a.png", out), Status::kDamaged);
}

// Patches one descriptor field of entry "e.bin".
struct DescriptorCase {
  const char* what;
  bool compress;
  // Descriptor layout as find_entry and the cases use it: compression byte at 0, size at 1, stored
  // size at 5, data offset at 9 (8 bytes), each little-endian.
  std::size_t field;  // offset in the descriptor
  std::size_t width;
  std::uint64_t value;
  Status expected;
};

// Each case rewrites one field byte by byte: an offset of ~0 - 3 makes offset plus length wrap in
// 64 bits, a size of 0x80000000 is reported as kTooLarge, a recorded size of 100 for 5000 real
// bytes as kOutputTooSmall, and 9000 as kDamaged.
TEST(PackEntryRead, HostileDescriptorsFailCleanly) {
  const DescriptorCase cases[] = {
      {"compression 2", false, 0, 1, 2, Status::kBadCompression},
      {"stored size differs from size", false, 5, 4, 999, Status::kDamaged},
      {"offset past the end", false, 9, 8, 1ull << 40, Status::kDamaged},
      {"offset near the 64-bit end", false, 9, 8, ~0ull - 3, Status::kDamaged},
      {"stored size past the end", true, 5, 4, 0xFFFFFFF0u, Status::kDamaged},
      {"size above what a resource can hold", true, 1, 4, 0x80000000u, Status::kTooLarge},
      {"recorded size too small", true, 1, 4, 100, Status::kOutputTooSmall},
      {"recorded size too large", true, 1, 4, 9000, Status::kDamaged},
  };
  for (const auto& c : cases) {
    Bytes packed = pack_tool::write_pack({file("e.bin", pattern(5000), c.compress)});
    std::size_t at = find_entry(packed, "e.bin").descriptor + c.field;
    for (std::size_t k = 0; k < c.width; ++k)
      packed[at + k] = static_cast<std::uint8_t>(c.value >> (8 * k));
    Bytes out;
    EXPECT_EQ(read_entry(packed, "e.bin", out), c.expected) << c.what;
  }
}

// The cuts fall inside a.png's descriptor (+3, +15, before the data offset field ends at +17),
// halfway through its data, and one byte before its end; any status except kOk passes.
TEST(PackEntryRead, TruncatedPacksNeverReadPastTheEnd) {
  Bytes packed = pack_tool::write_pack({file("a.png", pattern(3000)), file("b.png", pattern(9))});
  std::size_t descriptor = find_entry(packed, "a.png").descriptor;
  std::size_t data = find_entry(packed, "a.png").data;
  for (std::size_t cut : {descriptor + 3, descriptor + 15, data + 1500, data + 2999}) {
    Bytes shorter(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    platform::MemoryFile memory(shorter);
    Bytes out;
    EXPECT_NE(pack::read_pack_entry({&memory, 0}, descriptor, out), Status::kOk) << cut;
  }
}

// 777 filler bytes come before the pack, so location carries base 777 and every descriptor offset
// is taken from the pack start, not the file start.
TEST(PackEntryRead, APackInsideALargerFileIsReadFromItsBase) {
  Bytes content = pattern(2000);
  Bytes packed = pack_tool::write_pack({file("a.png", content, true)});
  Bytes file_bytes = packed;
  file_bytes.insert(file_bytes.begin(), 777, 0xEE);
  platform::MemoryFile memory(file_bytes);
  pack::PackLocation location{&memory, 777};
  auto header = pack::read_pack_header(location);
  ASSERT_EQ(header.status, pack::HeaderStatus::kOk);
  auto records = pack::read_pack_index(location, header.header);
  ASSERT_TRUE(records);
  Bytes out;
  EXPECT_EQ(pack::read_pack_entry(location, records->front().descriptor_offset(), out),
            Status::kOk);
  EXPECT_EQ(out, content);
}

// The index starts after the header, so an index length equal to the whole pack's size must run
// past the end and be refused.
TEST(PackIndexRead, IndexLengthBeyondThePackIsRefused) {
  Bytes packed = pack_tool::write_pack({file("a.png", pattern(10))});
  put_u32(packed, 12, static_cast<std::uint32_t>(packed.size()));
  platform::MemoryFile memory(packed);
  pack::PackLocation location{&memory, 0};
  EXPECT_FALSE(pack::read_pack_index(location, pack::read_pack_header(location).header));
}

}  // namespace
}  // namespace mireta::testing
