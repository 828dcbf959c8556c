// Building pack archives, appending them to executables, and a minimal
// Windows executable with a QS_RES resource (for single-file tests).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mireta::pack_tool {

using Bytes = std::vector<std::uint8_t>;

struct PackFile {
  std::string name;  // engine form (CP932, '\' separators); lower-cased when written
  Bytes bytes;
  std::uint8_t kind = 0;
  bool compress = false;
};

struct PackOptions {
  std::uint32_t version = 481;
  int level = 6;               // zlib level for compressed entries
  bool repair_records = true;  // false: every entry gets P = 0
};

// The whole pack. Entries keep the order given.
Bytes write_pack(const std::vector<PackFile>& files, const PackOptions& options = {});

// Every file below `folder`, named relative to it; kinds from the name's
// ending; `compress` for every entry (entries that do not shrink are stored).
std::vector<PackFile> files_from_folder(const std::filesystem::path& folder, bool compress);

// The files of `files` that `base` (a pack) lacks or holds with other bytes.
std::vector<PackFile> changed_files(const std::vector<PackFile>& files, const Bytes& base);

// `executable` cut at its built length (ELF headers, or the QS_RES value of
// a Windows executable), with the "QSER" block and `pack` appended.
std::optional<Bytes> append_pack(const Bytes& executable, std::span<const std::uint8_t> pack);

// A minimal PE32 executable whose resource section holds QS_RES (id 201)
// = `qs_res` (default: the executable's own size), `padding` bytes behind it.
Bytes make_stub_executable(std::optional<std::uint32_t> qs_res = std::nullopt,
                           std::size_t padding = 0);

bool read_whole_file(const std::filesystem::path& path, Bytes& out);
bool write_whole_file(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace mireta::pack_tool
