// Listing, extracting and verifying a pack held in memory. Each returns the
// tool's exit status: 0 when everything was fine, 1 otherwise.
#pragma once

#include <cstdio>
#include <filesystem>

#include "pack/pack_writer.h"

namespace mireta::pack_tool {

int list_pack(const Bytes& pack, std::FILE* out);
// Writes every entry below `folder`; names that would leave it are refused.
int extract_pack(const Bytes& pack, const std::filesystem::path& folder, std::FILE* errors);
// Checks every entry's checksum and inflation and every repair record.
int verify_pack(const Bytes& pack, std::FILE* out);

}  // namespace mireta::pack_tool
