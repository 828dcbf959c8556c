// Any bytes as an executable: the built length is never past the end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/elf_image.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::platform::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
  auto length = mireta::platform::elf_built_length(file);
  if (length && *length > size) std::abort();
  return 0;
}
