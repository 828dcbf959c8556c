// VAR_QUERY: a variable's value type, dimensions, text length, the class of
// its first character, and searches of one-dimensional arrays.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/sjis.h"
#include "vm/commands_mathtext.h"
#include "vm/interpreter.h"
#include "vm/sjis_text.h"

namespace mireta::vm {
namespace {

// Argument positions in the decoded slots: selectors 2-14 choose the number stored in the result,
// and 15-18 carry the search values and start.
enum QueryKeyword : std::size_t {
  kQueried = 0,
  kResult = 1,
  kType = 2,
  kCharClass = 3,
  kDimensionCount = 4,
  kFirstSize = 5,  // 5-12: dimension sizes 0-7
  kLength = 13,
  kSearch = 14,
  kIntegerValue = 15,
  kRealValue = 16,
  kTextValue = 17,
  kSearchStart = 18,
};

template <typename T, typename Equal>
std::int64_t find_from(const std::vector<T>& storage, std::uint32_t start, std::uint32_t n,
                       Equal equal) {
  // Stops at the lower of the first dimension and the vector size, so a mismatched size never
  // reads past the storage; -1 when nothing from start on matches.
  for (std::uint32_t k = start; k < n && k < storage.size(); ++k)
    if (equal(storage[k])) return k;
  return -1;
}

std::int64_t search(const ValueSlots& s, const Variable& var) {
  const auto start = static_cast<std::uint32_t>(s.integer(kSearchStart));
  const std::uint32_t n = var.dimensions[0];
  if (start > n) return start;
  switch (static_cast<ValueType>(var.value_type)) {
    case ValueType::kInteger: {
      const std::int64_t wanted = s.integer(kIntegerValue);
      // Example: [5,7,5] searched for 5 from start 1 gives 2.
      return find_from(var.integers, start, n, [wanted](std::int64_t x) { return x == wanted; });
    }
    case ValueType::kReal: {
      const auto wanted = static_cast<double>(s.integer(kRealValue));
      return find_from(var.reals, start, n, [wanted](double x) { return x == wanted; });
    }
    case ValueType::kText: {
      const std::string_view wanted = s.text(kTextValue);
      return find_from(var.texts, start, n, [wanted](const std::string& x) { return x == wanted; });
    }
    default:
      return 0;
  }
}

// The number VAR_QUERY stores for a selector that needs no text.
std::int64_t structural(const ValueSlots& s, const Variable& var, ValueType type,
                        std::size_t selector) {
  if (selector == kType) return static_cast<std::int64_t>(type);
  if (selector == kDimensionCount) return var.dimension_count;
  if (selector == kSearch) return search(s, var);
  // Selectors 5-12 map to dimensions 0-7: selector 6 gives dimensions[1], and a dimension beyond
  // dimension_count gives 0.
  const std::size_t d = selector - kFirstSize;
  return d < var.dimension_count ? var.dimensions[d] : 0;
}

Step first_char_class(Interpreter& in, std::string_view text, const VariableReference& r) {
  if (text.empty()) {
    const std::uint8_t slot = qbn::kSlotVarQuery;
    const auto& args = in.program().commands().slots[slot].arguments;
    // The keyword name shown in the message comes from the command's argument table, empty when it
    // has no entry at that position.
    const std::string_view keyword =
        args.size() > kCharClass ? std::string_view(args[kCharClass].name) : std::string_view();
    in.messages().show_message_args_at(msg::kEmptyText, true, in.command_name(slot), keyword);
    return Step::kError;
  }
  // 2 when the first byte is a Shift_JIS lead byte, so the text starts with a double-byte
  // character, else 1.
  const std::int64_t cls = sjis::is_lead_byte(static_cast<std::uint8_t>(text[0])) ? 2 : 1;
  return next_or_error(in.variables().set_integer(r.variable, r.element, cls));
}

}  // namespace

Step cmd_var_query(Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& s = in.slots();
  const VariableReference q = s.reference(kQueried);
  const VariableReference r = s.reference(kResult);
  VariableStore& vars = in.variables();
  const ValueType type = vars.value_type(q.variable);
  const Variable none{};
  // An unknown variable reads as a default Variable, so its dimension count and sizes come out 0.
  const Variable& var = vars.exists(q.variable) ? vars[q.variable] : none;
  // Selectors are tried in ascending order and the first given one decides: its value is stored
  // and the command returns, ignoring any later selector.
  for (std::size_t selector = kType; selector <= kSearch; ++selector) {
    if (!s.given(selector)) continue;
    if (selector == kCharClass || selector == kLength) {
      if (type != ValueType::kText) {
        in.messages().show_message_at(msg::kNotTextVariable, true);
        return Step::kError;
      }
      std::string scratch;
      const std::string text(vars.get_text(q.variable, q.element, scratch));
      if (selector == kCharClass) return first_char_class(in, text, r);
      // Length is counted in characters by sjis_text::character_count, not in bytes.
      const auto count = static_cast<std::int64_t>(sjis_text::character_count(text));
      return next_or_error(vars.set_integer(r.variable, r.element, count));
    }
    return next_or_error(
        vars.set_integer(r.variable, r.element, structural(s, var, type, selector)));
  }
  return Step::kNext;
}

}  // namespace mireta::vm
