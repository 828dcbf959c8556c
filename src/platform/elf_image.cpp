// The built length of an ELF executable, from its own headers. Every offset
// and count comes from the file, so each one is checked against its size.
#include "platform/elf_image.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/files.h"

namespace mireta::platform {
namespace {

constexpr std::uint32_t kSectionNoBits = 8;                // SHT_NOBITS: takes no file space
constexpr std::uint16_t kProgramCountInSection0 = 0xFFFF;  // PN_XNUM

// Field positions of the two ELF classes.
struct Layout {
  // The ELF header size for this class: both e_ehsize and the file length must reach it.
  std::uint64_t header_size;
  std::uint64_t phoff, shoff;      // positions of the table offsets in the header
  std::uint64_t counts;            // position of e_ehsize; the counts follow it
  std::uint64_t ph_size, sh_size;  // smallest valid entry sizes
  bool wide;                       // 64-bit offsets
  // Positions inside one program header.
  std::uint64_t p_offset, p_filesz;
  // Positions inside one section header.
  std::uint64_t sh_type, sh_offset, sh_size_field, sh_info;
};

// The 64-bit layout widens the offset fields, so every later field moves; e_shoff sits at 0x28
// here but at 0x20 in the 32-bit layout.
constexpr Layout kElf64{64, 0x20, 0x28, 0x34, 56, 64, true, 0x08, 0x20, 0x04, 0x18, 0x20, 0x2C};
constexpr Layout kElf32{52, 0x1C, 0x20, 0x28, 32, 40, false, 0x04, 0x10, 0x04, 0x10, 0x14, 0x1C};

// Reads little-endian integers at absolute file offsets and gives nullopt instead of any read past
// the end.
class Reader {
 public:
  explicit Reader(const RandomAccessFile& file) : file_(file) {}
  std::optional<std::uint64_t> u16(std::uint64_t at) const { return little(at, 2); }
  std::optional<std::uint64_t> u32(std::uint64_t at) const { return little(at, 4); }
  std::optional<std::uint64_t> word(std::uint64_t at, bool wide) const {
    return little(at, wide ? 8 : 4);
  }

 private:
  std::optional<std::uint64_t> little(std::uint64_t at, std::size_t width) const {
    std::array<std::uint8_t, 8> bytes{};
    if (!file_.read_at(at, std::span(bytes.data(), width))) return std::nullopt;
    std::uint64_t value = 0;
    // Assembles the value from the highest byte down, so bytes 34 12 at width 2 give 0x1234.
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
  }
  const RandomAccessFile& file_;
};

// offset + count * entry, or nullopt when that overflows or passes `limit`.
std::optional<std::uint64_t> table_end(std::uint64_t offset, std::uint64_t count,
                                       std::uint64_t entry, std::uint64_t limit) {
  // An empty table takes no space, so its offset is ignored and it adds 0 to the maximum.
  if (count == 0) return 0;
  // Dividing instead of multiplying keeps the check from overflowing; with limit 1000, offset 900
  // and entry 56, at most 1 entry fits.
  if (offset > limit || count > (limit - offset) / entry) return std::nullopt;
  return offset + count * entry;
}

// Gives offset + size only if it stays within `limit`; the comparison subtracts, so a huge size
// cannot wrap around.
std::optional<std::uint64_t> span_end(std::uint64_t offset, std::uint64_t size,
                                      std::uint64_t limit) {
  if (offset > limit || size > limit - offset) return std::nullopt;
  return offset + size;
}

struct Tables {
  std::uint64_t phoff = 0, phentsize = 0, phnum = 0;
  std::uint64_t shoff = 0, shentsize = 0, shnum = 0;
};

// Reads both table offsets and the five 16-bit fields that follow e_ehsize, then takes the real
// counts from section header 0 when extended numbering is in use.
std::optional<Tables> read_tables(const Reader& r, const Layout& l) {
  auto phoff = r.word(l.phoff, l.wide);
  auto shoff = r.word(l.shoff, l.wide);
  auto ehsize = r.u16(l.counts);
  auto phentsize = r.u16(l.counts + 2);
  auto phnum = r.u16(l.counts + 4);
  auto shentsize = r.u16(l.counts + 6);
  auto shnum = r.u16(l.counts + 8);
  if (!phoff || !shoff || !ehsize || !phentsize || !phnum || !shentsize || !shnum)
    return std::nullopt;
  if (*ehsize < l.header_size) return std::nullopt;
  Tables t{*phoff, *phentsize, *phnum, *shoff, *shentsize, *shnum};
  // Without a section table there are no sections, whatever e_shnum says.
  if (t.shoff == 0) t.shnum = 0;
  // Either e_shnum 0 with a section table, or e_phnum equal to PN_XNUM, means the counts are in
  // section header 0's sh_size and sh_info.
  bool extended = t.shoff != 0 && (t.shnum == 0 || t.phnum == kProgramCountInSection0);
  if (extended) {  // the real counts are kept in section header 0
    // Section header 0 must be wide enough to hold the fields read from it next.
    if (t.shentsize < l.sh_size) return std::nullopt;
    if (t.shnum == 0) {
      auto n = r.word(t.shoff + l.sh_size_field, l.wide);
      if (!n) return std::nullopt;
      t.shnum = *n;
    }
    if (t.phnum == kProgramCountInSection0) {
      auto n = r.u32(t.shoff + l.sh_info);
      if (!n) return std::nullopt;
      t.phnum = *n;
    }
  }
  // A non-empty table whose entries are smaller than this layout's entry would let field reads run
  // into the next entry.
  if ((t.phnum != 0 && t.phentsize < l.ph_size) || (t.shnum != 0 && t.shentsize < l.sh_size)) {
    return std::nullopt;
  }
  return t;
}

// Gives the furthest end of any segment's file bytes, or 0 when there are no segments. table_end
// has already bounded phoff + phnum * phentsize, so `at` stays inside the file.
std::optional<std::uint64_t> program_end(const Reader& r, const Layout& l, const Tables& t,
                                         std::uint64_t size) {
  std::uint64_t end = 0;
  for (std::uint64_t i = 0; i < t.phnum; ++i) {
    std::uint64_t at = t.phoff + i * t.phentsize;
    auto offset = r.word(at + l.p_offset, l.wide);
    auto filesz = r.word(at + l.p_filesz, l.wide);
    if (!offset || !filesz) return std::nullopt;
    auto e = span_end(*offset, *filesz, size);
    if (!e) return std::nullopt;
    end = std::max(end, *e);
  }
  return end;
}

std::optional<std::uint64_t> section_end(const Reader& r, const Layout& l, const Tables& t,
                                         std::uint64_t size) {
  std::uint64_t end = 0;
  for (std::uint64_t i = 0; i < t.shnum; ++i) {
    std::uint64_t at = t.shoff + i * t.shentsize;
    auto type = r.u32(at + l.sh_type);
    auto offset = r.word(at + l.sh_offset, l.wide);
    auto length = r.word(at + l.sh_size_field, l.wide);
    if (!type || !offset || !length) return std::nullopt;
    // NOBITS sections take up memory only, so their offset and size say nothing about the file's
    // length.
    if (*type == kSectionNoBits || i == 0) continue;  // section 0 holds counts, not data
    auto e = span_end(*offset, *length, size);
    if (!e) return std::nullopt;
    end = std::max(end, *e);
  }
  return end;
}

}  // namespace

// Checks e_ident and picks the layout, then bounds each table before walking it; one unreadable or
// out-of-range value makes the whole result nullopt.
std::optional<std::uint64_t> elf_built_length(const RandomAccessFile& file) {
  std::array<std::uint8_t, 16> ident{};
  if (!file.read_at(0, ident)) return std::nullopt;
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F')
    return std::nullopt;
  if (ident[5] != 1 || ident[6] != 1) return std::nullopt;  // little-endian, version 1
  // An EI_CLASS of 2 means 64-bit and 1 means 32-bit; any other value is rejected.
  const Layout* layout = ident[4] == 2 ? &kElf64 : ident[4] == 1 ? &kElf32 : nullptr;
  if (layout == nullptr) return std::nullopt;
  const std::uint64_t size = file.size();
  // The file must hold a whole header before any field in it is read.
  if (size < layout->header_size) return std::nullopt;
  Reader reader(file);
  auto tables = read_tables(reader, *layout);
  if (!tables) return std::nullopt;
  auto ph_table = table_end(tables->phoff, tables->phnum, tables->phentsize, size);
  auto sh_table = table_end(tables->shoff, tables->shnum, tables->shentsize, size);
  if (!ph_table || !sh_table) return std::nullopt;
  auto programs = program_end(reader, *layout, *tables, size);
  auto sections = section_end(reader, *layout, *tables, size);
  if (!programs || !sections) return std::nullopt;
  // For example, a 64-bit file with sections ending by 5000 and a 10-entry table of 64-byte
  // section headers at 6000 gives 6640.
  return std::max({layout->header_size, *ph_table, *sh_table, *programs, *sections});
}

}  // namespace mireta::platform
