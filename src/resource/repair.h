// The repair record behind each pack entry's stored bytes:
//   u32 P  parity length: 1024, or 0 when the entry carries no repair data
//   u32 N  block count: the stored bytes in blocks of 1024, the last shorter
//   N x u16 the low 16 bits of the CRC-32 (zlib's) of each block
//   P bytes parity: XOR of all blocks, each zero-padded to 1024 bytes
// One damaged block per entry can be rebuilt from the parity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mireta::resource::pack {

inline constexpr std::uint32_t kRepairBlockSize = 1024;
inline constexpr std::size_t kRepairHeaderSize = 8;

struct RepairHeader {
  std::uint32_t parity_length = 0;
  std::uint32_t block_count = 0;
};

RepairHeader parse_repair_header(std::span<const std::uint8_t, kRepairHeaderSize> bytes);

// Blocks of 1024 needed for `length` stored bytes.
std::uint32_t repair_block_count(std::uint64_t length);

// A header that can repair `length` bytes: P is 1024 and N fits the length.
// Anything else is refused before the rest of the record is read.
bool usable_repair_header(const RepairHeader& header, std::uint64_t length);

// Bytes of the record after the 8-byte header (checks and parity).
std::uint64_t repair_body_size(const RepairHeader& header);

// The whole record for `stored` (an empty input gets P = 0, N = 0).
std::vector<std::uint8_t> make_repair_record(std::span<const std::uint8_t> stored);

enum class RepairResult { kRepaired, kFailed };

// Rebuilds the damaged block of `bytes` from `body` (checks then parity, as
// sized by a usable `header`) and checks the result against `checksum`.
RepairResult repair_bytes(std::span<std::uint8_t> bytes, const RepairHeader& header,
                          std::span<const std::uint8_t> body, std::uint32_t checksum);

}  // namespace mireta::resource::pack
