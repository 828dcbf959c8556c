/*
 * Reads the three header words of qst.qbn and rejects the program when the header is short, built
 * for another engine version, or needs a variable table beyond kMaxVariableTableSize records.
 */
#include "vm/program_header.h"

#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "base/qbn_format.h"
#include "vm/load_messages.h"

namespace mireta::vm {

std::optional<ProgramHeader> parse_program_header(std::span<const std::uint8_t> file,
                                                  Messages& messages) {
  ByteReader in(file);
  in.skip(4);
  std::uint32_t version = in.u32();
  ProgramHeader header;
  header.highest_variable = in.u32();
  header.script_count_value = in.u32();
  if (!in.ok()) {
    report_damaged(messages, kProgramHeaderFileName);
    return std::nullopt;
  }
  if (version != qbn::kEngineVersion) {
    messages.show_message(msg::kWrongEngineVersion, true);
    return std::nullopt;
  }
  // The table needs highest_variable + 1 records, so 65535 is the largest value accepted.
  if (header.highest_variable >= kMaxVariableTableSize) {
    messages.show_message(msg::kOutOfMemory, true);
    return std::nullopt;
  }
  return header;
}

}  // namespace mireta::vm
