/*
 * Turns one line's tokens into a Statement: the command slot, the argument entries, aux and the
 * highest variable number used. run() takes the command form when the first name is a known
 * command and otherwise compiles an assignment as LET. The command form branches into a
 * declaration, a raw MESSAGE_TEXT, or an optional unnamed first argument followed by keyword
 * arguments and @aux=N. Every branch reads tokens through pos_ and peek(), and fail() keeps only
 * the first message, so run() reports the earliest problem.
 */
#include "build/statement_parser.h"

#include <algorithm>

#include "build/expression_parser.h"
#include "platform/encoding.h"

namespace mireta::build {

// The position in this list is the operator code: "=" is 0, "+=" is 1, and so on to "^=" at 8.
// assignment_code depends on this order.
const std::vector<std::string>& assignment_operators() {
  static const std::vector<std::string> ops = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
  return ops;
}

// Index 0 is empty so that kind_annotation can search from 1 and use the position as the kind.
const std::vector<std::string>& kind_names() {
  static const std::vector<std::string> names = {"", "int", "real", "text", "realtext"};
  return names;
}

namespace {

std::optional<std::uint8_t> assignment_code(const Token& t) {
  if (t.kind != TokenKind::kOperator) return std::nullopt;
  const auto& ops = assignment_operators();
  auto it = std::find(ops.begin(), ops.end(), t.text);
  if (it == ops.end()) return std::nullopt;
  return static_cast<std::uint8_t>(it - ops.begin());
}

class StatementParser {
 public:
  StatementParser(const std::vector<Token>& tokens, const CommandTable& commands,
                  const VariableScope& scope)
      : t_(tokens), commands_(commands), scope_(scope) {}

  // Names that are neither commands nor variables are rejected early with a clearer message; "str"
  // and "num" pass through to the expression parser. A command name wins over a variable of the
  // same name, and a first token that is not a name goes to assignment.
  std::optional<Statement> run(std::string& error) {
    const bool named = t_[0].kind == TokenKind::kName;
    if (named && !commands_.find_command(t_[0].text) && !scope_.find(t_[0].text) &&
        !(t_[0].text == "str" || t_[0].text == "num")) {
      error = "unknown command or variable '" + t_[0].text + "'";
      return std::nullopt;
    }
    const bool ok = named && commands_.find_command(t_[0].text) ? command() : assignment();
    if (!ok) {
      error = error_;
      return std::nullopt;
    }
    return out_;
  }

 private:
  // Clamps to the last token, which is kEnd, so looking past the end reads kEnd.
  const Token& peek(std::size_t ahead = 0) const {
    return t_[std::min(pos_ + ahead, t_.size() - 1)];
  }
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  // The expression is parsed starting from pos_, and each one raises out_.max_variable to its
  // highest variable.
  std::optional<ParsedExpression> expression() {
    std::string message;
    std::optional<ParsedExpression> e = parse_expression(t_, pos_, scope_, message);
    if (!e) {
      fail(message);
      return std::nullopt;
    }
    out_.max_variable = std::max(out_.max_variable, e->max_variable);
    return e;
  }

  // An explicit kind wins. Otherwise the kind comes from the keyword's declared type and whether
  // the expression is real. aux holds the operator code.
  void add(std::uint8_t keyword, std::optional<std::uint8_t> kind, std::uint8_t op,
           const ParsedExpression& e, bool real) {
    qbn_writer::ArgumentEntry a;
    a.keyword = keyword;
    a.evaluator_kind =
        kind.value_or(default_kind(commands_.keyword_type(out_.slot, keyword), real));
    a.aux = op;
    a.expression = e.bytes;
    out_.arguments.push_back(std::move(a));
  }

  // x = 1: LET with the target's operator.
  bool assignment() {
    out_.slot = qbn::kSlotLet;
    std::optional<ParsedExpression> target = expression();
    if (!target) return false;
    std::optional<std::uint8_t> op = assignment_code(peek());
    if (!op) return fail("unknown command or missing assignment operator");
    ++pos_;
    std::optional<ParsedExpression> value = expression();
    if (!value) return false;
    add(0, std::nullopt, *op, *target, target->real);
    add(1, std::nullopt, 0, *value, target->real || value->real);
    return end_of_line();
  }

  bool command() {
    // run() has already checked this lookup, so the dereference is valid.
    out_.slot = *commands_.find_command(peek().text);
    ++pos_;
    // A declaration slot followed by something other than a keyword uses the `INT_DECLARE board[3,
    // 4] = 0` form.
    if (is_declaration_slot(out_.slot) && peek().kind != TokenKind::kEnd && !keyword_start())
      return declaration();
    if (out_.slot == qbn::kSlotMessageText && peek().kind == TokenKind::kText)
      return message_text();
    if (peek().kind != TokenKind::kEnd && !keyword_start() && !peek().is("@")) {
      std::optional<ParsedExpression> e = expression();
      if (!e) return false;
      add(0, std::nullopt, 0, *e, e->real);
    }
    while (peek().kind != TokenKind::kEnd && !peek().is("@"))
      if (!keyword_argument()) return false;
    return aux_override() && end_of_line();
  }

  // MESSAGE_TEXT "..." keeps its characters as they are (CP932), not as an
  // expression.
  bool message_text() {
    // The text's bytes become the expression bytes directly; any tokens after the text are
    // rejected by end_of_line, so @aux cannot follow.
    std::optional<std::string> cp932 = platform::utf8_to_cp932(peek().text);
    if (!cp932) return fail("text has a character that CP932 cannot hold");
    ++pos_;
    qbn_writer::ArgumentEntry a;
    a.keyword = 0;
    a.evaluator_kind = default_kind(commands_.keyword_type(out_.slot, 0), false);
    a.expression.assign(cp932->begin(), cp932->end());
    out_.arguments.push_back(std::move(a));
    out_.aux = default_aux(out_.slot, out_.arguments);
    return end_of_line();
  }

  // INT_DECLARE board[3, 4] = 0
  bool declaration() {
    std::optional<ParsedExpression> variable = expression();
    if (!variable) return false;
    add(0, std::nullopt, 0, *variable, variable->real);
    // Only "=" introduces the initial value here, and that value becomes keyword 1.
    if (peek().is("=")) {
      ++pos_;
      std::optional<ParsedExpression> value = expression();
      if (!value) return false;
      add(1, std::nullopt, 0, *value, value->real);
    }
    return aux_override() && end_of_line();
  }

  // Looks ahead without consuming anything: "#n" or a name, followed by ':' or an assignment
  // operator. On declaration slots, a name that is not one of the command's keywords does not
  // count, so it can be declared as a variable.
  bool keyword_start() const {
    std::size_t next = 1;
    if (peek().is("#")) {
      if (peek(1).kind != TokenKind::kInteger) return false;
      next = 2;
    } else if (peek().kind != TokenKind::kName) {
      return false;
    } else if (is_declaration_slot(out_.slot) && !commands_.find_keyword(out_.slot, peek().text)) {
      return false;  // INT_DECLARE name = value
    }
    return peek(next).is(":") || assignment_code(peek(next)).has_value();
  }

  std::optional<std::uint8_t> keyword_index() {
    const Token& t = peek();
    if (t.is("#")) {
      // keyword_start has already checked that this token is an integer. The index is limited to
      // 0..99 and is not checked against the command's definition.
      const std::uint64_t index = peek(1).integer;
      pos_ += 2;
      if (index > 99) {
        fail("keyword index above 99");
        return std::nullopt;
      }
      return static_cast<std::uint8_t>(index);
    }
    ++pos_;
    std::optional<std::uint8_t> k = commands_.find_keyword(out_.slot, t.text);
    if (!k) fail("'" + commands_.command_name(out_.slot) + "' has no keyword '" + t.text + "'");
    return k;
  }

  // ":real" and ":2" both give 2, while ":0" or an unknown name fails. nullopt means either no
  // annotation or a failure, so the caller checks error_.
  std::optional<std::uint8_t> kind_annotation() {
    if (!peek().is(":")) return std::nullopt;
    ++pos_;
    const auto& names = kind_names();
    for (std::size_t k = 1; k < names.size(); ++k) {
      if ((peek().kind == TokenKind::kName && peek().text == names[k]) ||
          (peek().kind == TokenKind::kInteger && peek().integer == k)) {
        ++pos_;
        return static_cast<std::uint8_t>(k);
      }
    }
    fail("evaluator kind must be int, real, text or realtext");
    return std::nullopt;
  }

  bool keyword_argument() {
    if (!keyword_start())
      return fail("unexpected '" + (peek().text.empty() ? std::string("text") : peek().text) + "'" +
                  (peek().is("=") ? ", compare with '=='" : ", expected name=value"));
    std::optional<std::uint8_t> keyword = keyword_index();
    if (!keyword) return false;
    for (const qbn_writer::ArgumentEntry& a : out_.arguments)
      if (a.keyword == *keyword) return fail("keyword given twice");
    std::optional<std::uint8_t> kind = kind_annotation();
    if (!error_.empty()) return false;
    std::optional<std::uint8_t> op = assignment_code(peek());
    if (!op) return fail("expected '=' after the keyword");
    ++pos_;
    std::optional<ParsedExpression> e = expression();
    if (!e) return false;
    add(*keyword, kind, *op, *e, e->real);
    return true;
  }

  bool aux_override() {
    // The default aux is computed from the finished arguments, and "@ aux = N" (four tokens)
    // replaces it.
    out_.aux = default_aux(out_.slot, out_.arguments);
    if (!peek().is("@")) return true;
    if (peek(1).kind != TokenKind::kName || peek(1).text != "aux" || !peek(2).is("=") ||
        peek(3).kind != TokenKind::kInteger || peek(3).integer > 0xFFFF)
      return fail("expected @aux=N with N from 0 to 65535");
    out_.aux = static_cast<std::uint16_t>(peek(3).integer);
    pos_ += 4;
    return true;
  }

  bool end_of_line() {
    // The 99-argument limit is checked only here, once, at the end of the line.
    if (out_.arguments.size() > 99) return fail("more than 99 arguments");
    if (peek().kind == TokenKind::kEnd) return true;
    return fail("unexpected '" + (peek().text.empty() ? std::string("text") : peek().text) + "'");
  }

  const std::vector<Token>& t_;
  const CommandTable& commands_;
  const VariableScope& scope_;
  std::size_t pos_ = 0;
  Statement out_;
  std::string error_;
};

}  // namespace

std::optional<Statement> parse_statement(const std::vector<Token>& tokens,
                                         const CommandTable& commands, const VariableScope& scope,
                                         std::string& error) {
  return StatementParser(tokens, commands, scope).run(error);
}

}  // namespace mireta::build
