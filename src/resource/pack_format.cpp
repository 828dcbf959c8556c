// Reading and writing the pack header and index records.
#include "resource/pack_format.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/sjis.h"

namespace mireta::resource::pack {

// Fields are read after the 4-byte magic. The 16 reserved bytes are never looked at.
std::optional<PackHeader> parse_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    return std::nullopt;
  }
  ByteReader reader(bytes);
  reader.skip(4);
  PackHeader header;
  header.version = reader.u32();
  header.entry_count = reader.u32();
  header.index_length = reader.u32();
  return header;
}

namespace {

// Reads the 21 descriptor bytes in file order: compression, size, stored size, 64-bit offset and
// checksum.
Descriptor read_descriptor(ByteReader& reader) {
  Descriptor d;
  d.compression = reader.u8();
  d.size = reader.u32();
  d.stored_size = reader.u32();
  d.data_offset = reader.u64();
  d.checksum = reader.u32();
  return d;
}

std::optional<EntryRecord> read_entry(ByteReader& reader) {
  EntryRecord entry;
  entry.hash = reader.u32();
  // The position is taken after the 4-byte hash, so it is that of the length byte. Adding
  // kHeaderSize makes it relative to the pack start, because the index begins at byte 32.
  entry.length_offset = kHeaderSize + reader.position();
  // The stored length byte is unscrambled through the self-inverse table. For example, a stored
  // 177 means a 3-byte name, and a value in no exchanged pair stands for itself.
  std::size_t length = kNameLengthTable[reader.u8()];
  std::span<const std::uint8_t> name = reader.bytes(length);
  entry.kind = reader.u8();
  Descriptor d = read_descriptor(reader);
  // A record running past the index fails the whole index, not just this entry.
  if (!reader.ok()) return std::nullopt;
  entry.name.resize(name.size());
  std::transform(name.begin(), name.end(), entry.name.begin(),
                 [](std::uint8_t b) { return static_cast<char>(b ^ kNameMask); });
  entry.compression = d.compression;
  entry.size = d.size;
  entry.stored_size = d.stored_size;
  entry.data_offset = d.data_offset;
  entry.checksum = d.checksum;
  return entry;
}

}  // namespace

std::optional<std::vector<EntryRecord>> parse_index(std::span<const std::uint8_t> index,
                                                    std::uint32_t entry_count) {
  // Every record needs at least its fixed part: a count the index cannot hold
  // is refused before anything is allocated for it.
  if (entry_count > index.size() / kEntryFixedSize) return std::nullopt;
  std::vector<EntryRecord> entries;
  entries.reserve(entry_count);
  ByteReader reader(index);
  for (std::uint32_t i = 0; i < entry_count; ++i) {
    auto entry = read_entry(reader);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

Descriptor parse_descriptor(std::span<const std::uint8_t, kDescriptorSize> bytes) {
  ByteReader reader(bytes);
  return read_descriptor(reader);
}

void encode_entry(const EntryRecord& entry, std::vector<std::uint8_t>& out) {
  put_le(out, entry.hash, 4);
  // The name length is scrambled through the same table that read_entry uses to unscramble it.
  out.push_back(kNameLengthTable[entry.name.size() & 0xFF]);
  for (char c : entry.name) out.push_back(static_cast<std::uint8_t>(c) ^ kNameMask);
  out.push_back(entry.kind);
  out.push_back(entry.compression);
  put_le(out, entry.size, 4);
  put_le(out, entry.stored_size, 4);
  put_le(out, entry.data_offset, 8);
  put_le(out, entry.checksum, 4);
}

std::array<std::uint8_t, kHeaderSize> encode_header(const PackHeader& header) {
  // The magic and the three fields make 16 bytes. Copying them into the zeroed array leaves the 16
  // reserved bytes zero.
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  put_le(out, header.version, 4);
  put_le(out, header.entry_count, 4);
  put_le(out, header.index_length, 4);
  std::array<std::uint8_t, kHeaderSize> bytes{};
  std::copy(out.begin(), out.end(), bytes.begin());
  return bytes;
}

std::string lookup_name(std::string_view name) {
  // Names that differ only in ASCII case or in '/' versus '\' come out the same, and so hash the
  // same.
  return sjis::replace_single_byte(sjis::to_lower_ascii(name), '/', '\\');
}

int update_slot(std::string_view file_name) {
  std::string lower = sjis::to_lower_ascii(file_name);
  // Exactly 11 characters: "update", one character, ".qpf". For example, "Update3.QPF" gives 3,
  // while "update0.qpf" and "update10.qpf" give 0.
  if (lower.size() != 11 || !lower.starts_with("update") || !lower.ends_with(".qpf")) return 0;
  char digit = lower[6];
  return (digit >= '1' && digit <= '9') ? digit - '0' : 0;
}

}  // namespace mireta::resource::pack
