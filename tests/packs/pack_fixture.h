// Packs written by the project's pack writer into a temporary game folder,
// an engine-style message recorder, and the damage helpers the tests use.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "pack/pack_writer.h"
#include "platform/message_sink.h"
#include "platform/temp_folder.h"
#include "resource/pack_format.h"
#include "resource/resource_handle.h"

namespace mireta::testing {

using pack_tool::Bytes;
using pack_tool::PackFile;

inline Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// `n` bytes that neither repeat nor compress to nothing.
inline Bytes pattern(std::size_t n, std::uint32_t seed = 1) {
  Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>((x >> 16) % 7 + 'a');  // compressible, not trivial
  }
  return out;
}

inline PackFile file(std::string name, Bytes bytes, bool compress = false) {
  auto kind = static_cast<std::uint8_t>(resource::file_kind_from_name(name));
  return PackFile{std::move(name), std::move(bytes), kind, compress};
}

// Where entry `name`'s record lies in `pack` (offsets from the pack start).
struct EntrySpot {
  std::size_t descriptor = 0;  // the compression byte
  std::uint64_t data = 0;
  std::uint32_t stored = 0;
};

inline EntrySpot find_entry(const Bytes& pack, std::string_view name) {
  std::uint32_t count = pack[8] | pack[9] << 8 | pack[10] << 16 | pack[11] << 24;
  std::size_t at = resource::pack::kHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t n = resource::pack::kNameLengthTable[pack[at + 4]];
    std::string stored;
    for (std::size_t k = 0; k < n; ++k) {
      stored.push_back(static_cast<char>(pack[at + 5 + k] ^ resource::pack::kNameMask));
    }
    std::size_t descriptor = at + 5 + n + 1;
    if (stored == name) {
      EntrySpot spot{descriptor, 0, 0};
      for (int k = 0; k < 8; ++k) spot.data |= std::uint64_t{pack[descriptor + 9 + k]} << (8 * k);
      for (int k = 0; k < 4; ++k) spot.stored |= std::uint32_t{pack[descriptor + 5 + k]} << (8 * k);
      return spot;
    }
    at = descriptor + resource::pack::kDescriptorSize;
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

inline void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Flips one byte in each listed 1024-byte block of entry `name`'s stored bytes.
inline void damage_blocks(Bytes& pack, std::string_view name, std::vector<std::size_t> blocks) {
  EntrySpot spot = find_entry(pack, name);
  for (std::size_t block : blocks) {
    std::size_t at = spot.data + block * 1024 + 3;
    if (at >= spot.data + spot.stored) at = spot.data + spot.stored - 1;
    pack[at] ^= 0x5A;
  }
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(pack_tool::write_whole_file(path, bytes));
}

// Records the numbers of the messages an engine part shows.
struct MessageRecorder {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};

  std::vector<std::uint32_t> numbers() const {
    std::vector<std::uint32_t> out;
    for (const auto& shown : sink.shown) out.push_back(shown.number);
    return out;
  }
  std::string last_text() const { return sink.shown.empty() ? "" : sink.shown.back().text; }
};

}  // namespace mireta::testing
