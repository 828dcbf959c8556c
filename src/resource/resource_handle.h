// Where a named resource was found, and its bytes after a read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mireta::resource {

enum class LoadSource : std::uint8_t {
  kNone = 0,
  kLooseFile = 1,
  kPackEntry = 2,
  kCompilerFile = 3,
  kCache = 4
};

// One-byte file kinds; the same codes are stored in pack and cache entries.
enum class FileKind : std::uint8_t {
  kOther = 0,
  kBmp = 1,
  kPng = 2,
  kJpg = 3,
  kGif = 4,
  kWav = 5,
  kOgg = 6,
  kPsd = 7,
  kQcg = 8,
  kPsb = 9,
};

enum class ResourceClass : std::uint8_t { kImage = 0, kSound = 1, kAny = 9 };

// The kind a loose file gets from its name's ending (ASCII-case-insensitive).
FileKind file_kind_from_name(std::string_view name);

// True when `name` ends in `extension` ('.' included), ignoring ASCII case.
bool has_extension(std::string_view name, std::string_view extension);

// Name equality of the lookup: ASCII letters compare without case, the
// second byte of a double-byte character exactly. Allocates nothing.
bool same_resource_name(std::string_view a, std::string_view b);

// Filled by a lookup, then by a read; start each lookup with a fresh handle.
struct ResourceHandle {
  std::int32_t size = 0;           // bytes in `data` after a successful read
  std::vector<std::uint8_t> data;  // the whole resource after a read
  LoadSource source = LoadSource::kNone;
  FileKind kind = FileKind::kOther;
  std::int32_t pack_entry = 0;         // source 2: position in the pack index
  std::int32_t pack_number = 0;        // source 2: pack holding the entry
  std::int64_t descriptor_offset = 0;  // source 2: entry's data descriptor in its pack
  std::int32_t compiler_file = 0;      // source 3: position in the compiler-file list
  std::int32_t cache_group = 0;        // source 4: group 0-3
  std::int32_t cache_entry = 0;        // source 4: position in the group
  std::string loose_path;              // source 1: native path found by the lookup
};

}  // namespace mireta::resource
