/*
 * Tests the shared format helpers. murmur_hash2 is checked against fixed values for 0 to 7
 * characters, which covers every tail length after whole 4-byte blocks, and against one byte
 * worked by hand. scramble is checked as a repeating key stream that a second pass undoes. The
 * three call counts must pack into one word and unpack to the same values.
 */
#include "base/qbn_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace mireta::qbn {
namespace {

TEST(MurmurHash2, MatchesReferenceValuesForEveryTailLength) {
  struct Case {
    const char* text;
    std::uint32_t hash;
  };
  // Seed 0; the empty text hashes to 0 by construction of the final mix.
  const Case cases[] = {{"", 0x0},
                        {"a", 0x92685f5e},
                        {"ab", 0x1aa14063},
                        {"abc", 0x13577c9b},
                        {"abcd", 0x26873021},
                        {"abcde", 0x5f09a8de},
                        {"abcdef", 0x4bc8e979},
                        {"abcdefg", 0xf9a1cef3},
                        {"SYSTEM_START", 0x674e0092}};
  for (const Case& c : cases) EXPECT_EQ(murmur_hash2(std::string_view(c.text)), c.hash) << c.text;
}

TEST(MurmurHash2, OneByteFollowsTheClosedForm) {
  // length 1, byte 2: h = (1 ^ 2) * m, then the final mix.
  std::uint32_t h = 3u * 0x5bd1e995u;
  // Final mix: xor with the value shifted right 13, multiply by m, then xor with the value shifted
  // right 15.
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const std::uint8_t byte[] = {2};
  EXPECT_EQ(murmur_hash2(std::span<const std::uint8_t>(byte)), h);
}

// Key bytes are applied most significant first and repeat every four bytes, so six zero bytes
// become 11 22 33 44 11 22.
TEST(Scramble, KeyBytesRunMostSignificantFirstAndUndoThemselves) {
  std::vector<std::uint8_t> bytes(6, 0);
  scramble(bytes, 0x11223344);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0x11, 0x22}));
  scramble(bytes, 0x11223344);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(6, 0));
}

TEST(CallCounts, PackedBitsAndRoundTrip) {
  EXPECT_EQ(pack_call_counts({1, 0, 0}), 1 << 3);
  EXPECT_EQ(pack_call_counts({0, 0, 1}), 1 << 9);
  EXPECT_EQ(pack_call_counts({0, 5, 0}),
            0x4001);  // 5 = 0b101: high bits 0-2 = 1, low bits 14-15 = 1
  // Strides of 5, 3 and 7 sample the range 0..kMaxCallCount for each count instead of trying every
  // combination.
  for (std::uint8_t i = 0; i <= kMaxCallCount; i += 5)
    for (std::uint8_t r = 0; r <= kMaxCallCount; r += 3)
      for (std::uint8_t t = 0; t <= kMaxCallCount; t += 7) {
        CallCounts c{i, r, t};
        EXPECT_EQ(unpack_call_counts(pack_call_counts(c)), c);
      }
}

}  // namespace
}  // namespace mireta::qbn
