// The two compressors save items use: the block codec for variable data and
// zlib streams for layer pictures and the memory-slot snapshot. Behind one
// interface so tests can make either fail.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mireta::persist {

class SaveCodecs {
 public:
  virtual ~SaveCodecs() = default;
  // Appends the compressed form of `input` to `out`; false on failure (out
  // is then left as it was).
  virtual bool block_compress(std::span<const std::uint8_t> input,
                              std::vector<std::uint8_t>& out) = 0;
  // Uncompresses into exactly out.size() bytes; false when the input is
  // damaged or does not fill `out` exactly.
  virtual bool block_uncompress(std::span<const std::uint8_t> input,
                                std::span<std::uint8_t> out) = 0;
  // A zlib-format stream at `level` (1 fast, 9 small).
  virtual bool zlib_compress(std::span<const std::uint8_t> input, int level,
                             std::vector<std::uint8_t>& out) = 0;
  virtual bool zlib_uncompress(std::span<const std::uint8_t> input,
                               std::span<std::uint8_t> out) = 0;
};

// Snappy for the block codec, libdeflate for zlib streams.
class StandardSaveCodecs final : public SaveCodecs {
 public:
  bool block_compress(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) override;
  bool block_uncompress(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) override;
  bool zlib_compress(std::span<const std::uint8_t> input, int level,
                     std::vector<std::uint8_t>& out) override;
  bool zlib_uncompress(std::span<const std::uint8_t> input, std::span<std::uint8_t> out) override;
};

}  // namespace mireta::persist
