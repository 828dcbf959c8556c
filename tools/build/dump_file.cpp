// Dumping one compiled file on its own, chosen by its name.
#include <cctype>
#include <functional>

#include "base/ascii.h"
#include "build/command_table.h"
#include "build/dump_script.h"
#include "build/dump_support.h"
#include "build/dumper.h"
#include "platform/encoding.h"
#include "vm/command_definitions.h"
#include "vm/labels.h"
#include "vm/message_table.h"
#include "vm/program_header.h"
#include "vm/script_list.h"

namespace mireta::build {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Printer = std::function<std::optional<std::string>(Bytes, Messages&)>;

// Prints the command definitions as one comment line per slot: the slot index, the name (or "-"
// when empty), then each argument as name(type,check_code). Types 0 to 2 are spelled int, text and
// raw, and any other type is shown as its number. For example, slot 5 with one type-0 argument
// "time", check code 0, prints "// slot 5 NAME time(int,0)".
std::optional<std::string> commands_text(Bytes b, Messages& m) {
  std::optional<vm::CommandDefinitions> defs = vm::parse_command_definitions(b, m);
  if (!defs) return std::nullopt;
  static const char* const kTypes[] = {"int", "text", "raw"};
  std::string out;
  for (std::size_t slot = 0; slot < defs->slots.size(); ++slot) {
    const vm::CommandDefinition& d = defs->slots[slot];
    out += "// slot " + std::to_string(slot) + " " + (d.name.empty() ? "-" : d.name);
    for (const vm::ArgumentDefinition& a : d.arguments)
      out += " " + a.name + "(" + (a.type < 3 ? kTypes[a.type] : std::to_string(a.type)) + "," +
             std::to_string(a.check_code) + ")";
    out += "\n";
  }
  return out;
}

// Prints the header fields with the same key names that GameDumper::project_text writes into the
// project file.
std::optional<std::string> header_text(Bytes b, Messages& m) {
  std::optional<vm::ProgramHeader> h = vm::parse_program_header(b, m);
  if (!h) return std::nullopt;
  return "highest_variable = " + std::to_string(h->highest_variable) +
         "\nvariable_count = " + std::to_string(h->script_count_value) + "\n";
}

// Writes one "script" line per list entry, with the name quoted from CP932 and its value, in list
// order.
std::optional<std::string> list_text(Bytes b, Messages& m) {
  std::optional<vm::ScriptList> l = vm::parse_script_list(b, m);
  if (!l) return std::nullopt;
  std::string out;
  for (std::size_t n = 0; n < l->count(); ++n)
    out += "script " + quote_text(l->names[n]) + " " + std::to_string(l->values[n]) + "\n";
  return out;
}

std::optional<std::string> messages_text(Bytes b, Messages& m) {
  std::optional<vm::MessageTable> t = vm::parse_message_table(b, m);
  if (!t) return std::nullopt;
  std::string out;
  for (const auto& [number, text] : *t)
    out += "message " + std::to_string(number) + " " + quote_text(text) + "\n";
  return out;
}

// The declaration line itself does not name the script, so each LOCAL record (scope 2) gets its
// script number appended as a comment. A record that declaration_line cannot write still takes one
// line, so the output keeps one line per record.
std::optional<std::string> declarations_text(Bytes b, Messages& m) {
  auto decls = vm::parse_variable_declarations(b, m);
  if (!decls) return std::nullopt;
  std::string out;
  for (const vm::VariableDeclaration& d : *decls) {
    std::string line = declaration_line(d);
    if (d.scope == 2) line += " // script " + std::to_string(d.script_number);
    out += (line.empty() ? "// unreadable declaration" : line) + "\n";
  }
  return out;
}

// Each label is printed with its position fields as a comment: script, command index and IF and
// LOOP nesting depths.
std::optional<std::string> labels_text(Bytes b, Messages& m) {
  std::optional<vm::LabelTable> t = vm::parse_labels(b, m);
  if (!t) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < t->size(); ++i) {
    const vm::Label& l = (*t)[i];
    out += "*" + platform::cp932_to_utf8(l.name) + "  // script " +
           std::to_string(l.script_number) + ", command " + std::to_string(l.command_index) +
           ", IF depth " + std::to_string(l.conditional_depth) + ", LOOP depth " +
           std::to_string(l.loop_depth) + "\n";
  }
  return out;
}

// Accepts exactly "qst" plus five digits plus ".qbn", 12 characters in all. "qst00003.qbn" passes;
// "qst_list.qbn" has the right length but fails the digit test. dump_file lowercases the name
// before calling this.
bool is_script_name(std::string_view name) {
  if (name.size() != 12 || name.substr(0, 3) != "qst" || name.substr(8) != ".qbn") return false;
  for (char c : name.substr(3, 5))
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// The name is lowercased, so the match ignores case. A printer is chosen from the fixed table,
// then qscfg.qbn, then the script-file pattern. With no printer the result is an error. Loader
// messages are captured rather than shown, and on failure `error` gets the file name plus the
// first message, or "damaged file".
std::optional<std::string> dump_file(std::string_view file_name, Bytes bytes,
                                     std::uint32_t script_key, std::string& error) {
  const std::string name = ascii::to_lower(file_name);
  const std::map<std::string, Printer> printers = {
      {"qsc.qbn", commands_text}, {"qst.qbn", header_text},       {"qst_list.qbn", list_text},
      {"qse.qbn", messages_text}, {"qsv.qbn", declarations_text}, {"qsl.qbn", labels_text},
  };
  Printer printer;
  if (auto it = printers.find(name); it != printers.end()) printer = it->second;
  if (name == "qscfg.qbn") printer = [](Bytes b, Messages&) { return config_text(b); };
  if (is_script_name(name)) {
    // The lambda captures `name` and `script_key` by reference, which holds because it runs only
    // inside this call. The script is dumped alone, so labels, declarations and scope keep
    // ScriptDumpInput's defaults.
    printer = [&](Bytes b, Messages& m) -> std::optional<std::string> {
      std::optional<vm::ScriptRecord> s = vm::parse_script_file(b, script_key, name, m);
      if (!s) return std::nullopt;
      const CommandTable commands;
      ScriptDumpInput in;
      in.script = &*s;
      in.commands = &commands;
      return dump_script(in);
    };
  }
  if (!printer) {
    error = name + ": not a compiled file name";
    return std::nullopt;
  }
  // QuietMessages must outlive the printer call, because its `messages` refers to the sink and
  // quit flag it owns.
  QuietMessages quiet;
  std::optional<std::string> text = printer(bytes, quiet.messages);
  if (!text) error = name + ": " + quiet.error();
  return text;
}

}  // namespace mireta::build
