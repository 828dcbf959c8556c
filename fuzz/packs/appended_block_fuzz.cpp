// Random executables: the appended-block classifier, the preview loader and
// the preview decoder over the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"
#include "resource/appended_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the built length among small values and the size.
  std::uint32_t built = data[0] == 0xFF ? static_cast<std::uint32_t>(size - 1) : data[0];
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  mireta::platform::MemoryFile file(bytes);
  mireta::AppendedBlock block = mireta::read_appended_block(built, file);
  if (block.status == mireta::AppendedBlockStatus::kPackaged &&
      block.archive_position >= file.size()) {
    __builtin_trap();
  }
  std::optional<mireta::PreviewPicture> preview = mireta::load_preview(built, file);
  if (preview && preview->bgr.size() != std::size_t{preview->width} * preview->height * 3) {
    __builtin_trap();
  }
  std::optional<mireta::PreviewPicture> direct = mireta::decode_preview_bitmap(bytes);
  if (direct && direct->bgr.size() != std::size_t{direct->width} * direct->height * 3) {
    __builtin_trap();
  }
  return 0;
}
