#include "commands/save_command_support.h"

#include "base/sjis.h"
#include "commands/layer_command_support.h"
#include "persist/save_messages.h"
#include "platform/files.h"
#include "vm/interpreter.h"

namespace mireta::commands {

namespace {

constexpr std::size_t kMaxNameLength = 32;
constexpr std::string_view kExtension = ".sd";

// True when `text` holds a backslash (or a NUL, which would cut the path short)
// outside double-byte characters.
bool has_backslash(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += sjis::char_length(text, i))
    if (text[i] == '\\' || text[i] == '\0') return true;
  return false;
}

}  // namespace

std::optional<std::string> save_file_name(vm::Interpreter& in, std::size_t k) {
  namespace msg = persist::save_messages;
  std::string name = sjis::replace_single_byte(sjis::to_lower_ascii(in.slots().text(k)), '/', '\\');
  if (name.size() > kMaxNameLength) {
    in.messages().show_message_args_at(msg::kMsgNameTooLong, true, name);
    return std::nullopt;
  }
  if (has_backslash(name)) {
    in.messages().show_message_args_at(msg::kMsgNameHasFolder, true, name);
    return std::nullopt;
  }
  if (!name.ends_with(kExtension)) name += kExtension;
  return name;
}

std::string save_file_path(const SaveServices& services, const std::string& name) {
  return services.save_folder + platform::engine_to_native(name);
}

SaveServices* save_services(vm::Interpreter& in) {
  return in.save_services();
}

bool check_range(vm::Interpreter& in, std::uint8_t slot, std::size_t k, std::int64_t low,
                 std::int64_t high) {
  const std::int64_t value = in.slots().integer(k);
  if (value >= low && value <= high) return true;
  in.messages().show_message_args_at(persist::save_messages::kMsgArgumentRange, true,
                                     in.command_name(slot), keyword_name(in, slot, k), value, low,
                                     high);
  return false;
}

}  // namespace mireta::commands
