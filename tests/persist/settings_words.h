// Writes settings files the way the settings program does: int32 words, little-endian.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace mireta::testing {

// Word i is stored little-endian at byte 4*i of a zero-filled buffer of `length` bytes. Bytes past
// `length` are dropped, so 40 words in 128 bytes keep only the first 32.
inline std::vector<std::uint8_t> settings_bytes(const std::vector<std::int32_t>& words,
                                                std::size_t length = 128) {
  std::vector<std::uint8_t> out(length, 0);
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t b = 0; b < 4 && i * 4 + b < length; ++b) {
      out[i * 4 + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(words[i]) >> (8 * b));
    }
  }
  return out;
}

// Writes the bytes exactly as given, replacing any earlier file. The stream closes at the end of
// the statement, and a failed write is not reported.
inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace mireta::testing
