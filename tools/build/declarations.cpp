/*
 * Parses one declaration line, then numbers and names all the declarations of a build.
 * DeclarationParser walks the tokens once in a fixed order: scope, type, identity, optional sizes,
 * optional value, optional kind, then the end. Each step advances pos_ and returns false on the
 * first error, and run hands back the first message. assign_numbers then gives each declaration
 * without a $number a free number from 1000, and enters names and real variables into the global
 * table or into their script's table.
 */
#include "build/declarations.h"

#include <set>

#include "build/expression_parser.h"
#include "qbn_writer/expression_assembler.h"

namespace mireta::build {
namespace {

constexpr std::uint16_t kFirstFreeVariable = 1000;

class DeclarationParser {
 public:
  DeclarationParser(const std::vector<Token>& tokens, std::optional<std::uint16_t> script)
      : t_(tokens), script_(script) {}

  std::optional<SourceDeclaration> run(std::string& error) {
    if (!(scope() && type() && identity() && dimensions() && value() && kind() && end())) {
      error = error_;
      return std::nullopt;
    }
    return out_;
  }

 private:
  // Has no bound check: each step stops on the kEnd token that end() expects last, so the token
  // list must end with one.
  const Token& peek() const { return t_[pos_]; }
  bool fail(std::string message) {
    // Only the first message is kept, so a later failure cannot hide the original cause.
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  bool word(std::string_view w) const {
    return peek().kind == TokenKind::kName && peek().text == w;
  }

  bool scope() {
    // Any word other than GLOBAL or SYSTEM is taken as LOCAL; is_declaration_line admits only
    // these three words.
    const std::string& s = peek().text;
    ++pos_;
    if (s == "GLOBAL") {
      out_.entry.scope = 1;
    } else if (s == "SYSTEM") {
      out_.entry.scope = 3;
    } else {
      if (!script_) return fail("LOCAL variables are declared in their script file");
      out_.entry.scope = 2;
      out_.entry.script_number = *script_;
    }
    return true;
  }

  bool type() {
    const std::uint8_t t = word("INT") ? 1 : word("REAL") ? 2 : word("STR") ? 3 : 0;
    if (t == 0) return fail("expected INT, REAL or STR");
    out_.entry.value_type = t;
    ++pos_;
    return true;
  }

  bool identity() {
    if (peek().kind == TokenKind::kVariable) {
      out_.entry.variable = static_cast<std::uint16_t>(peek().integer);
      out_.numbered = true;
      ++pos_;
    }
    // "kind" is not taken as a name, so in "GLOBAL INT $5 kind=2" it is left for the kind clause.
    if (peek().kind == TokenKind::kName && peek().text != "kind") {
      out_.name = peek().text;
      ++pos_;
    }
    if (!out_.numbered && !out_.name) return fail("a declaration needs a name or a $number");
    return true;
  }

  bool dimensions() {
    if (!peek().is("[")) return true;
    ++pos_;
    for (;;) {
      // Zero is accepted here.
      if (peek().kind != TokenKind::kInteger || peek().integer > 0xFFFFFFFFu)
        return fail("a dimension is a number from 0 to 4294967295");
      out_.entry.dimensions.push_back(static_cast<std::uint32_t>(peek().integer));
      ++pos_;
      if (peek().is("]")) break;
      if (!peek().is(",")) return fail("expected ',' or ']'");
      ++pos_;
    }
    ++pos_;
    // The count is checked after the closing bracket, so a ninth size is fully parsed before the
    // error.
    if (out_.entry.dimensions.size() > 8) return fail("more than 8 dimensions");
    return true;
  }

  bool number_value() {
    const bool negative = peek().is("-");
    if (negative) ++pos_;
    const Token& t = peek();
    // A real literal is taken only for REAL; for INT it falls through to the error branch.
    if (t.kind == TokenKind::kReal && out_.entry.value_type == 2) {
      out_.entry.real = negative ? -t.real : t.real;
    } else if (t.kind == TokenKind::kInteger) {
      // Allows one more when negative: 9223372036854775808 is accepted only after '-', and then
      // stores the lowest int64 value.
      if (t.integer > 0x7FFFFFFFFFFFFFFFull + (negative ? 1 : 0))
        return fail("number out of range");
      const auto v = static_cast<std::int64_t>(negative ? 0 - t.integer : t.integer);
      out_.entry.integer = v;
      out_.entry.real = static_cast<double>(v);
      // An integer zero loses its sign, so a REAL written as "-0" is set to -0.0 here.
      if (out_.entry.value_type == 2 && negative && v == 0) out_.entry.real = -0.0;
    } else {
      return fail(out_.entry.value_type == 1 ? "an INT starts with an integer"
                                             : "a REAL starts with a number");
    }
    ++pos_;
    return true;
  }

  bool value() {
    if (!peek().is("=")) {
      // A STR without '=' still gets an empty-text expression, while INT and REAL keep the entry's
      // defaults.
      if (out_.entry.value_type == 3) out_.entry.text_expression = qbn_writer::text_expression("");
      return true;
    }
    ++pos_;
    if (out_.entry.value_type != 3) return number_value();
    std::string message;
    const VariableScope none;
    std::optional<ParsedExpression> e = parse_expression(t_, pos_, none, message);
    if (!e) return fail(message);
    // Text expressions longer than 65535 bytes are refused.
    if (e->bytes.size() > 0xFFFF) return fail("initial text expression too long");
    out_.entry.text_expression = e->bytes;
    return true;
  }

  bool kind() {
    if (!word("kind")) return true;
    ++pos_;
    if (!peek().is("=")) return fail("expected kind=N");
    ++pos_;
    if (peek().kind != TokenKind::kInteger || peek().integer > 255)
      return fail("kind is a number from 0 to 255");
    out_.entry.kind = static_cast<std::uint8_t>(peek().integer);
    ++pos_;
    return true;
  }

  bool end() {
    if (peek().kind == TokenKind::kEnd) return true;
    return fail("unexpected '" + peek().text + "' in a declaration");
  }

  const std::vector<Token>& t_;
  std::optional<std::uint16_t> script_;
  std::size_t pos_ = 0;
  SourceDeclaration out_;
  std::string error_;
};

}  // namespace

bool is_declaration_line(const std::vector<Token>& tokens) {
  // Reads the first token, so the token list must not be empty.
  const Token& t = tokens.front();
  return t.kind == TokenKind::kName &&
         (t.text == "GLOBAL" || t.text == "LOCAL" || t.text == "SYSTEM");
}

std::optional<SourceDeclaration> parse_declaration(const std::vector<Token>& tokens,
                                                   std::optional<std::uint16_t> script_number,
                                                   std::string& error) {
  return DeclarationParser(tokens, script_number).run(error);
}

void assign_numbers(std::vector<SourceDeclaration>& declarations, NameTable& global,
                    std::vector<NameTable>& locals, BuildErrors& errors) {
  std::set<std::uint32_t> used;
  // Explicit numbers are collected first so that automatic ones skip them wherever they appear.
  // For [a, $1000 b, c], a gets 1001 and c gets 1002.
  for (const SourceDeclaration& d : declarations)
    if (d.numbered) used.insert(d.entry.variable);
  std::uint32_t next = kFirstFreeVariable;
  for (SourceDeclaration& d : declarations) {
    if (!d.numbered) {
      while (used.count(next) != 0) ++next;
      // Running out stops the whole pass with a single error, and the declarations after this one
      // are not visited.
      if (next > 0xFFFF) {
        errors.push_back({d.file, d.line, "no variable numbers left"});
        return;
      }
      d.entry.variable = static_cast<std::uint16_t>(next);
      used.insert(next);
    }
    // locals.at throws std::out_of_range when there is no table for the script number.
    NameTable& table = d.entry.scope == 2 ? locals.at(d.entry.script_number) : global;
    // Real variables are recorded even when they have no name.
    if (d.entry.value_type == 2) table.reals.insert(d.entry.variable);
    if (!d.name) continue;
    // On a duplicate name the first mapping stays, and the later declaration is reported at its
    // own line. Duplicate $numbers are not reported here.
    if (!table.names.emplace(*d.name, d.entry.variable).second)
      errors.push_back({d.file, d.line, "variable '" + *d.name + "' declared twice"});
  }
}

}  // namespace mireta::build
