// Builds expression bytes (records of opcode, u16 payload length, payload) as
// the script compiler writes them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mireta::qbn_writer {

class ExpressionAssembler {
 public:
  ExpressionAssembler& byte_number(std::int8_t value);   // B
  ExpressionAssembler& word_number(std::int16_t value);  // W
  ExpressionAssembler& int_number(std::int32_t value);   // I
  ExpressionAssembler& long_number(std::int64_t value);  // L
  ExpressionAssembler& real_number(double value);        // F
  // M: the quote byte, the text as given (escapes are the caller's), the quote byte.
  ExpressionAssembler& text(std::string_view raw_text, char quote = '"');
  ExpressionAssembler& variable(std::uint16_t number, char prefix = '$');        // H
  ExpressionAssembler& index_list(std::uint16_t number, char prefix = '$');      // V
  ExpressionAssembler& close_index();                                            // )
  ExpressionAssembler& whole_variable(std::uint16_t number, char prefix = '$');  // v
  // Any payload-free operator byte: R s i + - * / % = ! > < Z S A O ^ & | ,
  ExpressionAssembler& op(char opcode);
  // A record with any opcode and payload (damaged expressions in tests).
  ExpressionAssembler& raw_record(std::uint8_t opcode, const std::vector<std::uint8_t>& payload);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  ExpressionAssembler& record(char opcode, const std::vector<std::uint8_t>& payload);
  ExpressionAssembler& variable_record(char opcode, std::uint16_t number, char prefix);
  std::vector<std::uint8_t> bytes_;
};

// One `M` literal: the usual label-name argument of JUMP and CALL.
std::vector<std::uint8_t> text_expression(std::string_view raw_text);

}  // namespace mireta::qbn_writer
