// Resources of a Windows executable (PE/COFF): the resource directory is
// walked type -> name -> language, everything read through bounds checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mireta::platform {
class RandomAccessFile;
}

namespace mireta::resource {

// The bytes of the resource of type `type_name` (a named type, ASCII, case
// ignored) and numeric id `id`, first language; nullopt when the file is not
// a PE file, has no such resource, or any structure runs outside the file.
std::optional<std::vector<std::uint8_t>> read_pe_resource(const platform::RandomAccessFile& file,
                                                          std::string_view type_name,
                                                          std::uint32_t id);

// A game executable's QS_RES value (type "QS_RES", id 201): its length as
// built, where the appended block starts. nullopt when missing or shorter
// than four bytes.
std::optional<std::uint32_t> read_qs_res_value(const platform::RandomAccessFile& file);

// True when the file starts like a DOS/PE executable ("MZ").
bool looks_like_pe(const platform::RandomAccessFile& file);

}  // namespace mireta::resource
