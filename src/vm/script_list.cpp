/*
 * Reads qst_list.qbn into script names placed by their stored number and one value per record in
 * file order. Each record is a number, a length-prefixed name, 16 skipped bytes and a value; every
 * read is checked before the number is used.
 */
#include "vm/script_list.h"

#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "base/qbn_format.h"
#include "vm/load_messages.h"

namespace mireta::vm {

std::optional<ScriptList> parse_script_list(std::span<const std::uint8_t> file,
                                            Messages& messages) {
  ByteReader in(file);
  in.skip(8);
  std::uint32_t count = in.u32();
  // Each record takes at least its fixed part: a larger count cannot fit.
  if (!in.ok() || count > in.remaining() / qbn::kScriptListRecordFixed) {
    report_damaged(messages, kScriptListFileName);
    return std::nullopt;
  }
  ScriptList list;
  // Names are sized up front so each number places its name directly; a repeated number overwrites
  // the earlier name and unused numbers stay empty, while values keep file order.
  list.names.resize(count);
  list.values.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t number = in.u32();
    std::uint32_t length = in.u32();
    std::string_view name = in.text(length);
    in.skip(16);
    std::uint32_t value = in.u32();
    if (!in.ok()) {
      report_damaged(messages, kScriptListFileName);
      return std::nullopt;
    }
    // Numbers must lie below count: a count of 3 allows 0 to 2.
    if (number >= count) {
      messages.show_message(msg::kScriptNumberOutOfRange, true);
      return std::nullopt;
    }
    list.names[number] = std::string(name);
    list.values.push_back(value);
  }
  return list;
}

}  // namespace mireta::vm
