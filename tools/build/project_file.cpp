/*
 * Reads a project file into one Project. split_lines cuts the text into lines, tokenize lexes each
 * one, and ProjectParser::line sends the tokens to the declaration, script, message or `key =
 * value` handler. Each error is appended to the shared BuildErrors with the file name and the
 * 1-based line, and parsing always goes on with the next line, so a single run reports every bad
 * line. take() moves the result out, so it is called once, after the last line.
 */
#include "build/project_file.h"

#include <functional>
#include <map>

#include "build/lexer.h"
#include "platform/encoding.h"

namespace mireta::build {

// Splits on '\n' only, so a '\r' stays in the line. The `start <= size` loop keeps a last line
// that has no newline, and only one trailing empty piece is dropped. For example, "a\nb\n" gives
// "a","b"; "a\n\n" gives "a",""; and empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

namespace {

class ProjectParser {
 public:
  ProjectParser(const std::string& file, BuildErrors& errors) : file_(file), errors_(errors) {}

  // tokenize ends every list with kEnd, so front() is always valid and a blank or comment-only
  // line is just kEnd. Declarations are tested before names so that they are not read as settings.
  // For "screen = 640 480", the values passed on are t[2] to the token before kEnd, that is [640,
  // 480].
  void line(const std::vector<Token>& t, std::uint32_t number) {
    line_ = number;
    if (t.front().kind == TokenKind::kEnd) return;
    if (is_declaration_line(t)) return declaration(t);
    if (t.front().kind != TokenKind::kName) return error("expected a setting name");
    const std::string& key = t.front().text;
    if (key == "script") return script(t);
    if (key == "message") return message(t);
    if (t.size() < 3 || !t[1].is("=")) return error("expected '" + key + " = value'");
    setting(key, std::vector<Token>(t.begin() + 2, t.end() - 1));
  }

  Project take() { return std::move(out_); }

 private:
  // line_ is set by line() before any handler runs, so every error names the line being parsed.
  void error(std::string message) { errors_.push_back({file_, line_, std::move(message)}); }

  // On failure, the error is recorded and nullopt is returned, so the caller leaves its target
  // unchanged.
  std::optional<std::string> cp932(const std::string& utf8) {
    std::optional<std::string> s = platform::utf8_to_cp932(utf8);
    if (!s) error("text has a character that CP932 cannot hold");
    return s;
  }

  // Values as unsigned numbers; nullopt after an error.
  std::optional<std::vector<std::uint32_t>> numbers(const std::vector<Token>& v, std::size_t count,
                                                    std::uint64_t max) {
    // Type and range are checked per token before the count. So "image_order = 1 2 3" passes the
    // token checks and then fails with "expected 8 number(s)".
    std::vector<std::uint32_t> out;
    for (const Token& t : v) {
      if (t.kind != TokenKind::kInteger || t.integer > max) {
        error("expected numbers from 0 to " + std::to_string(max));
        return std::nullopt;
      }
      out.push_back(static_cast<std::uint32_t>(t.integer));
    }
    if (out.size() != count) {
      error("expected " + std::to_string(count) + " number(s)");
      return std::nullopt;
    }
    return out;
  }

  void setting(const std::string& key, const std::vector<Token>& v) {
    qbn_writer::ConfigFile& c = out_.config;
    if (key == "title") {
      // The 128-byte limit counts CP932 bytes after conversion, not UTF-8 bytes.
      if (v.size() != 1 || v[0].kind != TokenKind::kText) return error("title is a quoted text");
      if (auto s = cp932(v[0].text)) c.title = *s;
      if (c.title.size() > 128) error("title longer than 128 bytes");
      return;
    }
    // Each key here takes exactly one number. The lambdas write through references to c and out_.
    // standard_system_variables turns any nonzero value into true, and highest_variable is set
    // only when its line appears.
    const std::map<std::string, std::function<void(const std::vector<std::uint32_t>&)>, std::less<>>
        single = {
            {"show_on_first_frame", [&](auto& n) { c.show_on_first_frame = n[0]; }},
            {"frame_thread", [&](auto& n) { c.frame_thread = n[0]; }},
            {"debug", [&](auto& n) { c.debug_mode = n[0]; }},
            {"sound", [&](auto& n) { c.sound_mode = n[0]; }},
            {"window_frame", [&](auto& n) { c.window_frame = n[0]; }},
            {"window_creation", [&](auto& n) { c.window_creation = n[0]; }},
            {"highest_variable", [&](auto& n) { out_.highest_variable = n[0]; }},
            {"variable_count", [&](auto& n) { out_.variable_count = n[0]; }},
            {"standard_system_variables", [&](auto& n) { out_.standard_system_variables = n[0]; }},
        };
    if (auto it = single.find(key); it != single.end()) {
      if (auto n = numbers(v, 1, 0xFFFFFFFFu)) it->second(*n);
      return;
    }
    // A setting given twice keeps its last value; image_order and sound_order entries are bytes,
    // so they are limited to 255.
    if (key == "screen") {
      if (auto n = numbers(v, 2, 0xFFFFFFFFu)) c.width = (*n)[0], c.height = (*n)[1];
    } else if (key == "image_order") {
      if (auto n = numbers(v, 8, 255))
        for (std::size_t i = 0; i < 8; ++i) c.image_order[i] = static_cast<std::uint8_t>((*n)[i]);
    } else if (key == "sound_order") {
      if (auto n = numbers(v, 4, 255))
        for (std::size_t i = 0; i < 4; ++i) c.sound_order[i] = static_cast<std::uint8_t>((*n)[i]);
    } else if (key == "stored_switches") {
      if (auto n = numbers(v, 3, 0xFFFFFFFFu))
        for (std::size_t i = 0; i < 3; ++i) c.stored_switches[i] = (*n)[i];
    } else {
      error("unknown setting '" + key + "'");
    }
  }

  void script(const std::vector<Token>& t) {
    // t includes kEnd, so `script "f"` has 3 tokens and `script "f" 5` has 4. A non-integer or
    // over-32-bit third token at size 4 falls through to the error.
    if (t.size() < 3 || t[1].kind != TokenKind::kText) return error("expected script \"file\"");
    ProjectScript s{t[1].text, 0, line_};
    if (t[2].kind == TokenKind::kInteger && t[2].integer <= 0xFFFFFFFFu && t.size() == 4) {
      s.value = static_cast<std::uint32_t>(t[2].integer);
    } else if (t.size() != 3) {
      return error("expected script \"file\" [value]");
    }
    out_.scripts.push_back(s);
  }

  void message(const std::vector<Token>& t) {
    // Messages are kept in file order; duplicate numbers are not checked here.
    if (t.size() != 4 || t[1].kind != TokenKind::kInteger || t[1].integer > 0xFFFFFFFFu ||
        t[2].kind != TokenKind::kText)
      return error("expected message NUMBER \"text\"");
    if (auto s = cp932(t[2].text))
      out_.messages.emplace_back(static_cast<std::uint32_t>(t[1].integer), *s);
  }

  void declaration(const std::vector<Token>& t) {
    std::string message;
    std::optional<SourceDeclaration> d = parse_declaration(t, std::nullopt, message);
    if (!d) return error(message);
    // The file and line are attached here because parse_declaration receives only the tokens.
    d->file = file_;
    d->line = line_;
    out_.declarations.push_back(std::move(*d));
  }

  // Held by reference, so the caller's string must outlive the parser.
  const std::string& file_;
  BuildErrors& errors_;
  std::uint32_t line_ = 0;
  Project out_;
};

}  // namespace

Project parse_project(std::string_view text, const std::string& file, BuildErrors& errors) {
  ProjectParser parser(file, errors);
  const std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LexResult lex = tokenize(lines[i]);
    const auto number = static_cast<std::uint32_t>(i + 1);
    if (lex.error) {
      errors.push_back({file, number, *lex.error});
      continue;
    }
    parser.line(lex.tokens, number);
  }
  return parser.take();
}

}  // namespace mireta::build
