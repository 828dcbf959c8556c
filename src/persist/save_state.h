// The save data of one run: the data blocks built by the save command, the
// 500 memory slots, and the scratch buffer bodies are serialised into.
#pragma once

#include <cstdint>
#include <vector>

#include "persist/save_format.h"
#include "persist/save_items.h"

namespace mireta::persist {

struct SaveState {
  SaveBlocks blocks;
  MemorySlots slots;
  // Reused by every item, so saving many variables allocates only when an
  // item is larger than any before.
  std::vector<std::uint8_t> scratch;

  std::vector<std::uint8_t>& block(std::int32_t number) {
    return blocks[static_cast<std::size_t>(number - 1)];
  }
  void clear_blocks() {
    for (std::vector<std::uint8_t>& b : blocks) b.clear();
  }
};

}  // namespace mireta::persist
