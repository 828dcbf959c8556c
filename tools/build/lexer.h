// Splits one source line into tokens: names, variables by number ($1000),
// numbers, quoted texts and operators. "//" starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mireta::build {

enum class TokenKind { kEnd, kName, kVariable, kInteger, kReal, kText, kOperator };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;           // name, operator, or the text between the quotes
  std::uint64_t integer = 0;  // kInteger (unsigned magnitude), kVariable (its number)
  double real = 0.0;          // kReal
  char quote = '"';           // kText
  std::size_t column = 0;     // 1-based

  bool is(std::string_view op) const { return kind == TokenKind::kOperator && text == op; }
};

struct LexResult {
  std::vector<Token> tokens;  // ends with a kEnd token
  std::optional<std::string> error;
};

LexResult tokenize(std::string_view line);

// True for bytes that may start (and continue) a name: letters, '_', and any
// byte of a multi-byte UTF-8 character.
bool is_name_start(unsigned char c);
bool is_name_byte(unsigned char c);

}  // namespace mireta::build
