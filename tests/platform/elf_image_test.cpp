/*
 * Tests elf_built_length, which takes a random-access file, returns the furthest end reached by
 * the ELF header, program and section tables, segments and sections, and returns nullopt for
 * damaged headers. Bytes appended after that end are not counted. ElfWriter builds minimal
 * little-endian 32- or 64-bit images from a few offsets, patched() overwrites single bytes of a
 * valid image, and built_length() wraps a byte vector in a MemoryFile. The cases cover the running
 * test binary, both ELF classes, and a list of malformed inputs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/elf_image.h"
#include "platform/files.h"
#include "platform/process.h"

namespace mireta::platform {
namespace {

// Writes small little-endian ELF files: a header, program headers, section
// headers and zero bytes wherever nothing else lies.
class ElfWriter {
 public:
  // File offset and file size of one program header, always written with type 1.
  struct Segment {
    std::uint64_t offset, filesz;
  };
  // Type, file offset and size of one section-table entry.
  struct Section {
    std::uint32_t type;
    std::uint64_t offset, size;
  };

  // wide selects the 64-bit layout: class byte 2, 8-byte offset fields, and 64-byte header and
  // section entries.
  explicit ElfWriter(bool wide) : wide_(wide) {}
  std::vector<Segment> segments;
  std::vector<Section> sections;  // section 0 (the null section) is added in front
  // Offsets of the two tables and the total length of the image; bytes() zero-fills up to
  // file_size.
  std::uint64_t phoff = 0, shoff = 0, file_size = 0;

  // Writes the ident bytes, then e_phoff and e_shoff at their class-specific offsets, then the run
  // of 16-bit fields that starts at e_ehsize (0x34 or 0x28): header size, program entry size and
  // count, section entry size and count.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(file_size);
    // Magic, class (2 for 64-bit, 1 for 32-bit), data encoding 1 for little-endian, and version 1.
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', std::uint8_t(wide_ ? 2 : 1), 1, 1};
    for (std::size_t i = 0; i < sizeof ident; ++i) put(out, i, ident[i], 1);
    const std::uint64_t ph_size = wide_ ? 56 : 32, sh_size = wide_ ? 64 : 40;
    put(out, wide_ ? 0x20 : 0x1C, phoff, word());
    put(out, wide_ ? 0x28 : 0x20, shoff, word());
    std::uint64_t counts = wide_ ? 0x34 : 0x28;
    put(out, counts, wide_ ? 64 : 52, 2);
    put(out, counts + 2, ph_size, 2);
    put(out, counts + 4, segments.size(), 2);
    put(out, counts + 6, sh_size, 2);
    // The +1 counts the null section in slot 0, whose entry is left all zero.
    put(out, counts + 8, sections.size() + 1, 2);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      std::uint64_t at = phoff + i * ph_size;
      put(out, at, 1, 4);  // PT_LOAD
      put(out, at + (wide_ ? 0x08 : 0x04), segments[i].offset, word());
      put(out, at + (wide_ ? 0x20 : 0x10), segments[i].filesz, word());
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
      // Slot i + 1, because slot 0 is the null section.
      std::uint64_t at = shoff + (i + 1) * sh_size;
      put(out, at + 4, sections[i].type, 4);
      put(out, at + (wide_ ? 0x18 : 0x10), sections[i].offset, word());
      put(out, at + (wide_ ? 0x20 : 0x14), sections[i].size, word());
    }
    return out;
  }

  // The usual shape: header, one segment, two sections, section table last.
  static ElfWriter typical(bool wide) {
    // In the 64-bit case the header ends at 64 and the program table at 120. The segment covers
    // 0–200 and the PROGBITS section 120–220. The section table runs from 300 to 300 + 3×64 = 492.
    // The test expects exactly 492, so the NOBITS section's size of 10000 must not count as file
    // bytes.
    ElfWriter w(wide);
    w.phoff = wide ? 64 : 52;
    w.segments = {{0, 200}};
    w.sections = {{1, 120, 100}, {8, 250, 10000}};  // PROGBITS, then NOBITS
    w.shoff = 300;
    w.file_size = 300 + 3 * (wide ? 64 : 40);
    return w;
  }

 private:
  // Width of the address and offset fields.
  std::size_t word() const { return wide_ ? 8 : 4; }
  // Stores value low byte first and drops bytes past the buffer end. This lets huge offsets be
  // written without going out of bounds.
  static void put(std::vector<std::uint8_t>& out, std::uint64_t at, std::uint64_t value,
                  std::size_t width) {
    for (std::size_t i = 0; i < width && at + i < out.size(); ++i)
      out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  bool wide_;
};

// Takes its own copy and overwrites the given positions; .at() throws if a position lies outside
// the copy.
std::vector<std::uint8_t> patched(
    std::vector<std::uint8_t> bytes,
    std::initializer_list<std::pair<std::size_t, std::uint8_t>> changes) {
  for (auto [at, value] : changes) bytes.at(at) = value;
  return bytes;
}

// Takes the bytes by value so they can be moved into the MemoryFile.
std::optional<std::uint64_t> built_length(std::vector<std::uint8_t> bytes) {
  return elf_built_length(MemoryFile(std::move(bytes)));
}

// For the real test binary the built length is its whole size; after 1000 extra bytes are appended
// to a copy, the result is unchanged.
TEST(ElfBuiltLength, RunningExecutableIsItsWholeFile) {
  auto exe = open_random_access(executable_path());
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(elf_built_length(*exe), exe->size());

  std::vector<std::uint8_t> copy(exe->size());
  ASSERT_TRUE(exe->read_at(0, copy));
  copy.insert(copy.end(), 1000, 0xAB);  // an appended block
  EXPECT_EQ(built_length(copy), exe->size());
}

// In each variant the furthest end decides the result. For early, the section table at 120 ends by
// 248, but the section 400 + 400 = 800 lies further. For segment, the second segment ends at 500 +
// 700 = 1200, past the table's end at 492 (or 420 for 32-bit).
TEST(ElfBuiltLength, TakesTheFurthestEndOfBothClasses) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "64-bit" : "32-bit");
    ElfWriter w = ElfWriter::typical(wide);
    std::uint64_t built = w.file_size;
    EXPECT_EQ(built_length(w.bytes()), built);
    w.file_size += 1000;
    EXPECT_EQ(built_length(w.bytes()), built);  // appended data is not counted

    ElfWriter early = ElfWriter::typical(wide);  // section table before the data
    early.shoff = 64 + 56;
    early.sections = {{1, 400, 400}};
    early.file_size = 2000;
    EXPECT_EQ(built_length(early.bytes()), 800u);

    ElfWriter segment = ElfWriter::typical(wide);
    segment.segments = {{0, 200}, {500, 700}};
    segment.file_size = 1500;
    EXPECT_EQ(built_length(segment.bytes()), 1200u);
  }
}

// Every input must give nullopt in both classes. kHuge is 2^64 − 9; for 32-bit fields the mask
// leaves 0xFFFFFFF7.
TEST(ElfBuiltLength, RefusesDamagedHeaders) {
  const std::uint64_t kHuge = ~std::uint64_t{0} - 8;
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "64-bit" : "32-bit");
    const std::uint64_t field_mask = wide ? ~std::uint64_t{0} : 0xFFFFFFFFu;
    std::vector<std::vector<std::uint8_t>> bad;
    auto valid = ElfWriter::typical(wide).bytes();

    // Forty bytes are shorter than either header (52 or 64 bytes).
    bad.push_back({valid.begin(), valid.begin() + 40});  // truncated header
    bad.push_back(patched(valid, {{1, 'X'}}));           // magic
    bad.push_back(patched(valid, {{5, 2}}));             // big-endian
    bad.push_back(patched(valid, {{4, 3}}));             // no such class

    ElfWriter w = ElfWriter::typical(wide);
    // The table now starts at the old end, but the file grows by only 8 bytes, so the table cannot
    // fit.
    w.shoff = w.file_size;  // section table past the end
    w.file_size += 8;
    bad.push_back(w.bytes());

    w = ElfWriter::typical(wide);
    w.phoff = kHuge & field_mask;  // offset + size overflows
    bad.push_back(w.bytes());

    w = ElfWriter::typical(wide);
    // The file grows by one section entry so the table itself still fits, leaving only the new
    // section's size out of range.
    w.sections.push_back({1, 100, kHuge & field_mask});  // data past the end
    w.file_size += wide ? 64 : 40;
    bad.push_back(w.bytes());

    w = ElfWriter::typical(wide);
    // A segment offset far beyond the file, with a valid size.
    w.segments = {{kHuge & field_mask, 100}};
    bad.push_back(w.bytes());

    // Positions of e_shnum and e_shentsize for each class; e_shentsize lies two bytes before
    // e_shnum.
    std::size_t shnum = wide ? 0x3C : 0x30, shentsize = wide ? 0x3A : 0x2E;
    bad.push_back(patched(valid, {{shnum, 0xFF}, {shnum + 1, 0xFF}}));    // 0xFFFF sections
    // An entry size of 8 is below the 40 or 64 bytes a section entry needs.
    bad.push_back(patched(valid, {{shentsize, 8}, {shentsize + 1, 0}}));  // entries too small

    for (std::size_t i = 0; i < bad.size(); ++i)
      EXPECT_EQ(built_length(bad[i]), std::nullopt) << "case " << i;
  }
  // An empty file is refused as well.
  EXPECT_EQ(built_length({}), std::nullopt);
}

}  // namespace
}  // namespace mireta::platform
