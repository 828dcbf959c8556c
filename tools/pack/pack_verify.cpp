/*
 * Opens a pack that is already in memory through platform::MemoryFile, with the pack starting at
 * offset 0, and reads its header and index. It then either prints the index, writes each entry
 * under a folder, or grades each entry. Every entry is handled even after earlier ones fail, and
 * each failure only sets the exit status to 1. Names go through display_name for printing and
 * through safe_relative before anything is written.
 */
#include "pack/pack_verify.h"

#include <optional>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/pack_file.h"
#include "resource/repair.h"

namespace mireta::pack_tool {
namespace pack = resource::pack;
namespace {

struct OpenPack {
  platform::MemoryFile file;
  pack::PackLocation location{};
  std::vector<pack::EntryRecord> records;
};

// Returns nullopt when the header status is not kOk; otherwise whatever read_pack_index returns.
std::optional<std::vector<pack::EntryRecord>> records_of(const pack::PackLocation& location) {
  auto header = pack::read_pack_header(location);
  if (header.status != pack::HeaderStatus::kOk) return std::nullopt;
  return pack::read_pack_index(location, header.header);
}

// Turns backslash separators into '/' and converts the CP932 name to UTF-8 for printing and for
// building paths.
std::string display_name(const std::string& name) {
  return platform::cp932_to_utf8(sjis::replace_single_byte(name, '\\', '/'));
}

// A relative path below the extraction folder, or nullopt for a name that
// is empty, absolute, has an empty, "." or ".." element, or a drive colon.
std::optional<std::filesystem::path> safe_relative(const std::string& name) {
  std::filesystem::path path(display_name(name));
  // The colon test also catches drive forms such as "C:foo", which is_absolute may not report on
  // every platform.
  if (name.empty() || name.find(':') != std::string::npos || path.is_absolute())
    return std::nullopt;
  // Any "." or ".." element is refused outright, so "a\\..\\b" fails even though it would stay
  // inside the folder.
  for (const auto& part : path) {
    if (part.empty() || part == "." || part == "..") return std::nullopt;
  }
  // An empty element such as "a//b" can disappear while the path is iterated, so the text itself
  // is checked for "//".
  if (display_name(name).find("//") != std::string::npos) return std::nullopt;
  return path;
}

// Grades one entry. DAMAGED means it does not read as kOk or its stored bytes cannot be read.
// REPAIRABLE means it still reads as kOk although the raw stored bytes fail the checksum.
// Otherwise the bytes after the data are compared with a freshly computed repair record.
const char* verdict(const pack::PackLocation& location, const pack::EntryRecord& r) {
  std::vector<std::uint8_t> out;
  pack::EntryStatus status = pack::read_pack_entry(location, r.descriptor_offset(), out);
  if (status != pack::EntryStatus::kOk) return "DAMAGED";
  std::vector<std::uint8_t> stored(r.stored_size);
  if (!location.read(r.data_offset, stored)) return "DAMAGED";
  if (pack::murmur_hash2(stored) != r.checksum) return "REPAIRABLE";
  std::vector<std::uint8_t> expected = pack::make_repair_record(stored);
  std::vector<std::uint8_t> record(expected.size());
  if (!location.read(r.data_offset + r.stored_size, record)) return "NO-RECORD";
  // write_pack fills this space with zeros when repair records are turned off.
  if (record.size() >= 4 && record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0) {
    return "ok (no repair record)";
  }
  return record == expected ? "ok" : "BAD-RECORD";
}

}  // namespace

// Prints one tab-separated line per entry: kind, compression, size, stored size and name.
int list_pack(const Bytes& bytes, std::FILE* out) {
  platform::MemoryFile file(bytes);
  auto records = records_of({&file, 0});
  if (!records) return 1;
  for (const auto& r : *records) {
    std::fprintf(out, "%u\t%u\t%u\t%u\t%s\n", unsigned{r.kind}, unsigned{r.compression}, r.size,
                 r.stored_size, display_name(r.name).c_str());
  }
  return 0;
}

int extract_pack(const Bytes& bytes, const std::filesystem::path& folder, std::FILE* errors) {
  platform::MemoryFile file(bytes);
  pack::PackLocation location{&file, 0};
  auto records = records_of(location);
  if (!records) return 1;
  int status = 0;
  for (const auto& r : *records) {
    auto relative = safe_relative(r.name);
    std::vector<std::uint8_t> out;
    if (!relative) {
      std::fprintf(errors, "refused name %s\n", display_name(r.name).c_str());
      status = 1;
      continue;
    }
    if (pack::read_pack_entry(location, r.descriptor_offset(), out) != pack::EntryStatus::kOk) {
      std::fprintf(errors, "damaged entry %s\n", display_name(r.name).c_str());
      status = 1;
      continue;
    }
    std::filesystem::path target = folder / *relative;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // Directory creation errors are ignored here; if creation failed, the write fails and sets the
    // status.
    if (!write_whole_file(target, out)) status = 1;
  }
  return status;
}

int verify_pack(const Bytes& bytes, std::FILE* out) {
  platform::MemoryFile file(bytes);
  pack::PackLocation location{&file, 0};
  auto records = records_of(location);
  if (!records) {
    std::fputs("not a readable pack\n", out);
    return 1;
  }
  int status = 0;
  for (const auto& r : *records) {
    const char* v = verdict(location, r);
    // Only the two verdicts that start with 'o' ("ok" and "ok (no repair record)") count as
    // passing.
    if (v[0] != 'o') status = 1;
    std::fprintf(out, "%s\t%s\n", v, display_name(r.name).c_str());
  }
  return status;
}

}  // namespace mireta::pack_tool
