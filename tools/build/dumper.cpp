/*
 * Turns a compiled game's files into a project file and one source per script. GameDumper loads
 * every fixed table first and stops with an error at the first file that is missing or damaged. It
 * then splits the declaration lines between the project and the scripts and collects which
 * variables are real. Finally it prints the project text and each script in list order. The
 * per-script VariableScope points into the dumper's own real-variable tables, so load, then
 * place_declarations, must run before any script is printed.
 */
#include "build/dumper.h"

#include <cstring>

#include "base/byte_reader.h"
#include "build/command_table.h"
#include "build/dump_script.h"
#include "build/dump_support.h"
#include "platform/encoding.h"
#include "qbn_writer/qbn_writer.h"
#include "vm/command_definitions.h"
#include "vm/labels.h"
#include "vm/message_table.h"
#include "vm/program_header.h"
#include "vm/script_list.h"

namespace mireta::build {
namespace {

using Files = std::map<std::string, qbn_writer::Bytes>;

// Only the value field that matches the type is compared. Reals are compared by their bytes, so
// 0.0 and -0.0 differ while identical NaNs match.
bool same_declaration(const vm::VariableDeclaration& a, const qbn_writer::DeclarationEntry& b) {
  if (a.scope != b.scope || a.kind != b.kind || a.script_number != b.script_number ||
      a.variable != b.variable || a.value_type != b.value_type || a.dimensions != b.dimensions)
    return false;
  if (a.value_type == 1) return a.integer == b.integer;
  if (a.value_type == 2) return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
  if (a.value_type == 3) return a.text_expression == b.text_expression;
  return true;
}

// How many leading records are the standard system-variable table (0 when
// the file does not start with all of it).
std::size_t standard_prefix(const std::vector<vm::VariableDeclaration>& decls) {
  // All or nothing: a partial match returns 0, so those records are printed as ordinary
  // declaration lines. project_text records whether the prefix was found.
  const std::vector<qbn_writer::DeclarationEntry> standard =
      qbn_writer::system_variable_declarations();
  if (decls.size() < standard.size()) return 0;
  for (std::size_t i = 0; i < standard.size(); ++i)
    if (!same_declaration(decls[i], standard[i])) return 0;
  return standard.size();
}

// Keeps slot order, so a slot's position in the command table matches its index in qsc.qbn.
std::vector<qbn_writer::CommandSpec> to_specs(const vm::CommandDefinitions& defs) {
  std::vector<qbn_writer::CommandSpec> out;
  for (const vm::CommandDefinition& d : defs.slots) {
    qbn_writer::CommandSpec s{d.name, {}};
    for (const vm::ArgumentDefinition& a : d.arguments)
      s.arguments.push_back({a.name, a.type, a.check_code});
    out.push_back(std::move(s));
  }
  return out;
}

class GameDumper {
 public:
  GameDumper(const Files& files, std::uint32_t key) : files_(files), key_(key) {}

  // Any loading or script failure returns nullopt with the stored error. Scripts are named by
  // converting their list names from CP932.
  std::optional<GameSource> run(std::string& error) {
    if (!load()) {
      error = error_;
      return std::nullopt;
    }
    place_declarations();
    GameSource out;
    out.project = project_text();
    for (std::uint32_t n = 0; n < list_->count(); ++n) {
      std::optional<std::string> text = script_text(n);
      if (!text) {
        error = error_;
        return std::nullopt;
      }
      out.scripts.push_back({platform::cp932_to_utf8(list_->names[n]), *text});
    }
    return out;
  }

 private:
  // Files are keyed by engine path, so the "qsbin\\" prefix is added here. A missing file sets
  // error_.
  const qbn_writer::Bytes* file(const std::string& name) {
    auto it = files_.find("qsbin\\" + name);
    if (it == files_.end()) {
      error_ = name + ": missing";
      return nullptr;
    }
    return &it->second;
  }

  // Shared loader: parse_fn runs with messages captured, and on failure error_ takes the first
  // engine message.
  template <typename T, typename Parse>
  bool parse(const std::string& name, std::optional<T>& out, Parse parse_fn) {
    const qbn_writer::Bytes* bytes = file(name);
    if (bytes == nullptr) return false;
    QuietMessages quiet;
    out = parse_fn(*bytes, quiet.messages);
    if (!out) error_ = name + ": " + quiet.error();
    return out.has_value();
  }

  // The command definitions are kept only long enough to build commands_. The || chain stops at
  // the first file that fails, leaving that file's error in error_.
  bool load() {
    const qbn_writer::Bytes* cfg = file("qscfg.qbn");
    if (cfg == nullptr) return false;
    config_ = config_text(*cfg);
    if (!config_) {
      error_ = "qscfg.qbn: damaged file";
      return false;
    }
    std::optional<vm::CommandDefinitions> defs;
    if (!parse("qsc.qbn", defs, vm::parse_command_definitions) ||
        !parse("qst.qbn", header_, vm::parse_program_header) ||
        !parse("qst_list.qbn", list_, vm::parse_script_list) ||
        !parse("qse.qbn", messages_, vm::parse_message_table) ||
        !parse("qsv.qbn", declarations_, vm::parse_variable_declarations) ||
        !parse("qsl.qbn", labels_, vm::parse_labels))
      return false;
    commands_ = CommandTable(to_specs(*defs));
    return true;
  }

  // Declarations go to the project file and the script files in an order
  // that the builder puts back together (project first, then each script).
  void place_declarations() {
    // `current` only moves forward. A LOCAL record for script n sends it, and every later record,
    // to script n's lines until a LOCAL of a later script appears. Example: GLOBAL, LOCAL of
    // script 2, GLOBAL puts the first in the project and the other two in script 2. A LOCAL naming
    // a script outside the list does not move `current`. The standard prefix is left out of the
    // lines.
    standard_ = standard_prefix(*declarations_);
    locals_.resize(list_->count());
    script_lines_.resize(list_->count());
    std::size_t current = 0;  // 0 = project, n + 1 = script n
    for (std::size_t i = standard_; i < declarations_->size(); ++i) {
      const vm::VariableDeclaration& d = (*declarations_)[i];
      if (d.scope == 2 && d.script_number < list_->count())
        current = std::max<std::size_t>(current, d.script_number + 1u);
      std::string line = declaration_line(d);
      if (line.empty()) line = "// unreadable declaration of $" + std::to_string(d.variable);
      (current == 0 ? project_lines_ : script_lines_[current - 1]).push_back(line);
    }
    // Real variables are gathered from every record, including the standard prefix, because
    // default kinds depend on them. LOCAL reals go to their script's table. LOCAL records naming
    // an unknown script are skipped.
    for (const vm::VariableDeclaration& d : *declarations_) {
      if (d.value_type != 2) continue;
      if (d.scope == 2 && d.script_number < locals_.size()) {
        locals_[d.script_number].reals.insert(d.variable);
      } else if (d.scope != 2) {
        globals_.reals.insert(d.variable);
      }
    }
  }

  std::string project_text() const {
    std::string out = *config_;
    out += "highest_variable = " + std::to_string(header_->highest_variable) + "\n";
    out += "variable_count = " + std::to_string(header_->script_count_value) + "\n";
    out += "standard_system_variables = " + std::to_string(standard_ != 0) + "\n";
    for (std::size_t n = 0; n < list_->count(); ++n)
      out +=
          "script " + quote_text(list_->names[n]) + " " + std::to_string(list_->values[n]) + "\n";
    for (const auto& [number, text] : *messages_)
      out += "message " + std::to_string(number) + " " + quote_text(text) + "\n";
    for (const std::string& l : project_lines_) out += l + "\n";
    return out;
  }

  // Six characters are dropped from the engine file name, the length of the "qsbin\\" prefix that
  // file() adds back.
  std::optional<std::string> script_text(std::uint32_t n) {
    std::optional<vm::ScriptRecord> script;
    const std::string name = vm::script_file_name(n).substr(6);
    auto parse_fn = [&](const qbn_writer::Bytes& b, Messages& m) {
      return vm::parse_script_file(b, key_, name, m);
    };
    if (!parse(name, script, parse_fn)) return std::nullopt;
    ScriptDumpInput in;
    in.script = &*script;
    // Only labels belonging to script n are passed, still in label-table order.
    for (std::size_t i = 0; i < labels_->size(); ++i)
      if ((*labels_)[i].script_number == n) in.labels.push_back(&(*labels_)[i]);
    in.declarations = script_lines_[n];
    in.commands = &commands_;
    // The scope points at members of this dumper, so it is valid only while the dumper lives.
    in.scope = VariableScope{&globals_, &locals_[n]};
    return dump_script(in);
  }

  const Files& files_;
  std::uint32_t key_;
  std::string error_;
  std::optional<std::string> config_;
  std::optional<vm::ProgramHeader> header_;
  std::optional<vm::ScriptList> list_;
  std::optional<vm::MessageTable> messages_;
  std::optional<std::vector<vm::VariableDeclaration>> declarations_;
  std::optional<vm::LabelTable> labels_;
  CommandTable commands_;
  std::size_t standard_ = 0;
  NameTable globals_;
  std::vector<NameTable> locals_;
  std::vector<std::string> project_lines_;
  std::vector<std::vector<std::string>> script_lines_;
};

}  // namespace

std::optional<GameSource> dump_game(const Files& files, std::uint32_t script_key,
                                    std::string& error) {
  return GameDumper(files, script_key).run(error);
}

}  // namespace mireta::build
