// A single-file game from arbitrary bytes: the built length from the QS_RES
// resource, the appended block at it, and the pack it points to.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "resource/appended_block.h"
#include "resource/pack_file.h"
#include "resource/pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pack = mireta::resource::pack;
  mireta::platform::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
  auto built = mireta::resource::read_qs_res_value(file);
  if (!built) return 0;
  auto block = mireta::read_appended_block(*built, file);
  if (block.status != mireta::AppendedBlockStatus::kPackaged) return 0;
  pack::PackLocation location{&file, block.archive_position};
  auto header = pack::read_pack_header(location);
  if (header.status != pack::HeaderStatus::kOk) return 0;
  auto records = pack::read_pack_index(location, header.header);
  if (!records || records->empty()) return 0;
  std::vector<std::uint8_t> out;
  pack::read_pack_entry(location, records->front().descriptor_offset(), out);
  return 0;
}
