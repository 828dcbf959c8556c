// A byte-level builder of save images for foreign and damaged files: every
// field is written as given, right or wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace mireta::testing {

class SaveBytes {
 public:
  explicit SaveBytes(std::uint32_t version = 481, std::string magic = "QSSD") {
    bytes_.assign(magic.begin(), magic.end());
    bytes::put_u32(bytes_, version);
    bytes::put_u32(bytes_, 0);
    bytes::put_u32(bytes_, 1024);
    bytes_.resize(bytes_.size() + 4096, 0);
  }
  // A record of block `number` at the end, with its table entry and count.
  SaveBytes& record(std::int32_t number, std::span<const std::uint8_t> block) {
    if (number >= 1 && number <= 1024) entry(number, static_cast<std::uint32_t>(bytes_.size()));
    bytes::put_u32(bytes_, static_cast<std::uint32_t>(number));
    bytes::put_bytes(bytes_, block);
    return count(load_le32(bytes_.data() + 8) + 1);
  }
  SaveBytes& entry(std::int32_t number, std::uint32_t offset) {
    bytes::store_u32(bytes_, 16 + 4 * static_cast<std::size_t>(number - 1), offset);
    return *this;
  }
  SaveBytes& count(std::uint32_t n) {
    bytes::store_u32(bytes_, 8, n);
    return *this;
  }
  SaveBytes& cut(std::size_t size) {
    bytes_.resize(size);
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// An item header and the bytes after it, sizes as given.
inline std::vector<std::uint8_t> raw_item(std::uint8_t kind, std::uint16_t number,
                                          std::uint32_t compressed, std::uint32_t uncompressed,
                                          std::span<const std::uint8_t> payload = {}) {
  std::vector<std::uint8_t> out{kind, 1};
  bytes::put_u16(out, number);
  bytes::put_u32(out, compressed);
  bytes::put_u32(out, uncompressed);
  bytes::put_bytes(out, payload);
  return out;
}

// A variable body with any field values.
inline std::vector<std::uint8_t> raw_variable_body(std::uint32_t type,
                                                   std::vector<std::uint32_t> dimensions,
                                                   std::uint32_t data_size,
                                                   std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  bytes::put_u32(out, type);
  bytes::put_u32(out, static_cast<std::uint32_t>(dimensions.size()));
  for (std::uint32_t d : dimensions) bytes::put_u32(out, d);
  bytes::put_u32(out, data_size);
  bytes::put_bytes(out, data);
  return out;
}

// A layer body: lead word, pixel byte count, 1,600-byte image with width and
// height at 128 and 132, then `pixel_bytes_present` bytes of pixels.
inline std::vector<std::uint8_t> raw_layer_body(std::int32_t lead, std::uint32_t pixel_count,
                                                std::int32_t width, std::int32_t height,
                                                std::size_t pixel_bytes_present) {
  std::vector<std::uint8_t> out;
  bytes::put_u32(out, static_cast<std::uint32_t>(lead));
  bytes::put_u32(out, pixel_count);
  out.resize(8 + 1600, 0);
  bytes::store_u32(out, 8 + 128, static_cast<std::uint32_t>(width));
  bytes::store_u32(out, 8 + 132, static_cast<std::uint32_t>(height));
  out.resize(out.size() + pixel_bytes_present, 0x5A);
  return out;
}

}  // namespace mireta::testing
