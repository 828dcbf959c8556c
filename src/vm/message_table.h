// qse.qbn: the game's own numbered message texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"

namespace mireta::vm {

using MessageTable = std::vector<std::pair<std::uint32_t, std::string>>;

// (number, text) pairs in file order, ready for Messages::set_table. Only the
// first 256 entries are read; further entries are ignored.
std::optional<MessageTable> parse_message_table(std::span<const std::uint8_t> file,
                                                Messages& messages);

}  // namespace mireta::vm
