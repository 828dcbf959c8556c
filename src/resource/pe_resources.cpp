// PE resource directory reading.
#include "resource/pe_resources.h"

#include <array>

#include "base/ascii.h"
#include "base/byte_reader.h"
#include "platform/files.h"

namespace mireta::resource {
namespace {

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint16_t kPe32 = 0x10b;
constexpr std::uint16_t kPe32Plus = 0x20b;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint16_t kMaxSections = 96;

// Reads `n` bytes at `offset`; empty when they do not lie inside the file.
std::vector<std::uint8_t> bytes_at(const platform::RandomAccessFile& file, std::uint64_t offset,
                                   std::size_t n) {
  // Written as a subtraction so that offset + n cannot overflow.
  if (offset > file.size() || n > file.size() - offset) return {};
  std::vector<std::uint8_t> out(n);
  if (!file.read_at(offset, out)) return {};
  return out;
}

struct Section {
  std::uint32_t virtual_address = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

struct Image {
  std::vector<Section> sections;
  std::uint32_t resource_rva = 0;
  std::uint32_t resource_size = 0;
};

// Maps an image address through the first section whose raw bytes cover it: address 0x3100 in a
// section at 0x3000 with raw offset 0x1200 maps to 0x1300 when raw_size exceeds 0x100. Addresses
// past a section's raw bytes are not mapped.
std::optional<std::uint64_t> file_offset(const Image& image, std::uint32_t rva) {
  for (const Section& s : image.sections) {
    if (rva < s.virtual_address) continue;
    std::uint64_t into = rva - s.virtual_address;
    if (into < s.raw_size) return std::uint64_t{s.raw_offset} + into;
  }
  return std::nullopt;
}

// The resource data directory's place in the optional header.
std::optional<std::size_t> directory_position(ByteReader& optional, std::uint16_t magic) {
  // Offsets of the optional header's data-directory count in the PE32 and PE32+ layouts; 8-byte
  // directory entries follow it, so in PE32 the resource entry starts at 92 + 4 + 16 = 112.
  std::size_t count_at = magic == kPe32 ? 92 : 108;
  if (!optional.seek(count_at)) return std::nullopt;
  // An image with at most two directory entries has no resource directory.
  if (optional.u32() <= kResourceDirectory) return std::nullopt;
  return count_at + 4 + 8 * kResourceDirectory;
}

std::optional<Image> read_image(const platform::RandomAccessFile& file) {
  auto dos = bytes_at(file, 0, 64);
  if (dos.empty() || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
  // The PE header's file offset is kept at 0x3C of the DOS header.
  std::uint32_t pe_at = ByteReader(std::span(dos).subspan(0x3C)).u32();
  auto coff = bytes_at(file, pe_at, 24);
  // The 4-byte signature, then the 20-byte COFF header, where the section count sits at 6 and the
  // optional-header size at 20 from the signature's start.
  if (coff.empty() || coff[0] != 'P' || coff[1] != 'E' || coff[2] != 0 || coff[3] != 0) {
    return std::nullopt;
  }
  ByteReader head(coff);
  head.seek(6);
  std::uint16_t section_count = head.u16();
  head.seek(20);
  std::uint16_t optional_size = head.u16();
  auto optional = bytes_at(file, std::uint64_t{pe_at} + 24, optional_size);
  // The cap keeps the section-table read bounded.
  if (optional.size() < 2 || section_count > kMaxSections) return std::nullopt;
  ByteReader opt(optional);
  std::uint16_t magic = opt.u16();
  if (magic != kPe32 && magic != kPe32Plus) return std::nullopt;
  auto dir = directory_position(opt, magic);
  if (!dir || !opt.seek(*dir)) return std::nullopt;
  Image image;
  image.resource_rva = opt.u32();
  image.resource_size = opt.u32();
  auto table =
      bytes_at(file, std::uint64_t{pe_at} + 24 + optional_size, kSectionHeaderSize * section_count);
  // The u32 reads above are confirmed only here, through opt.ok(); the section table follows the
  // optional header, 40 bytes per section.
  if (!opt.ok() || table.size() != kSectionHeaderSize * section_count) return std::nullopt;
  ByteReader sections(table);
  for (std::uint16_t i = 0; i < section_count; ++i) {
    // An 8-byte name opens each section header; the four sizes and addresses follow in this order.
    sections.seek(i * kSectionHeaderSize + 8);
    Section s;
    s.virtual_size = sections.u32();
    s.virtual_address = sections.u32();
    s.raw_size = sections.u32();
    s.raw_offset = sections.u32();
    image.sections.push_back(s);
  }
  return image;
}

// The resource section as bytes in memory, addressed from its root.
struct ResourceTree {
  // The whole resource section, so every directory offset is an index into it and the root
  // directory sits at 0.
  std::vector<std::uint8_t> bytes;

  // The entry of the directory at `dir` that matches; the value is the
  // entry's OffsetToData word.
  std::optional<std::uint32_t> find(std::uint32_t dir, std::string_view name,
                                    std::optional<std::uint32_t> id) const;
  bool name_equals(std::uint32_t at, std::string_view name) const;
};

bool ResourceTree::name_equals(std::uint32_t at, std::string_view name) const {
  ByteReader reader(bytes);
  if (!reader.seek(at)) return false;
  // A directory string is a u16 count followed by that many UTF-16 units; any unit above 0x7F
  // fails, so only ASCII names can match.
  std::uint16_t length = reader.u16();
  if (length != name.size()) return false;
  for (char c : name) {
    std::uint16_t unit = reader.u16();
    if (!reader.ok() || unit > 0x7F ||
        ascii::to_upper(static_cast<char>(unit)) != ascii::to_upper(c))
      return false;
  }
  return true;
}

std::optional<std::uint32_t> ResourceTree::find(std::uint32_t dir, std::string_view name,
                                                std::optional<std::uint32_t> id) const {
  ByteReader reader(bytes);
  // The 16-byte directory header: 12 bytes of fields not used here, then the named and numeric
  // entry counts; 8-byte entries follow, named ones first.
  if (!reader.seek(dir) || !reader.skip(12)) return std::nullopt;
  std::uint32_t named = reader.u16();
  std::uint32_t ids = reader.u16();
  for (std::uint32_t i = 0; i < named + ids && reader.ok(); ++i) {
    std::uint32_t key = reader.u32();
    std::uint32_t value = reader.u32();
    if (!reader.ok()) break;
    bool is_named = (key & kHighBit) != 0;
    // An id of 0xFFFFFFFF takes the first numeric entry; for names, the key's low 31 bits hold the
    // string's offset.
    bool hit = id ? (!is_named && (*id == 0xFFFFFFFFu || key == *id))
                  : (is_named && name_equals(key & ~kHighBit, name));
    if (hit) return value;
  }
  return std::nullopt;
}

// Follows a subdirectory word; nullopt when it names data instead.
std::optional<std::uint32_t> subdirectory(std::optional<std::uint32_t> word) {
  // A set high bit marks a subdirectory; a clear one points at a data entry.
  if (!word || (*word & kHighBit) == 0) return std::nullopt;
  return *word & ~kHighBit;
}

}  // namespace

bool looks_like_pe(const platform::RandomAccessFile& file) {
  auto head = bytes_at(file, 0, 2);
  return !head.empty() && head[0] == 'M' && head[1] == 'Z';
}

std::optional<std::vector<std::uint8_t>> read_pe_resource(const platform::RandomAccessFile& file,
                                                          std::string_view type_name,
                                                          std::uint32_t id) {
  auto image = read_image(file);
  if (!image || image->resource_size == 0) return std::nullopt;
  auto root = file_offset(*image, image->resource_rva);
  if (!root) return std::nullopt;
  ResourceTree tree{bytes_at(file, *root, image->resource_size)};
  if (tree.bytes.empty()) return std::nullopt;
  // Type by name, then resource by numeric id, then the first language entry; the first two levels
  // must be subdirectories, the last a data entry.
  auto names = subdirectory(tree.find(0, type_name, std::nullopt));
  auto languages = names ? subdirectory(tree.find(*names, {}, id)) : std::nullopt;
  auto data = languages ? tree.find(*languages, {}, 0xFFFFFFFFu) : std::nullopt;
  if (!data || (*data & kHighBit) != 0) return std::nullopt;
  ByteReader entry(tree.bytes);
  if (!entry.seek(*data)) return std::nullopt;
  // The data entry's address counts from the image, not from the section, so it goes through
  // file_offset again.
  std::uint32_t data_rva = entry.u32();
  std::uint32_t size = entry.u32();
  auto at = file_offset(*image, data_rva);
  if (!entry.ok() || !at) return std::nullopt;
  auto bytes = bytes_at(file, *at, size);
  // A zero-size resource passes here as an empty vector.
  if (bytes.size() != size) return std::nullopt;
  return bytes;
}

std::optional<std::uint32_t> read_qs_res_value(const platform::RandomAccessFile& file) {
  auto bytes = read_pe_resource(file, "QS_RES", 201);
  if (!bytes || bytes->size() < 4) return std::nullopt;
  // Bytes past the first four are ignored.
  return ByteReader(*bytes).u32();
}

}  // namespace mireta::resource
