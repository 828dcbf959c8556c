/*
 * Splits one source line into tokens: quoted texts, integers, reals, $-variables, names and
 * operators, each carrying its 1-based column. run skips blanks, stops at the end of the line or
 * at a // comment, and lets next choose a scanner from the token's first byte. The first malformed
 * token ends the scan, and its message becomes the result's error. The token list always closes
 * with a Token whose only set field is the column after the last byte scanned.
 */
#include "build/lexer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace mireta::build {
namespace {

// Two-byte operators are tried first, so "<=" is one token rather than '<' then '='.
constexpr std::array<std::string_view, 14> kTwoByteOperators = {
    "==", "!=", ">=", "<=", "&&", "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
constexpr std::string_view kOneByteOperators = "+-*/%><&|^,()[]=#`:@";

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool is_hex(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class Lexer {
 public:
  explicit Lexer(std::string_view line) : s_(line) {}

  LexResult run() {
    LexResult out;
    while (!out.error) {
      skip_space();
      // Only a doubled slash starts a comment; a single '/' is division.
      if (at_end() || (peek() == '/' && peek(1) == '/')) break;
      Token t;
      t.column = pos_ + 1;
      out.error = next(t);
      if (!out.error) out.tokens.push_back(std::move(t));
    }
    Token end;
    end.column = pos_ + 1;
    out.tokens.push_back(end);
    return out;
  }

 private:
  bool at_end() const { return pos_ >= s_.size(); }
  unsigned char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < s_.size() ? static_cast<unsigned char>(s_[pos_ + ahead]) : 0;
  }
  void skip_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r')) ++pos_;
  }

  std::optional<std::string> next(Token& t) {
    const unsigned char c = peek();
    if (c == '"' || c == '\'') return text(t);
    if (is_digit(c) || (c == '.' && is_digit(peek(1)))) return number(t);
    if (c == '$') return variable(t);
    if (is_name_start(c)) return name(t);
    return op(t);
  }

  // There are no escapes: the text ends at the next matching quote, so "it's" is valid while a
  // text cannot hold its own quote.
  std::optional<std::string> text(Token& t) {
    t.kind = TokenKind::kText;
    t.quote = static_cast<char>(peek());
    const std::size_t end = s_.find(t.quote, pos_ + 1);
    if (end == std::string_view::npos) return "text without its closing quote";
    t.text = std::string(s_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
    return std::nullopt;
  }

  // A '.' belongs to the number only when a digit follows, so ".5" and "1.5" are reals, and an
  // exponent alone also makes a real: "2e3" is 2000.0.
  std::optional<std::string> number(Token& t) {
    const std::size_t start = pos_;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      pos_ += 2;
      while (is_hex(peek())) ++pos_;
      // "0x" with no hex digits passes empty digits, which integer() reports as malformed.
      return integer(t, s_.substr(start + 2, pos_ - start - 2), 16);
    }
    bool real = false;
    while (is_digit(peek())) ++pos_;
    if (peek() == '.' && is_digit(peek(1))) {
      real = true;
      ++pos_;
      while (is_digit(peek())) ++pos_;
    }
    if ((peek() == 'e' || peek() == 'E') &&
        (is_digit(peek(1)) || ((peek(1) == '-' || peek(1) == '+') && is_digit(peek(2))))) {
      real = true;
      pos_ += 2;
      while (is_digit(peek())) ++pos_;
    }
    // Trailing name bytes, as in "12ab" or "1.5x", make an error rather than two tokens.
    if (is_name_byte(peek())) return "malformed number";
    if (!real) return integer(t, s_.substr(start, pos_ - start), 10);
    t.kind = TokenKind::kReal;
    const std::string digits(s_.substr(start, pos_ - start));
    t.real = std::strtod(digits.c_str(), nullptr);
    // strtod overflows to infinity for values like "1e999", which are refused.
    if (!std::isfinite(t.real)) return "real number out of range";
    return std::nullopt;
  }

  std::optional<std::string> integer(Token& t, std::string_view digits, int base) {
    t.kind = TokenKind::kInteger;
    if (digits.empty() || is_name_byte(peek())) return "malformed number";
    // The whole digit run must convert; a value beyond the range of t.integer fails with ec set.
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), t.integer, base);
    if (ec != std::errc() || p != digits.data() + digits.size()) return "number out of range";
    return std::nullopt;
  }

  std::optional<std::string> variable(Token& t) {
    ++pos_;
    const std::size_t start = pos_;
    while (is_digit(peek())) ++pos_;
    t.kind = TokenKind::kVariable;
    const std::string_view digits = s_.substr(start, pos_ - start);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), t.integer);
    // Rejects a bare "$", numbers above 65535 and a trailing name byte as in "$12a".
    if (digits.empty() || ec != std::errc() || t.integer > 0xFFFF || is_name_byte(peek()))
      return "a variable number is $ and 0 to 65535";
    return std::nullopt;
  }

  std::optional<std::string> name(Token& t) {
    const std::size_t start = pos_;
    while (is_name_byte(peek())) ++pos_;
    t.kind = TokenKind::kName;
    t.text = std::string(s_.substr(start, pos_ - start));
    return std::nullopt;
  }

  std::optional<std::string> op(Token& t) {
    t.kind = TokenKind::kOperator;
    for (std::string_view two : kTwoByteOperators) {
      if (s_.substr(pos_, 2) == two) {
        t.text = std::string(two);
        pos_ += 2;
        return std::nullopt;
      }
    }
    // Any other byte, such as '.', '!' or ';' standing alone, is an error.
    if (kOneByteOperators.find(static_cast<char>(peek())) == std::string_view::npos)
      return "unexpected character '" + std::string(1, static_cast<char>(peek())) + "'";
    t.text = std::string(1, static_cast<char>(peek()));
    ++pos_;
    return std::nullopt;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

bool is_name_start(unsigned char c) {
  // Every byte from 0x80 up counts as a name byte, so multibyte characters lex as parts of names.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool is_name_byte(unsigned char c) {
  return is_name_start(c) || is_digit(c);
}

LexResult tokenize(std::string_view line) {
  return Lexer(line).run();
}

}  // namespace mireta::build
