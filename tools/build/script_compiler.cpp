/*
 * Compiles one script's text into a ScriptFile, its labels and the highest variable number it
 * uses. ScriptCompiler walks the lines in order and keeps two counters. The physical line is used
 * in error messages, while the logical line is stored in each command and can be moved by LINE n.
 * Each command goes through parse_statement and then to BlockResolver, which appends to
 * out_.file.commands. A label therefore records the command count at the point where it appears.
 * After the last line, blocks_.finish reports unresolved blocks, and each label must point at an
 * existing command.
 */
#include "build/script_compiler.h"

#include <algorithm>
#include <optional>

#include "build/block_resolver.h"
#include "build/declarations.h"
#include "build/lexer.h"
#include "build/project_file.h"
#include "build/statement_parser.h"
#include "platform/encoding.h"

namespace mireta::build {
namespace {

// Also drops a trailing '\r', so lines from CRLF files compare cleanly.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

class ScriptCompiler {
 public:
  ScriptCompiler(const std::string& file, std::uint16_t number, const CommandTable& commands,
                 const VariableScope& scope, BuildErrors& errors)
      : file_(file),
        number_(number),
        commands_(commands),
        scope_(scope),
        errors_(errors),
        blocks_(out_.file.commands) {}

  CompiledScript run(std::string_view text) {
    const std::vector<std::string_view> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      physical_ = static_cast<std::uint32_t>(i + 1);
      logical_ = next_logical_.value_or(logical_ + 1);
      next_logical_.reset();
      line(trim(lines[i]));
    }
    blocks_.finish(file_, errors_);
    // An index equal to the command count means the label sits after the last command of the file.
    for (const SourceLabel& l : out_.labels)
      if (l.entry.command_index >= out_.file.commands.size())
        error_at(l.line,
                 "label '" + platform::cp932_to_utf8(l.entry.name) + "' has no command after it");
    return std::move(out_);
  }

 private:
  void error(std::string message) { error_at(physical_, std::move(message)); }
  void error_at(std::uint32_t line, std::string message) {
    errors_.push_back({file_, line, std::move(message)});
  }

  void line(std::string_view text) {
    // Label lines skip the lexer; the name is the text after '*' up to any "//".
    if (!text.empty() && text.front() == '*') return label(text.substr(1));
    LexResult lex = tokenize(text);
    if (lex.error) return error(*lex.error);
    const std::vector<Token>& t = lex.tokens;
    if (t.front().kind == TokenKind::kEnd || is_declaration_line(t)) return;
    if (t.front().kind == TokenKind::kName && t.front().text == "LINE") return directive(t);
    command(t);
  }

  void label(std::string_view rest) {
    const std::size_t comment = rest.find("//");
    const std::string_view name = trim(rest.substr(0, comment));
    std::optional<std::string> cp932 = platform::utf8_to_cp932(name);
    if (name.empty() || !cp932 || cp932->size() > 255)
      return error("a label name is 1 to 255 bytes of CP932 text");
    SourceLabel l;
    l.entry.name = *cp932;
    // The current command count becomes the label's target, which is the index of the next command
    // added. The block depths at this point are stored alongside it.
    l.entry.command_index = static_cast<std::uint32_t>(out_.file.commands.size());
    l.entry.script_number = number_;
    l.entry.conditional_depth = blocks_.conditional_depth();
    l.entry.loop_depth = blocks_.loop_depth();
    l.line = physical_;
    out_.labels.push_back(std::move(l));
  }

  void directive(const std::vector<Token>& t) {
    // Three tokens means LINE, the number and kEnd, with nothing after the number.
    if (t.size() != 3 || t[1].kind != TokenKind::kInteger || t[1].integer > 0xFFFFFFFFu)
      return error("expected LINE n");
    next_logical_ = static_cast<std::uint32_t>(t[1].integer);
  }

  void command(const std::vector<Token>& t) {
    std::string message;
    std::optional<Statement> s = parse_statement(t, commands_, scope_, message);
    if (!s) return error(message);
    // max_variable accumulates across all statements of the script.
    out_.max_variable = std::max(out_.max_variable, s->max_variable);
    qbn_writer::CommandEntry c;
    c.opcode = s->slot;
    c.aux = s->aux;
    c.line = logical_;
    c.arguments = std::move(s->arguments);
    // blocks_.add returns a message when the command does not fit the current block structure.
    if (std::optional<std::string> e = blocks_.add(std::move(c))) error(*e);
  }

  const std::string& file_;
  std::uint16_t number_;
  const CommandTable& commands_;
  const VariableScope& scope_;
  BuildErrors& errors_;
  CompiledScript out_;
  // Declared after out_ so that it is built after out_, which it refers to through
  // out_.file.commands.
  BlockResolver blocks_;
  std::uint32_t physical_ = 0;
  std::uint32_t logical_ = 0;
  std::optional<std::uint32_t> next_logical_;
};

}  // namespace

CompiledScript compile_script(std::string_view text, const std::string& file_name,
                              std::uint16_t script_number, const CommandTable& commands,
                              const VariableScope& scope, BuildErrors& errors) {
  return ScriptCompiler(file_name, script_number, commands, scope, errors).run(text);
}

}  // namespace mireta::build
