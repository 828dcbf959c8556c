// The pack archive format (".qpf"), shared by the engine and the pack tool.
//
// Header, 32 bytes, little-endian:
//   0  "QPF\0"
//   4  u32 format version (481 written; 234 and above read)
//   8  u32 entry count
//   12 u32 index length in bytes
//   16 16 reserved bytes (zero)
// The index follows at 32: entry-count records back to back, 27 + n bytes:
//   0    u32 MurmurHash2 (seed 0) of the lookup name
//   4    u8  scrambled name length (through kNameLengthTable)
//   5    n   name bytes, each XORed with kNameMask
//   5+n  u8  FileKind
//   6+n  u8  compression: 0 stored, 1 zlib stream
//   7+n  u32 size after decompression
//   11+n u32 stored size
//   15+n u64 offset of the stored bytes from the start of the pack
//   23+n u32 MurmurHash2 (seed 0) of the stored bytes
// Behind each entry's stored bytes lies its repair record (see repair.h).
#pragma once

#include "base/qbn_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mireta::resource::pack {

inline constexpr std::array<std::uint8_t, 4> kMagic = {'Q', 'P', 'F', 0};
inline constexpr std::uint32_t kWrittenVersion = 481;
inline constexpr std::uint32_t kOldestVersion = 234;
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kEntryFixedSize = 27;
inline constexpr std::size_t kDescriptorSize = 21;  // the compression byte to the checksum
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxPacks = 100;
inline constexpr std::uint64_t kMaxEntries = 100000;

enum class Compression : std::uint8_t { kStored = 0, kZlib = 1 };

// The one-byte mask every stored name byte lies under.
inline constexpr std::uint8_t kNameMask = 0xA5;

// The twelve exchanged pairs of the name-length substitution table. They are
// disjoint, so the table is its own inverse and serves both directions.
inline constexpr std::array<std::array<std::uint8_t, 2>, 12> kExchangedLengths = {{
    {3, 177},
    {5, 46},
    {7, 196},
    {9, 99},
    {11, 216},
    {13, 74},
    {15, 231},
    {17, 114},
    {19, 169},
    {21, 60},
    {23, 242},
    {25, 136},
}};

constexpr std::array<std::uint8_t, 256> make_name_length_table() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  for (const auto& pair : kExchangedLengths) {
    table[pair[0]] = pair[1];
    table[pair[1]] = pair[0];
  }
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kNameLengthTable = make_name_length_table();

// The published 32-bit MurmurHash2 (multiplier 0x5bd1e995, shift 24).
// Names and stored bytes are hashed with the engine's MurmurHash2 (seed 0).
using qbn::murmur_hash2;

struct PackHeader {
  std::uint32_t version = 0;
  std::uint32_t entry_count = 0;
  std::uint32_t index_length = 0;
};

// nullopt when the magic is not "QPF\0" (or fewer than 32 bytes are given).
std::optional<PackHeader> parse_header(std::span<const std::uint8_t> bytes);

// One index record, decoded.
struct EntryRecord {
  std::uint32_t hash = 0;
  std::uint64_t length_offset = 0;  // of the scrambled-length byte, from the pack start
  std::string name;                 // unmasked
  std::uint8_t kind = 0;
  std::uint8_t compression = 0;
  std::uint32_t size = 0;
  std::uint32_t stored_size = 0;
  std::uint64_t data_offset = 0;
  std::uint32_t checksum = 0;

  // Of the compression byte, from the pack start.
  std::uint64_t descriptor_offset() const { return length_offset + 1ull + name.size() + 1; }
};

// The entries of an index of `header.index_length` bytes. nullopt when a
// record runs past the index. Nothing here checks data offsets.
std::optional<std::vector<EntryRecord>> parse_index(std::span<const std::uint8_t> index,
                                                    std::uint32_t entry_count);

// The 21 bytes from the compression byte to the end of the record.
struct Descriptor {
  std::uint8_t compression = 0;
  std::uint32_t size = 0;
  std::uint32_t stored_size = 0;
  std::uint64_t data_offset = 0;
  std::uint32_t checksum = 0;
};
Descriptor parse_descriptor(std::span<const std::uint8_t, kDescriptorSize> bytes);

// Appends the index record of `entry` (its hash, name, kind and descriptor).
void encode_entry(const EntryRecord& entry, std::vector<std::uint8_t>& out);
// The 32-byte header.
std::array<std::uint8_t, kHeaderSize> encode_header(const PackHeader& header);

// The name as the lookup hashes it: ASCII letters lower-cased (the second
// byte of a double-byte character untouched), '/' turned into '\'.
std::string lookup_name(std::string_view name);

// The file name without folder and extension is "update1".."update9"
// (ASCII case ignored): 1-9, else 0.
int update_slot(std::string_view file_name);

}  // namespace mireta::resource::pack
