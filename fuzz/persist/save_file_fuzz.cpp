// Save images of any content: every block is looked up, unpacked and decoded
// the way a load does, the image is merged with new blocks the way a save
// does, and its block 1,024 is read as a snapshot. Nothing may read out of
// bounds; whatever is accepted must be self-consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "persist/save_format.h"
#include "persist/save_items.h"

namespace {

using namespace mireta::persist;

void decode_variable(std::span<const std::uint8_t> body) {
  const auto v = parse_variable_body(body);
  if (!v) return;
  std::size_t count = 1;
  for (std::uint32_t d = 0; d < v->dimension_count; ++d) {
    count *= v->dimensions[d];
    if (count > 4000000) return;
  }
  std::vector<std::int64_t> integers;
  std::vector<double> reals;
  std::vector<std::string> texts;
  if (read_integers(v->data, count, integers) && integers.size() != count) std::abort();
  if (read_reals(v->data, count, reals) && reals.size() != count) std::abort();
  if (read_texts(v->data, count, texts) == TextFault::kNone && texts.size() != count) std::abort();
}

void decode_block(std::span<const std::uint8_t> block, SaveCodecs& codecs) {
  std::vector<std::uint8_t> body;
  const auto header = read_item_header(block);
  if (!header) std::abort();  // find_record gives at least a header
  if (is_kind(*header, ItemKind::kGroup)) {
    const auto items = split_group(block);
    if (!items) return;
    for (const GroupItem& item : *items)
      if (read_item_body(item.item, codecs, body) == ItemFault::kNone) decode_variable(body);
    return;
  }
  if (read_item_body(block, codecs, body) != ItemFault::kNone) return;
  if (is_kind(*header, ItemKind::kLayer)) {
    const LayerBody layer = parse_layer_body(body);
    if (layer.fault == LayerFault::kNone &&
        layer.pixels.size() != 4ull * static_cast<std::uint64_t>(layer.width) *
                                   static_cast<std::uint64_t>(layer.height))
      std::abort();
  } else {
    decode_variable(body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  StandardSaveCodecs codecs;
  for (std::int32_t n = kFirstBlock; n <= kLastBlock; ++n) {
    const RecordLookup r = find_record(image, n);
    if (r.fault != SaveFault::kNone) continue;
    decode_block(r.block, codecs);
    if (n == kSnapshotBlock) {
      MemorySlots slots;
      restore_snapshot(r.block, codecs, slots);
    }
  }
  SaveBlocks blocks;
  blocks[2] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const MergedImage merged = merge_save_image(image, blocks);
  if (merged.fault == SaveFault::kNone && find_record(merged.image, 3).fault != SaveFault::kNone)
    std::abort();
  return 0;
}
