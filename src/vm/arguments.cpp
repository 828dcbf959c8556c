// Argument decoding: evaluating each argument into its value slot and
// applying the check code of its keyword.
#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

struct Range {
  std::uint32_t min, max;
};

// Codes 3-25: the accepted range of the low word.
constexpr std::array<Range, 26> kLowWordRanges{{
    {0, 0},    {0, 0},     {0, 0},      {0, 1},        {0, 2},        {0, 3},    {1, 3},
    {0, 4},    {0, 8},     {1, 8},      {0, 15},       {0, 18},       {0, 256},  {1, 256},
    {0, 512},  {0, 1024},  {1, 1024},   {128, 1024},   {0, 2048},     {1, 2048}, {0, 8192},
    {1, 8192}, {16, 8192}, {128, 8192}, {0, 0xFFFFFF}, {0, 0xFFFFFF},
}};

// One `M` record filling the expression, with its two quote bytes.
bool is_text_literal(ExpressionBytes b) {
  return b.size() >= 5 && b[0] == 'M' && load_le16(b.data() + 1) == b.size() - 3;
}

bool in_low_range(std::int64_t value, Range r) {
  const auto low = static_cast<std::uint32_t>(value);
  return low - r.min <= r.max - r.min;
}

}  // namespace

// Applies `code` to `value`; false after the check's message.
static bool check_value(Interpreter& in, std::uint8_t code, std::int64_t value,
                        std::string_view command, std::string_view argument) {
  Messages& m = in.messages();
  auto range_error = [&](Range r) {
    m.show_message_args_at(msg::kArgumentOutOfRange, true, command, argument, value,
                           static_cast<std::int64_t>(r.min), static_cast<std::int64_t>(r.max));
    return false;
  };
  switch (code) {
    case 0:
      return true;
    case 1:
    case 2:
      if (value >= code - 1) return true;
      m.show_message_args_at(msg::kArgumentBelowMinimum, true, command, argument, value,
                             static_cast<std::int64_t>(code - 1));
      return false;
    case 24:
      if (in_low_range(value, kLowWordRanges[24]) ||
          static_cast<std::uint32_t>(value) == 0xFFFFFFFFu)
        return true;
      m.show_message_args_at(msg::kArgumentNotColourOrNone, true, command, argument, value);
      return false;
    case 25:
      if (in_low_range(value, kLowWordRanges[25])) return true;
      m.show_message_args_at(msg::kArgumentNotColour, true, command, argument, value);
      return false;
    case 26:
    case 27: {
      const std::int32_t size = code == 26 ? in.settings().game_width : in.settings().game_height;
      const Range r{0, static_cast<std::uint32_t>(size - 1)};
      return in_low_range(value, r) || range_error(r);
    }
    case 28:
      if (value < 0) {
        m.show_message_args_at(msg::kArgumentNegative, true, command, argument, value);
        return false;
      }
      if (value > 3) {
        m.show_message_args_at(msg::kArgumentAboveMaximum, true, command, argument, value,
                               std::int64_t{3});
        return false;
      }
      return true;
    default:
      if (code < kLowWordRanges.size())
        return in_low_range(value, kLowWordRanges[code]) || range_error(kLowWordRanges[code]);
      return true;  // unknown codes accept anything
  }
}

bool Interpreter::decode(bool call) {
  slots_.clear_map();
  const CommandRecord& cmd = command();
  // Only slots of the table get a handler of their own, so the opcode is in range.
  const CommandDefinition& def = program_.commands().slots.at(cmd.opcode);
  for (std::size_t i = 1; i <= cmd.argument_count; ++i) {
    const ArgumentRecord* arg = argument(i - 1);
    if (arg == nullptr || arg->keyword >= def.arguments.size() ||
        arg->keyword >= ValueSlots::kKeywords) {
      messages_.show_message_at(msg::kEmptyCommandSlot, true);
      return false;
    }
    const ArgumentDefinition& adef = def.arguments[arg->keyword];
    ValueSlot& s = slots_.slot(i);
    s.keyword = arg->keyword;
    s.kind = arg->evaluator_kind;
    s.aux = arg->aux;
    s.length = arg->length;
    s.offset = arg->offset;
    slots_.map(arg->keyword, i);
    const bool call_text = call && adef.type == static_cast<std::uint8_t>(ArgumentType::kText);
    auto bytes = expression(*arg, !call_text);
    if (!bytes) return false;
    s.raw = *bytes;
    s.site = compact_site(*arg);
    bool evaluated = true;
    switch (static_cast<ArgumentType>(adef.type)) {
      case ArgumentType::kInteger:
        s.value = evaluator_.integer(*bytes, s.kind, s.site);
        s.reference = evaluator_.last_reference();
        break;
      case ArgumentType::kText:
        // A text keyword checks as 0, never as an earlier command's number.
        s.value = 0;
        s.text.clear();
        // CALL reads its label's text only when the label word is 0; a
        // literal cannot fail, so it is not copied for nothing.
        if (call && arg->keyword == 0 && arg->label_word() != 0 && is_text_literal(*bytes)) {
          evaluated = false;
          break;
        }
        evaluator_.text(*bytes, call ? std::uint8_t{3} : s.kind, s.text);
        s.reference = evaluator_.last_reference();
        break;
      default:
        s.value = 0;
        break;
    }
    if (evaluated && !evaluator_.succeeded()) return false;
    if (!check_value(*this, adef.check_code, s.value, def.name, adef.name)) return false;
  }
  return true;
}

}  // namespace mireta::vm
