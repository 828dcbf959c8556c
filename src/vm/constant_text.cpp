/*
 * Decodes quoted text literals, and evaluates expressions made only of literals joined by '+'
 * using a stack of strings. Any other record, and any malformed one, gives nullopt.
 */
#include "vm/constant_text.h"

#include <vector>

#include "base/byte_reader.h"
#include "base/sjis.h"

namespace mireta::vm {
namespace {

// Only n and t are translated. Any other escaped byte, a backslash included, stands for itself.
char escaped(std::uint8_t b) {
  switch (b) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    default:
      return static_cast<char>(b);
  }
}

}  // namespace

std::string decode_text_literal(std::span<const std::uint8_t> payload) {
  std::string out;
  decode_text_literal_into(payload, out);
  return out;
}

// The first byte is the quote, and decoding stops at the next unescaped quote or at the end of the
// payload. After a lead byte the following byte is copied unchecked, so a quote byte in trail
// position does not end the text. A backslash followed by the quote, or by nothing, also stops
// decoding.
void decode_text_literal_into(std::span<const std::uint8_t> payload, std::string& out) {
  out.clear();
  if (payload.empty()) return;
  const std::uint8_t quote = payload[0];
  std::size_t i = 1;
  while (i < payload.size() && payload[i] != quote) {
    const std::uint8_t b = payload[i];
    if (sjis::is_lead_byte(b)) {
      out.push_back(static_cast<char>(b));
      if (i + 1 < payload.size()) out.push_back(static_cast<char>(payload[i + 1]));
      i += 2;
    } else if (b == '\\') {
      if (i + 1 >= payload.size() || payload[i + 1] == quote) break;
      out.push_back(escaped(payload[i + 1]));
      i += 2;
    } else {
      out.push_back(static_cast<char>(b));
      ++i;
    }
  }
}

// A '+' with fewer than two texts makes the result nullopt. The result is the bottom of the stack,
// so "a" "b" with no '+' gives "a".
std::optional<std::string> evaluate_constant_text(std::span<const std::uint8_t> expression) {
  ByteReader in(expression);
  std::vector<std::string> stack;
  while (in.remaining() > 0) {
    const std::uint8_t opcode = in.u8();
    auto payload = in.bytes(in.u16());
    if (!in.ok()) return std::nullopt;
    if (opcode == 'M') {
      stack.push_back(decode_text_literal(payload));
    } else if (opcode == '+' && stack.size() >= 2) {
      std::string right = std::move(stack.back());
      stack.pop_back();
      stack.back() += right;
    } else if (opcode != ',') {
      return std::nullopt;
    }
  }
  if (stack.empty()) return std::nullopt;
  return stack.front();
}

}  // namespace mireta::vm
