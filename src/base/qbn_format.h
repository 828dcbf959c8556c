// Layout constants, the label-name hash and the script scrambling of the
// compiled data files in qsbin. Shared by the loaders and the writer tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mireta::qbn {

inline constexpr std::uint32_t kEngineVersion = 481;
inline constexpr std::size_t kCommandSlots = 119;
inline constexpr std::size_t kErrnoTextCount = 37;
inline constexpr std::size_t kKeyMapSize = 256;
inline constexpr std::size_t kBucketCount = 256;
inline constexpr std::size_t kMaxMessages = 256;
inline constexpr std::size_t kMaxArguments = 99;
inline constexpr std::size_t kMaxDimensions = 8;
inline constexpr std::size_t kMaxTitleLength = 128;

// Header sizes (bytes before the first record).
inline constexpr std::size_t kQscHeaderSize = 16;
inline constexpr std::size_t kQstHeaderSize = 16;
inline constexpr std::size_t kScriptListHeaderSize = 12;
inline constexpr std::size_t kLabelHeaderSize = 12 + 4 * kBucketCount;  // 1036
inline constexpr std::size_t kDeclarationHeaderSize = 10;
inline constexpr std::size_t kConfigTitleOffset = 78;
inline constexpr std::size_t kMessageHeaderSize = 16;
inline constexpr std::size_t kScriptHeaderSize = 32;

// Record sizes (fixed part).
inline constexpr std::size_t kScriptListRecordFixed = 28;  // + name length
inline constexpr std::size_t kLabelRecordFixed = 13;       // + name length
inline constexpr std::size_t kDeclarationRecordFixed = 8;  // + 4 per dimension + value
inline constexpr std::size_t kCommandRecordSize = 4;
inline constexpr std::size_t kArgumentRecordSize = 12;

// A JUMP or CALL target (command_slots.h) resolved at load time is stored as
// label index + this.
inline constexpr std::uint32_t kResolvedJumpBase = 0x10000000;

// MurmurHash2 with seed 0 over the name bytes (label-name hash).
std::uint32_t murmur_hash2(std::span<const std::uint8_t> bytes);
std::uint32_t murmur_hash2(std::string_view text);

// XORs byte i with key byte (i mod 4); key byte 0 is bits 24-31 of the key.
// Scrambling and descrambling are the same operation.
void scramble(std::span<std::uint8_t> bytes, std::uint32_t key);

// Parameter counts packed into the auxiliary word of CALL (and result counts
// of RETURN): integers bits 3-7, texts bits 9-13, reals bits 0-2 (high three
// bits of the count) and 14-15 (low two bits).
struct CallCounts {
  std::uint8_t integers = 0;
  std::uint8_t reals = 0;
  std::uint8_t texts = 0;
  bool operator==(const CallCounts&) const = default;
};
inline constexpr std::uint8_t kMaxCallCount = 31;

std::uint16_t pack_call_counts(CallCounts counts);
CallCounts unpack_call_counts(std::uint16_t aux);

}  // namespace mireta::qbn
