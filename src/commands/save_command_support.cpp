/*
 * Checks and shapes what SAVE_DATA and LOAD_DATA are given before they touch files or variables.
 * save_file_name turns a script text into a bare save-file name, and save_file_path places that
 * name in the save folder. check_range and check_script_variable guard numeric keywords and report
 * through one shared out-of-range message. Each check shows its message before it returns false or
 * nullopt, so a caller only has to return an error step.
 */
#include "commands/save_command_support.h"

#include "base/message_numbers.h"
#include "base/sjis.h"
#include "commands/layer_command_support.h"
#include "persist/save_format.h"
#include "platform/files.h"
#include "vm/interpreter.h"

namespace mireta::commands {

namespace {

constexpr std::size_t kMaxNameLength = 32;

// True when `text` holds a backslash (or a NUL, which would cut the path short)
// outside double-byte characters.
bool has_backslash(std::string_view text) {
  // The loop steps by whole characters, so the second byte of a double-byte character is never
  // tested on its own.
  for (std::size_t i = 0; i < text.size(); i += sjis::char_length(text, i))
    if (text[i] == '\\' || text[i] == '\0') return true;
  return false;
}

bool report_out_of_range(vm::Interpreter& in, std::uint8_t slot, std::size_t k, std::int64_t value,
                         std::int64_t low, std::int64_t high) {
  in.messages().show_message_args_at(msg::kArgumentOutOfRange, true, in.command_name(slot),
                                     keyword_name(in, slot, k), value, low, high);
  // This always returns false, so a check can end with `|| report_out_of_range(...)` and yield its
  // result.
  return false;
}

}  // namespace

std::optional<std::string> save_file_name(vm::Interpreter& in, std::size_t k) {
  // Lower-casing and the slash swap happen before the checks, so "A/b" becomes "a\b" and is
  // refused as a folder.
  std::string name = sjis::replace_single_byte(sjis::to_lower_ascii(in.slots().text(k)), '/', '\\');
  // The length is checked before the extension is added, so a 32-byte name passes and then grows
  // by the extension.
  if (name.size() > kMaxNameLength) {
    in.messages().show_message_args_at(msg::kSaveNameTooLong, true, name);
    return std::nullopt;
  }
  if (has_backslash(name)) {
    in.messages().show_message_args_at(msg::kSaveNameHasFolder, true, name);
    return std::nullopt;
  }
  // A name that already ends in the extension is kept as it is, so "a.sd" does not become
  // "a.sd.sd".
  if (!name.ends_with(persist::kSaveFileExtension)) name += persist::kSaveFileExtension;
  return name;
}

std::string save_file_path(const SaveServices& services, const std::string& name) {
  // A save file copied from Windows may have kept its name in CP932 bytes.
  return platform::path_in_folder(services.save_folder, platform::engine_to_native(name));
}

SaveServices* save_services(vm::Interpreter& in) {
  return in.services().find<SaveServices>();
}

bool check_range(vm::Interpreter& in, std::uint8_t slot, std::size_t k, std::int64_t low,
                 std::int64_t high) {
  const std::int64_t value = in.slots().integer(k);
  return (value >= low && value <= high) || report_out_of_range(in, slot, k, value, low, high);
}

bool check_script_variable(vm::Interpreter& in, std::uint8_t slot, std::size_t k) {
  const std::uint32_t variable = in.slots().reference(k).variable;
  vm::VariableStore& vars = in.variables();
  // A variable below kFirstScriptVariable is refused even when it exists. The reported upper bound
  // is the table's last index, one less than its size.
  return (variable >= vm::kFirstScriptVariable && vars.exists(variable)) ||
         report_out_of_range(in, slot, k, std::int64_t{variable},
                             std::int64_t{vm::kFirstScriptVariable},
                             static_cast<std::int64_t>(vars.table().size()) - 1);
}

}  // namespace mireta::commands
