/*
 * Parses the declaration file into VariableDeclaration records. After an 8-byte skip and a 16-bit
 * count, each record holds scope, kind, script, variable, value type and dimension count, then one
 * 32-bit size per dimension and an initial value by type: a 64-bit integer, a double, or a text
 * expression with a 16-bit byte length. A read past the end makes the reader fail and the file is
 * reported damaged; too many dimensions report their own message; both give nullopt.
 */
#include "vm/variable_declarations.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "base/qbn_format.h"
#include "vm/load_messages.h"

namespace mireta::vm {
namespace {

enum class RecordResult { kOk, kDamaged, kTooManyDimensions };

// Scope, kind, script, variable, value type, dimension count.
constexpr std::size_t kLeastRecordBytes = 8;

RecordResult read_record(ByteReader& in, VariableDeclaration& decl) {
  decl.scope = in.u8();
  decl.kind = in.u8();
  decl.script_number = in.u16();
  decl.variable = in.u16();
  decl.value_type = in.u8();
  std::uint8_t dims = in.u8();
  // Checked before the dimension limit, so a truncated header counts as damage.
  if (!in.ok()) return RecordResult::kDamaged;
  if (dims > qbn::kMaxDimensions) return RecordResult::kTooManyDimensions;
  for (std::uint8_t d = 0; d < dims; ++d) decl.dimensions.push_back(in.u32());
  switch (static_cast<ValueType>(decl.value_type)) {
    case ValueType::kInteger:
      decl.integer = in.i64();
      break;
    case ValueType::kReal:
      decl.real = in.f64();
      break;
    case ValueType::kText: {
      auto expr = in.bytes(in.u16());
      decl.text_expression.assign(expr.begin(), expr.end());
      break;
    }
    // Unknown value types carry no initial value bytes.
    default:
      break;
  }
  return in.ok() ? RecordResult::kOk : RecordResult::kDamaged;
}

}  // namespace

std::optional<std::vector<VariableDeclaration>> parse_variable_declarations(
    std::span<const std::uint8_t> file, Messages& messages) {
  ByteReader in(file);
  in.skip(8);
  const std::uint16_t count = in.u16();
  std::vector<VariableDeclaration> decls;
  // The recorded count is not trusted for the allocation: the records the
  // file can hold at most.
  decls.reserve(std::min<std::size_t>(count, in.remaining() / kLeastRecordBytes));
  for (std::uint16_t i = 0; i < count && in.ok(); ++i) {
    VariableDeclaration decl;
    RecordResult result = read_record(in, decl);
    if (result == RecordResult::kTooManyDimensions) {
      messages.show_message(msg::kVariableNumberOutOfRange, true);
      return std::nullopt;
    }
    // A damaged record leaves the reader failed, so the check below reports it.
    if (result == RecordResult::kDamaged) break;
    decls.push_back(std::move(decl));
  }
  if (!in.ok()) {
    report_damaged(messages, kDeclarationFileName);
    return std::nullopt;
  }
  return decls;
}

}  // namespace mireta::vm
