/*
 * Drives one build from a project text and script sources to the map of compiled files.
 * GameBuilder::run executes fixed stages over shared members: parse the project, pick scripts in
 * number order, gather declarations, number variables into a global table and one local table per
 * script, compile each script, then check labels. Errors from every stage accumulate in result_;
 * only script resolution ends the run early, and files are written only when no error was logged
 * before that point. build_game drops the game whenever errors exist, and build_game_folder first
 * reads the sources from disk.
 */
#include "build/game_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "build/command_table.h"
#include "build/declarations.h"
#include "build/lexer.h"
#include "build/project_file.h"
#include "build/script_compiler.h"
#include "platform/encoding.h"

namespace mireta::build {
namespace {

// Header value used when no declaration, compiled script or project setting names a higher
// variable.
constexpr std::uint32_t kDefaultHighestVariable = 1999;

class GameBuilder {
 public:
  GameBuilder(const GameSource& source, const BuildOptions& options)
      : source_(source), options_(options) {}

  BuildResult run() {
    project_ = parse_project(source_.project, source_.project_name, result_.errors);
    if (!resolve_scripts()) return std::move(result_);
    collect_declarations();
    // System variable declarations whose value_type is 2 enter globals_.reals before numbering and
    // compilation, so the scopes handed to compile_script see them as real.
    if (project_.standard_system_variables)
      for (const qbn_writer::DeclarationEntry& d : qbn_writer::system_variable_declarations())
        if (d.value_type == 2) globals_.reals.insert(d.variable);
    // Must run before compile_scripts, whose scopes point at globals_ and locals_.
    assign_numbers(declarations_, globals_, locals_, result_.errors);
    compile_scripts();
    check_labels();
    // highest_variable and declaration_file can still log errors inside write_files; build_game
    // then discards the written game.
    if (!result_.errors.empty()) return std::move(result_);
    result_.game = write_files();
    return std::move(result_);
  }

 private:
  void error(const std::string& file, std::uint32_t line, std::string message) {
    result_.errors.push_back({file, line, std::move(message)});
  }

  // The script sources in script-number order.
  bool resolve_scripts() {
    // With no script lines in the project every supplied source is used in its given order with
    // value 0; otherwise only the listed files, in listed order, each with its value.
    if (project_.scripts.empty()) {
      for (const SourceFile& s : source_.scripts) {
        scripts_.push_back(&s);
        values_.push_back(0);
      }
    }
    for (const ProjectScript& p : project_.scripts) {
      auto it = std::find_if(source_.scripts.begin(), source_.scripts.end(),
                             [&](const SourceFile& s) { return s.name == p.file; });
      if (it == source_.scripts.end()) {
        error(source_.project_name, p.line, "script file '" + p.file + "' not found");
        // A missing file is logged and skipped so every missing name is reported in one run.
        continue;
      }
      scripts_.push_back(&*it);
      values_.push_back(p.value);
    }
    if (scripts_.empty()) error(source_.project_name, 0, "the game has no script file");
    // Script numbers are passed on as std::uint16_t, hence the limit.
    if (scripts_.size() > 0xFFFF) error(source_.project_name, 0, "more than 65535 script files");
    // locals_, values_ and scripts_ are parallel, indexed by script number.
    locals_.resize(scripts_.size());
    return result_.errors.empty();
  }

  void collect_declarations() {
    // Project declarations come first, then each script's in file and line order. Lines that fail
    // to tokenize are skipped here; line numbers are 1-based.
    declarations_ = project_.declarations;
    for (std::size_t n = 0; n < scripts_.size(); ++n) {
      const std::vector<std::string_view> lines = split_lines(scripts_[n]->text);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        LexResult lex = tokenize(lines[i]);
        if (lex.error || !is_declaration_line(lex.tokens)) continue;
        std::string message;
        std::optional<SourceDeclaration> d =
            parse_declaration(lex.tokens, static_cast<std::uint16_t>(n), message);
        const auto line = static_cast<std::uint32_t>(i + 1);
        if (!d) {
          error(scripts_[n]->name, line, message);
          continue;
        }
        d->file = scripts_[n]->name;
        d->line = line;
        declarations_.push_back(std::move(*d));
      }
    }
  }

  void compile_scripts() {
    const CommandTable commands;
    for (std::size_t n = 0; n < scripts_.size(); ++n) {
      // Each script resolves names through the globals and its own locals only.
      const VariableScope scope{&globals_, &locals_[n]};
      // A script is pushed even when it has errors, so compiled_ stays indexed like scripts_.
      compiled_.push_back(compile_script(scripts_[n]->text, scripts_[n]->name,
                                         static_cast<std::uint16_t>(n), commands, scope,
                                         result_.errors));
    }
  }

  void check_labels() {
    // Maps each label to the file:line of its first definition; later duplicates are reported
    // against it, with the stored name converted from CP932 for the message.
    std::map<std::string, std::string> seen;
    bool start = false;
    for (std::size_t n = 0; n < compiled_.size(); ++n) {
      for (const SourceLabel& l : compiled_[n].labels) {
        start = start || l.entry.name == "SYSTEM_START";
        const std::string where = scripts_[n]->name + ":" + std::to_string(l.line);
        auto [it, fresh] = seen.emplace(l.entry.name, where);
        if (!fresh)
          error(scripts_[n]->name, l.line,
                "label '" + platform::cp932_to_utf8(l.entry.name) + "' already defined at " +
                    it->second);
      }
    }
    // The missing SYSTEM_START error is logged only when no other error is present.
    if (!start && result_.errors.empty())
      error(source_.project_name, 0, "no script defines the label SYSTEM_START");
  }

  std::uint32_t highest_variable() {
    // Example: with no project setting and declarations reaching $2500, the result is 2500; below
    // 1999 the default wins.
    std::uint32_t used = kDefaultHighestVariable;
    for (const SourceDeclaration& d : declarations_)
      used = std::max<std::uint32_t>(used, d.entry.variable);
    for (const CompiledScript& c : compiled_) used = std::max(used, c.max_variable);
    if (!project_.highest_variable) return used;
    // An out-of-range project value is reported but still returned; the logged error keeps
    // build_game from returning the game.
    if (*project_.highest_variable < 999 || *project_.highest_variable > 0xFFFF)
      error(source_.project_name, 0, "highest_variable must lie in 999..65535");
    return *project_.highest_variable;
  }

  qbn_writer::Bytes declaration_file() {
    qbn_writer::DeclarationFile file;
    // Standard system variables precede the project and script declarations in the written file.
    if (project_.standard_system_variables)
      file.records = qbn_writer::system_variable_declarations();
    for (const SourceDeclaration& d : declarations_) file.records.push_back(d.entry);
    if (file.records.size() > 0xFFFF)
      error(source_.project_name, 0, "more than 65535 declarations");
    return qbn_writer::write_declaration_file(file);
  }

  BuiltGame write_files() {
    BuiltGame game;
    qbn_writer::LabelFile labels;
    qbn_writer::ScriptListFile list;
    for (std::size_t n = 0; n < compiled_.size(); ++n) {
      // All scripts' labels go into one label file in script order.
      for (const SourceLabel& l : compiled_[n].labels) labels.labels.push_back(l.entry);
      game.source_files.push_back(scripts_[n]->name);
      std::optional<std::string> name = platform::utf8_to_cp932(scripts_[n]->name);
      // The list stores the CP932 name, falling back to the UTF-8 name when conversion fails.
      list.entries.push_back({static_cast<std::uint32_t>(n), name.value_or(scripts_[n]->name),
                              values_[n], std::nullopt});
      char file[32];
      // Script n becomes qst%05u, e.g. script 3 is qsbin\qst00003.qbn.
      std::snprintf(file, sizeof file, "qsbin\\qst%05u.qbn", static_cast<unsigned>(n));
      game.files[file] = qbn_writer::write_script_file(compiled_[n].file, options_.script_key);
    }
    qbn_writer::ProgramHeaderFile header;
    header.highest_variable = highest_variable();
    header.count_value = project_.variable_count;
    qbn_writer::CommandFile commands;
    commands.definitions = qbn_writer::standard_command_definitions();
    game.files["qsbin\\qsc.qbn"] = qbn_writer::write_command_file(commands);
    game.files["qsbin\\qst.qbn"] = qbn_writer::write_program_header(header);
    game.files["qsbin\\qst_list.qbn"] = qbn_writer::write_script_list(list);
    game.files["qsbin\\qsl.qbn"] = qbn_writer::write_label_file(labels);
    game.files["qsbin\\qsv.qbn"] = declaration_file();
    game.files["qsbin\\qscfg.qbn"] = qbn_writer::write_config_file(project_.config);
    game.files["qsbin\\qse.qbn"] =
        qbn_writer::write_message_file({project_.messages, std::nullopt});
    return game;
  }

  // Held by reference: the builder and the pointers in scripts_ must not outlive the caller's
  // GameSource and options.
  const GameSource& source_;
  const BuildOptions& options_;
  BuildResult result_;
  Project project_;
  std::vector<const SourceFile*> scripts_;
  std::vector<std::uint32_t> values_;
  std::vector<SourceDeclaration> declarations_;
  NameTable globals_;
  std::vector<NameTable> locals_;
  std::vector<CompiledScript> compiled_;
};

std::optional<std::string> read_text(const std::filesystem::path& path) {
  // Binary mode keeps the bytes unchanged; nullopt only when the file cannot be opened.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string BuildResult::error_text() const {
  std::string out;
  for (const BuildError& e : errors) out += e.to_string() + "\n";
  return out;
}

BuildResult build_game(const GameSource& source, const BuildOptions& options) {
  BuildResult r = GameBuilder(source, options).run();
  // Errors can be added after write_files has produced a game, so the game is cleared here
  // whenever any exist.
  if (!r.errors.empty()) r.game.reset();
  return r;
}

BuildResult build_script(const std::string& script, const std::string& project,
                         const BuildOptions& options) {
  return build_game(GameSource{project, {{"main.mrs", script}}}, options);
}

BuildResult build_game_folder(const std::filesystem::path& source_dir,
                              const BuildOptions& options) {
  // Collects every unreadable script before giving up, so all are reported together.
  BuildResult failed;
  GameSource source;
  std::optional<std::string> project = read_text(source_dir / kProjectFileName);
  if (!project) {
    failed.errors.push_back({(source_dir / kProjectFileName).string(), 0, "cannot read"});
    return failed;
  }
  source.project = *project;
  BuildErrors errors;
  // This parse only learns the script file names; its errors are discarded because build_game
  // parses the project again and reports them.
  for (const ProjectScript& s : parse_project(*project, kProjectFileName, errors).scripts) {
    std::optional<std::string> text = read_text(source_dir / s.file);
    if (!text) {
      failed.errors.push_back(
          {kProjectFileName, s.line, "cannot read script file '" + s.file + "'"});
      continue;
    }
    source.scripts.push_back({s.file, *text});
  }
  // A project listing no scripts reaches build_game with no sources, which reports that the game
  // has no script file.
  if (!failed.errors.empty()) return failed;
  return build_game(source, options);
}

}  // namespace mireta::build
