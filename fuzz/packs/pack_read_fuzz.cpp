// A pack from arbitrary bytes: header, index and every entry read (with
// checksum, repair and inflation).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "resource/pack_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pack = mireta::resource::pack;
  mireta::platform::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
  pack::PackLocation location{&file, 0};
  auto header = pack::read_pack_header(location);
  if (header.status != pack::HeaderStatus::kOk) return 0;
  auto records = pack::read_pack_index(location, header.header);
  if (!records) return 0;
  std::size_t read = 0;
  for (const auto& record : *records) {
    if (++read > 64) break;
    std::vector<std::uint8_t> out;
    pack::read_pack_entry(location, record.descriptor_offset(), out);
  }
  return 0;
}
