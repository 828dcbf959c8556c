/*
 * Reads qse.qbn into (number, text) pairs: after an 8-byte skip come a count and 4 unread bytes,
 * then records of a 32-bit number and a terminated text.
 */
#include "vm/message_table.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/qbn_format.h"
#include "vm/load_messages.h"

namespace mireta::vm {

std::optional<MessageTable> parse_message_table(std::span<const std::uint8_t> file,
                                                Messages& messages) {
  ByteReader in(file);
  in.skip(8);
  std::uint32_t count = in.u32();
  in.skip(4);
  MessageTable table;
  // A larger count is cut to kMaxMessages, and bytes past that many records are neither read nor
  // checked.
  const std::size_t kept = std::min<std::size_t>(count, qbn::kMaxMessages);
  for (std::size_t i = 0; i < kept && in.ok(); ++i) {
    std::uint32_t number = in.u32();
    std::string_view text = in.cstring();
    if (in.ok()) table.emplace_back(number, std::string(text));
  }
  if (!in.ok()) {
    report_damaged(messages, kMessageFileName);
    return std::nullopt;
  }
  return table;
}

}  // namespace mireta::vm
