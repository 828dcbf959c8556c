/*
 * Hashes label names with MurmurHash2 (seed 0), XOR-scrambles script bytes with a 32-bit key, and
 * packs the three parameter counts of CALL and RETURN into one 16-bit word and back.
 */
#include "base/qbn_format.h"

#include "base/byte_reader.h"

namespace mireta::qbn {

std::uint32_t murmur_hash2(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t m = 0x5bd1e995;
  constexpr int r = 24;
  std::size_t len = bytes.size();
  std::uint32_t h = static_cast<std::uint32_t>(len);  // seed 0 xor length
  const std::uint8_t* p = bytes.data();
  while (len >= 4) {
    std::uint32_t k = load_le32(p);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    p += 4;
    len -= 4;
  }
  // The 1 to 3 bytes left after the 4-byte blocks are folded in little-endian order, and one extra
  // multiply follows.
  switch (len) {
    case 3:
      h ^= std::uint32_t{p[2]} << 16;
      [[fallthrough]];
    case 2:
      h ^= std::uint32_t{p[1]} << 8;
      [[fallthrough]];
    case 1:
      h ^= p[0];
      h *= m;
      break;
    default:
      break;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

std::uint32_t murmur_hash2(std::string_view text) {
  return murmur_hash2(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Key byte 0 is the key's top byte, so key 0x11223344 XORs bytes 0, 1, 2, 3, 4 with 0x11, 0x22,
// 0x33, 0x44, 0x11; a second call with the same key restores the bytes.
void scramble(std::span<std::uint8_t> bytes, std::uint32_t key) {
  const std::uint8_t key_bytes[4] = {
      static_cast<std::uint8_t>(key >> 24), static_cast<std::uint8_t>(key >> 16),
      static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= key_bytes[i % 4];
}

std::uint16_t pack_call_counts(CallCounts counts) {
  // Each count keeps only its low five bits, so 33 packs as 1.
  unsigned ints = counts.integers & 0x1F;
  unsigned texts = counts.texts & 0x1F;
  unsigned reals = counts.reals & 0x1F;
  // Example: integers 2 and reals 13 give 2 << 3 = 16, plus 13 >> 2 = 3 in bits 0-2, plus 13 & 3 =
  // 1 in bits 14-15.
  unsigned aux = (ints << 3) | (texts << 9) | ((reals >> 2) & 0x7) | ((reals & 0x3) << 14);
  return static_cast<std::uint16_t>(aux);
}

CallCounts unpack_call_counts(std::uint16_t aux) {
  CallCounts c;
  c.integers = static_cast<std::uint8_t>((aux >> 3) & 0x1F);
  c.texts = static_cast<std::uint8_t>((aux >> 9) & 0x1F);
  c.reals = static_cast<std::uint8_t>(((aux & 0x7) << 2) | ((aux >> 14) & 0x3));
  return c;
}

}  // namespace mireta::qbn
