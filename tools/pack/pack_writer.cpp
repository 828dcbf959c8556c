/*
 * Builds pack archives: a header, then an index of entry records, then each entry's stored bytes
 * followed by its repair record. It also collects the files of a folder, compares them with an
 * existing pack for update packs, and cuts an executable at its built length before appending a
 * pack. The stub executable is a hand-laid PE32 image whose resource section holds one QS_RES
 * value. All of this works on byte vectors; only read_whole_file and write_whole_file touch the
 * disk.
 */
#include "pack/pack_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>

#include "base/byte_reader.h"
#include "platform/elf_image.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "resource/appended_block.h"
#include "resource/pack_file.h"
#include "resource/pack_format.h"
#include "resource/pe_resources.h"
#include "resource/repair.h"
#include "resource/resource_handle.h"

namespace mireta::pack_tool {
namespace pack = resource::pack;
namespace {

Bytes deflate_zlib(const Bytes& in, int level) {
  // compressBound gives the worst-case output size. compress2 then lowers `capacity` to the length
  // it actually wrote, and the vector is shrunk to match.
  uLongf capacity = compressBound(static_cast<uLong>(in.size()));
  Bytes out(capacity);
  if (compress2(out.data(), &capacity, in.data(), static_cast<uLong>(in.size()), level) != Z_OK) {
    return {};
  }
  out.resize(capacity);
  return out;
}

struct Stored {
  Bytes bytes;
  std::uint8_t compression = 0;
};

// An entry is stored deflated (compression 1) only when deflating succeeds and makes it strictly
// smaller. Otherwise it is stored as is with compression 0.
Stored stored_form(const PackFile& file, int level) {
  if (file.compress) {
    Bytes packed = deflate_zlib(file.bytes, level);
    if (!packed.empty() && packed.size() < file.bytes.size()) return {std::move(packed), 1};
  }
  return {file.bytes, 0};
}

template <typename Buffer>
void put_at(Buffer& out, std::size_t at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Works in two passes: every data offset depends on the total index length, and that length
// depends on every name's length, so all records are measured before any offset is assigned.
Bytes write_pack(const std::vector<PackFile>& files, const PackOptions& options) {
  std::vector<pack::EntryRecord> records;
  std::vector<Stored> stored;
  std::size_t index_length = 0;
  for (const PackFile& file : files) {
    pack::EntryRecord record;
    record.name = pack::lookup_name(file.name);
    record.hash = pack::murmur_hash2(record.name);
    record.kind = file.kind;
    stored.push_back(stored_form(file, options.level));
    record.compression = stored.back().compression;
    record.size = static_cast<std::uint32_t>(file.bytes.size());
    record.stored_size = static_cast<std::uint32_t>(stored.back().bytes.size());
    // The checksum covers the stored bytes, which are compressed when compression is 1; size keeps
    // the original length.
    record.checksum = pack::murmur_hash2(stored.back().bytes);
    index_length += pack::kEntryFixedSize + record.name.size();
    records.push_back(std::move(record));
  }
  Bytes data;
  // Data begins right after the header and the index. For example, two entries with names of 5 and
  // 7 bytes give kHeaderSize + 2 * kEntryFixedSize + 12.
  std::uint64_t data_start = pack::kHeaderSize + index_length;
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].data_offset = data_start + data.size();
    data.insert(data.end(), stored[i].bytes.begin(), stored[i].bytes.end());
    // Each entry's data is followed by its repair record, or by 8 zero bytes that verify reports
    // as "ok (no repair record)".
    Bytes record = options.repair_records ? pack::make_repair_record(stored[i].bytes) : Bytes(8, 0);
    data.insert(data.end(), record.begin(), record.end());
  }
  pack::PackHeader header{options.version, static_cast<std::uint32_t>(records.size()),
                          static_cast<std::uint32_t>(index_length)};
  auto head = pack::encode_header(header);
  Bytes out(head.begin(), head.end());
  for (const auto& record : records) pack::encode_entry(record, out);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<PackFile> files_from_folder(const std::filesystem::path& folder, bool compress) {
  std::vector<PackFile> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    // generic_string uses '/' separators on every platform before the name is converted to CP932
    // and the lookup form.
    std::string relative = item.path().lexically_relative(folder).generic_string();
    PackFile file;
    file.name = pack::lookup_name(platform::utf8_to_cp932_lossy(relative));
    file.kind = static_cast<std::uint8_t>(resource::file_kind_from_name(file.name));
    file.compress = compress;
    // Files that cannot be read are skipped without a message.
    if (!read_whole_file(item.path(), file.bytes)) continue;
    files.push_back(std::move(file));
  }
  // Sorting by name gives the same pack for the same folder whatever order the directory listing
  // returns.
  std::sort(files.begin(), files.end(),
            [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
  return files;
}

// If `base` is not a readable pack, the map stays empty and every file counts as changed. Entries
// of the base that do not read as kOk are treated as absent.
std::vector<PackFile> changed_files(const std::vector<PackFile>& files, const Bytes& base) {
  platform::MemoryFile file(base);
  pack::PackLocation location{&file, 0};
  std::map<std::string, Bytes> old;
  auto header = pack::read_pack_header(location);
  auto records = header.status == pack::HeaderStatus::kOk
                     ? pack::read_pack_index(location, header.header)
                     : std::nullopt;
  for (const auto& record : records.value_or(std::vector<pack::EntryRecord>{})) {
    Bytes bytes;
    if (pack::read_pack_entry(location, record.descriptor_offset(), bytes) ==
        pack::EntryStatus::kOk) {
      old[pack::lookup_name(record.name)] = std::move(bytes);
    }
  }
  std::vector<PackFile> out;
  for (const PackFile& f : files) {
    auto it = old.find(pack::lookup_name(f.name));
    // Compares the uncompressed bytes, so changing only the compression setting does not make a
    // file count as changed.
    if (it == old.end() || it->second != f.bytes) out.push_back(f);
  }
  return out;
}

std::optional<Bytes> append_pack(const Bytes& executable, std::span<const std::uint8_t> pack) {
  platform::MemoryFile file(executable);
  std::optional<std::uint64_t> built;
  if (resource::looks_like_pe(file)) {
    built = resource::read_qs_res_value(file);
  } else {
    built = platform::elf_built_length(file);
  }
  // Cutting at the built length drops anything behind it, so a pack appended earlier is replaced
  // rather than stacked.
  if (!built || *built == 0 || *built > executable.size()) return std::nullopt;
  std::span<const std::uint8_t> image(executable.data(), static_cast<std::size_t>(*built));
  return append_block(image, {}, pack);
}

// GCC 12 at -O3 sees the copy below reading past the 1024-byte header, which
// it does not: the vector is built from exactly that array, then padded.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
Bytes make_stub_executable(std::optional<std::uint32_t> qs_res, std::size_t padding) {
  // The PE header sits at 0x40, its 24-byte file header is followed by the 224-byte PE32 optional
  // header, and the section table comes next. The .rsrc data lies at file offset 0x200 and is
  // mapped at RVA 0x1000.
  constexpr std::size_t kPe = 0x40, kOptional = kPe + 24, kSections = kOptional + 224;
  constexpr std::size_t kRaw = 0x200, kRva = 0x1000;
  std::array<std::uint8_t, 0x400> out{};
  // The default QS_RES value is this size, 0x400 + padding: 1024 when padding is 0.
  const std::size_t size = out.size() + padding;
  put_at(out, 0, 'M' | 'Z' << 8, 2);
  put_at(out, 0x3C, kPe, 4);
  put_at(out, kPe, 'P' | 'E' << 8, 4);
  put_at(out, kPe + 4, 0x14c, 2);    // i386
  put_at(out, kPe + 6, 1, 2);        // one section
  put_at(out, kPe + 20, 224, 2);     // optional header size
  put_at(out, kPe + 22, 0x0102, 2);  // executable, 32-bit
  put_at(out, kOptional, 0x10b, 2);  // PE32
  put_at(out, kOptional + 32, 0x1000, 4);
  put_at(out, kOptional + 36, 0x200, 4);
  put_at(out, kOptional + 56, 0x2000, 4);  // image size
  put_at(out, kOptional + 60, 0x200, 4);   // header size
  put_at(out, kOptional + 92, 16, 4);      // data directories
  // Data directories start at optional-header offset 96 with 8 bytes each, so +16 is entry 2, the
  // resource directory. Its size 0x6A ends exactly after the type name at 0x5C + 2 + 6 * 2.
  put_at(out, kOptional + 96 + 16, kRva, 4);
  put_at(out, kOptional + 96 + 20, 0x6A, 4);
  const char section_name[] = ".rsrc";
  std::copy(section_name, section_name + 5, out.begin() + kSections);
  put_at(out, kSections + 8, 0x6A, 4);
  put_at(out, kSections + 12, kRva, 4);
  put_at(out, kSections + 16, 0x200, 4);
  put_at(out, kSections + 20, kRaw, 4);
  // Initialized data, readable.
  put_at(out, kSections + 36, 0x40000040, 4);
  // Root -> type "QS_RES" -> id 201 -> language 0x411 -> 4 bytes.
  put_at(out, kRaw + 14, 1, 2);
  // Each directory level has a 16-byte header with a count of 1 at offset 14, followed by one
  // 8-byte entry. A high bit set on the first word marks a name offset (0x5C); on the second word
  // it marks a subdirectory offset (0x18 or 0x30).
  put_at(out, kRaw + 16, 0x8000005C, 4);
  put_at(out, kRaw + 20, 0x80000018, 4);
  put_at(out, kRaw + 0x18 + 14, 1, 2);
  put_at(out, kRaw + 0x18 + 16, 201, 4);
  put_at(out, kRaw + 0x18 + 20, 0x80000030, 4);
  put_at(out, kRaw + 0x30 + 14, 1, 2);
  put_at(out, kRaw + 0x30 + 16, 0x411, 4);
  put_at(out, kRaw + 0x30 + 20, 0x48, 4);
  // The data entry at 0x48 points to the 4-byte value at raw offset 0x58 by its RVA, 0x1058.
  put_at(out, kRaw + 0x48, kRva + 0x58, 4);
  put_at(out, kRaw + 0x48 + 4, 4, 4);
  put_at(out, kRaw + 0x58, qs_res.value_or(static_cast<std::uint32_t>(size)), 4);
  const char type_name[] = "QS_RES";
  // The type name is a length (6) followed by six UTF-16LE characters.
  put_at(out, kRaw + 0x5C, 6, 2);
  for (std::size_t i = 0; i < 6; ++i) put_at(out, kRaw + 0x5E + 2 * i, type_name[i], 2);
  Bytes image(out.begin(), out.end());
  // The padding bytes are zeros behind the 1024-byte image.
  image.resize(size, 0);
  return image;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

// Leaves `out` unchanged when the read fails.
bool read_whole_file(const std::filesystem::path& path, Bytes& out) {
  platform::ReadResult result = platform::read_file(path.string());
  if (result.status != platform::ReadStatus::kOk) return false;
  out = std::move(result.bytes);
  return true;
}

bool write_whole_file(const std::filesystem::path& path, const Bytes& bytes) {
  return platform::write_file_atomic(path.string(), bytes);
}

}  // namespace mireta::pack_tool
