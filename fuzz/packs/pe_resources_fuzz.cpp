// The QS_RES resource of an arbitrary "executable".
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "resource/pe_resources.h"

// The input becomes an in-memory file and the result is discarded, so only a crash or bad access
// fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mireta::platform::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
  mireta::resource::read_qs_res_value(file);
  return 0;
}
