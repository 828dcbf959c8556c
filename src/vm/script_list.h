// qst_list.qbn: the script files of the game with one value each.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"

namespace mireta::vm {

struct ScriptList {
  std::vector<std::string> names;     // by script number: source file name (CP932)
  std::vector<std::uint32_t> values;  // by record position: the script value
  std::size_t count() const { return names.size(); }
};

std::optional<ScriptList> parse_script_list(std::span<const std::uint8_t> file, Messages& messages);

}  // namespace mireta::vm
