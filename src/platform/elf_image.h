// The length of an executable as it was built, from its own ELF headers:
// anything appended after it (a game's data block) is not part of the program.
#pragma once

#include <cstdint>
#include <optional>

namespace mireta::platform {

class RandomAccessFile;

// The largest of: the end of the section-header table, every program
// header's p_offset + p_filesz, and every non-NOBITS section's end. nullopt
// when the file is not a well-formed 64- or 32-bit little-endian ELF file.
std::optional<std::uint64_t> elf_built_length(const RandomAccessFile& file);

}  // namespace mireta::platform
