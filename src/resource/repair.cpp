// Building repair records and rebuilding one damaged block from them.
#include "resource/repair.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "resource/pack_format.h"

namespace mireta::resource::pack {
namespace {

using Parity = std::array<std::uint8_t, kRepairBlockSize>;

// Block j covers bytes from j * 1024 on; 2500 bytes give blocks of 1024, 1024 and 452. j must not
// start past the end.
std::span<const std::uint8_t> block_of(std::span<const std::uint8_t> bytes, std::size_t j) {
  std::size_t start = j * kRepairBlockSize;
  return bytes.subspan(start, std::min<std::size_t>(kRepairBlockSize, bytes.size() - start));
}

std::uint16_t block_check(std::span<const std::uint8_t> block) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, block.data(), static_cast<uInt>(block.size()));
  return static_cast<std::uint16_t>(crc & 0xFFFF);
}

// A short last block leaves the parity's tail untouched, which equals zero padding.
Parity parity_of(std::span<const std::uint8_t> bytes, std::size_t blocks) {
  Parity parity{};
  for (std::size_t j = 0; j < blocks; ++j) {
    auto block = block_of(bytes, j);
    for (std::size_t k = 0; k < block.size(); ++k) parity[k] ^= block[k];
  }
  return parity;
}

// Positions of the blocks whose check does not match, at most `limit` + 1.
std::vector<std::size_t> damaged_blocks(std::span<const std::uint8_t> bytes, std::size_t blocks,
                                        std::span<const std::uint8_t> checks, std::size_t limit) {
  ByteReader reader(checks);
  std::vector<std::size_t> damaged;
  // Checks are read in block order; the scan stops once limit + 1 damaged blocks are found.
  for (std::size_t j = 0; j < blocks && damaged.size() <= limit; ++j) {
    if (block_check(block_of(bytes, j)) != reader.u16()) damaged.push_back(j);
  }
  return damaged;
}

}  // namespace

RepairHeader parse_repair_header(std::span<const std::uint8_t, kRepairHeaderSize> bytes) {
  ByteReader reader(bytes);
  RepairHeader header;
  header.parity_length = reader.u32();
  header.block_count = reader.u32();
  return header;
}

std::uint32_t repair_block_count(std::uint64_t length) {
  // Rounds up: 2500 gives 3, 1024 gives 1, 0 gives 0.
  return static_cast<std::uint32_t>((length + kRepairBlockSize - 1) / kRepairBlockSize);
}

bool usable_repair_header(const RepairHeader& header, std::uint64_t length) {
  // Length 0 is refused, so the P = 0, N = 0 record of an empty entry never repairs anything.
  return header.parity_length == kRepairBlockSize && length > 0 &&
         header.block_count == repair_block_count(length);
}

std::uint64_t repair_body_size(const RepairHeader& header) {
  return 2ull * header.block_count + header.parity_length;
}

std::vector<std::uint8_t> make_repair_record(std::span<const std::uint8_t> stored) {
  std::vector<std::uint8_t> out;
  if (stored.empty()) {
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    return out;
  }
  std::uint32_t blocks = repair_block_count(stored.size());
  out.reserve(kRepairHeaderSize + 2ull * blocks + kRepairBlockSize);
  put_le(out, kRepairBlockSize, 4);
  put_le(out, blocks, 4);
  for (std::size_t j = 0; j < blocks; ++j) put_le(out, block_check(block_of(stored, j)), 2);
  Parity parity = parity_of(stored, blocks);
  out.insert(out.end(), parity.begin(), parity.end());
  return out;
}

RepairResult repair_bytes(std::span<std::uint8_t> bytes, const RepairHeader& header,
                          std::span<const std::uint8_t> body, std::uint32_t checksum) {
  if (!usable_repair_header(header, bytes.size()) || body.size() < repair_body_size(header)) {
    return RepairResult::kFailed;
  }
  std::size_t blocks = header.block_count;
  // The parity follows the N two-byte checks.
  auto stored_parity = body.subspan(2 * blocks, kRepairBlockSize);
  // The parity restores one block: with more than one damaged the bytes
  // cannot come back, so the work stops there.
  auto damaged = damaged_blocks(bytes, blocks, body.first(2 * blocks), 1);
  // No mismatched block also ends as kFailed.
  if (damaged.size() != 1) return RepairResult::kFailed;
  std::size_t j = damaged.front();
  // The actual parity still contains the damaged block; with stored 0x5A, actual 0x13 and damaged
  // byte 0x07 the rebuilt byte is 0x5A ^ 0x13 ^ 0x07 = 0x4E.
  Parity actual = parity_of(bytes, blocks);
  for (std::size_t k = 0; k < kRepairBlockSize; ++k) {
    std::size_t at = j * kRepairBlockSize + k;
    // The short last block ends at the end of the bytes.
    if (at >= bytes.size()) break;
    // The other blocks' XOR is the actual parity without this block's byte.
    bytes[at] = static_cast<std::uint8_t>(stored_parity[k] ^ actual[k] ^ bytes[at]);
  }
  // The 16-bit checks can miss damage in another block; the whole-entry hash decides.
  return murmur_hash2(bytes) == checksum ? RepairResult::kRepaired : RepairResult::kFailed;
}

}  // namespace mireta::resource::pack
