/*
 * Parses the command definitions file into CommandDefinitions with a ByteReader. The reads go in
 * order: 8 skipped bytes, a 32-bit definition count, 4 more skipped bytes, the definitions
 * themselves, the errno texts, and finally the key map. The loops also stop once in.ok() turns
 * false. The single check after the key map then reports the file as damaged and returns nothing.
 */
#include "vm/command_definitions.h"

#include "base/byte_reader.h"
#include "vm/load_messages.h"

namespace mireta::vm {
namespace {

CommandDefinition read_definition(ByteReader& in) {
  CommandDefinition def;
  def.name = std::string(in.cstring());
  std::uint8_t count = in.u8();
  // The argument count is one byte, so a command has at most 255 arguments.
  for (std::uint8_t k = 0; k < count && in.ok(); ++k) {
    ArgumentDefinition arg;
    arg.name = std::string(in.cstring());
    arg.type = in.u8();
    arg.check_code = in.u8();
    def.arguments.push_back(std::move(arg));
  }
  return def;
}

}  // namespace

std::optional<CommandDefinitions> parse_command_definitions(std::span<const std::uint8_t> file,
                                                            Messages& messages) {
  ByteReader in(file);
  in.skip(8);
  std::uint32_t count = in.u32();
  in.skip(4);
  CommandDefinitions defs;
  for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
    CommandDefinition def = read_definition(in);
    // Definitions past the last slot are still read, which moves the reader past them, but they
    // are not stored.
    if (i < qbn::kCommandSlots) defs.slots[i] = std::move(def);
  }
  for (std::size_t i = 0; i < qbn::kErrnoTextCount && in.ok(); ++i)
    defs.errno_texts.emplace_back(in.cstring());
  auto map = in.bytes(qbn::kKeyMapSize);
  if (!in.ok()) {
    report_damaged(messages, kCommandFileName);
    return std::nullopt;
  }
  // This copy runs only after in.ok() has been confirmed for the whole file.
  std::copy(map.begin(), map.end(), defs.key_map.begin());
  return defs;
}

}  // namespace mireta::vm
