// Which input entry an input system variable names: held-frame counters
// (144, 147-280), press counts (281-414) and entry numbers (415-547).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/qbn_format.h"

namespace mireta::vm {

using KeyMap = std::array<std::uint8_t, qbn::kKeyMapSize>;

struct InputVariable {
  enum class Part { kHeldFrames, kPressCount, kEntryNumber };
  Part part = Part::kHeldFrames;
  std::int64_t entry = 0;  // may lie outside the table: reads 0, writes nothing
};

// nullopt for numbers that name no entry (133-143, 145, 146, 144 with e 0,
// and anything outside 144-547).
std::optional<InputVariable> input_variable(std::uint32_t v, std::uint64_t e, const KeyMap& map);

}  // namespace mireta::vm
