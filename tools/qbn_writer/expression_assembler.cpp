/*
 * Appends expression records to one growing byte buffer: an opcode byte, the payload length as two
 * bytes from put_le, then the payload. Every builder goes through record() or raw_record() and
 * returns the assembler so calls chain.
 */
#include "qbn_writer/expression_assembler.h"

#include <cstring>

#include "base/byte_reader.h"

namespace mireta::qbn_writer {
namespace {

// Returns a fresh vector holding value in width bytes, so payloads can be built inline as
// arguments.
std::vector<std::uint8_t> le(std::uint64_t value, std::size_t width) {
  std::vector<std::uint8_t> out;
  put_le(out, value, width);
  return out;
}

}  // namespace

ExpressionAssembler& ExpressionAssembler::record(char opcode,
                                                 const std::vector<std::uint8_t>& payload) {
  return raw_record(static_cast<std::uint8_t>(opcode), payload);
}

ExpressionAssembler& ExpressionAssembler::raw_record(std::uint8_t opcode,
                                                     const std::vector<std::uint8_t>& payload) {
  // The length must come before the payload, because a reader needs it first to find where the
  // next record starts.
  bytes_.push_back(opcode);
  put_le(bytes_, payload.size(), 2);
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
  return *this;
}

ExpressionAssembler& ExpressionAssembler::byte_number(std::int8_t value) {
  // Casting to the unsigned type keeps negative values within the width, so -1 becomes 255 and the
  // one-byte payload is 0xFF.
  return record('B', le(static_cast<std::uint8_t>(value), 1));
}
ExpressionAssembler& ExpressionAssembler::word_number(std::int16_t value) {
  return record('W', le(static_cast<std::uint16_t>(value), 2));
}
ExpressionAssembler& ExpressionAssembler::int_number(std::int32_t value) {
  return record('I', le(static_cast<std::uint32_t>(value), 4));
}
ExpressionAssembler& ExpressionAssembler::long_number(std::int64_t value) {
  return record('L', le(static_cast<std::uint64_t>(value), 8));
}
ExpressionAssembler& ExpressionAssembler::real_number(double value) {
  std::uint64_t bits;
  // memcpy copies the double's bit pattern without converting it, so the payload is the double's
  // eight raw bytes.
  std::memcpy(&bits, &value, sizeof bits);
  return record('F', le(bits, 8));
}

// For "abc" the payload is quote, three characters, quote: 5 bytes, making an 8-byte record.
ExpressionAssembler& ExpressionAssembler::text(std::string_view raw_text, char quote) {
  std::vector<std::uint8_t> payload;
  payload.push_back(static_cast<std::uint8_t>(quote));
  payload.insert(payload.end(), raw_text.begin(), raw_text.end());
  payload.push_back(static_cast<std::uint8_t>(quote));
  return record('M', payload);
}

ExpressionAssembler& ExpressionAssembler::variable_record(char opcode, std::uint16_t number,
                                                          char prefix) {
  // The three-byte payload is the prefix, then the number in two bytes.
  std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(prefix)};
  put_le(payload, number, 2);
  return record(opcode, payload);
}

ExpressionAssembler& ExpressionAssembler::variable(std::uint16_t number, char prefix) {
  return variable_record('H', number, prefix);
}
ExpressionAssembler& ExpressionAssembler::index_list(std::uint16_t number, char prefix) {
  return variable_record('V', number, prefix);
}
ExpressionAssembler& ExpressionAssembler::close_index() {
  return record(')', {});
}
ExpressionAssembler& ExpressionAssembler::whole_variable(std::uint16_t number, char prefix) {
  return variable_record('v', number, prefix);
}
ExpressionAssembler& ExpressionAssembler::op(char opcode) {
  return record(opcode, {});
}

std::vector<std::uint8_t> text_expression(std::string_view raw_text) {
  return ExpressionAssembler().text(raw_text).bytes();
}

}  // namespace mireta::qbn_writer
