// The block codec behind the save-data compression calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "resource/block_codec.h"

namespace mireta::resource {
namespace {

TEST(BlockCodec, RoundTripAndFailures) {
  std::vector<std::uint8_t> input(10000);
  // (i * 7) % 13 repeats with period 13 (0, 7, 1, 8, 2, ...), so the input is compressible and the
  // size check below can hold.
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>((i * 7) % 13);
  // packed_length goes in as the buffer's capacity and comes back from compress as the number of
  // bytes written, which the later calls use.
  std::vector<std::uint8_t> packed(compressed_length(input.size()));
  std::size_t packed_length = packed.size();
  ASSERT_EQ(compress(input.data(), input.size(), packed.data(), &packed_length), 0);
  ASSERT_LT(packed_length, input.size());

  std::size_t length = 0;
  ASSERT_EQ(uncompressed_length(packed.data(), packed_length, &length), 0);
  EXPECT_EQ(length, input.size());
  std::vector<std::uint8_t> output(length);
  std::size_t output_length = output.size();
  ASSERT_EQ(uncompress(packed.data(), packed_length, output.data(), &output_length), 0);
  EXPECT_EQ(output, input);

  // One byte short of the true length, then only half of the packed stream: each must be refused
  // rather than decoded in part.
  std::size_t small = output.size() - 1;
  EXPECT_NE(uncompress(packed.data(), packed_length, output.data(), &small), 0);
  std::size_t truncated_length = output.size();
  EXPECT_NE(uncompress(packed.data(), packed_length / 2, output.data(), &truncated_length), 0);
  const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  EXPECT_NE(uncompressed_length(garbage, sizeof garbage, &length), 0);
}

}  // namespace
}  // namespace mireta::resource
