// VAR_EDIT: conversion between numbers and texts, substring and range
// deletion, width and case conversion of Shift-JIS texts; then the array
// operations and the reset of global variables.
#include "vm/var_edit.h"

#include <charconv>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/number_text.h"
#include "base/sjis.h"
#include "vm/commands_mathtext.h"
#include "vm/sjis_text.h"

namespace mireta::vm {
namespace {

using namespace var_edit;

// Shows the message at the current command and yields kError, so handlers can return it directly.
Step fail(Interpreter& in, std::uint32_t number) {
  in.messages().show_message_at(number, true);
  return Step::kError;
}

Step stored(bool ok) {
  return next_or_error(ok);
}

std::string text_of(Interpreter& in, const VariableReference& r) {
  std::string scratch;
  // Copied into a std::string before scratch is destroyed, so the result stays valid whatever
  // get_text's view refers to.
  return std::string(in.variables().get_text(r.variable, r.element, scratch));
}

bool is_text_variable(Interpreter& in, std::uint32_t v) {
  return in.variables().value_type(v) == ValueType::kText;
}

// ---- keyword 6: number <-> text

std::string real_text(double value) {
  char buffer[400];
  // Fixed notation with six decimals, so 1.5 becomes "1.500000". The largest double needs about
  // 309 integer digits plus 7 more, which fits in 400 bytes.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, r.ptr);
}

Step text_to_number(Interpreter& in, std::string_view t, const VariableReference& d) {
  VariableStore& vars = in.variables();
  // Here bytes after a hexadecimal number are ignored, and a bad one fails quietly.
  const number_text::Reading number = number_text::read(t);
  switch (number.form) {
    // Unlike a non-numeric text, a bad hexadecimal number ends the command without a message.
    case number_text::Form::kBadHexadecimal:
      return Step::kError;
    case number_text::Form::kNotNumeric:
      return fail(in, msg::kTextNotNumeric);
    case number_text::Form::kReal:
      return stored(vars.set_real(d.variable, d.element, number.real));
    case number_text::Form::kHexadecimal:
    case number_text::Form::kInteger:
      break;
  }
  // Hexadecimal and decimal numbers are both stored as integers.
  return stored(vars.set_integer(d.variable, d.element, number.integer));
}

Step convert(Interpreter& in, const VariableReference& s, const VariableReference& d) {
  VariableStore& vars = in.variables();
  const auto st = static_cast<std::uint8_t>(vars.value_type(s.variable));
  const auto dt = static_cast<std::uint8_t>(vars.value_type(d.variable));
  // Fails when both type numbers are 2 or below, or when the types are equal; only mixed pairs
  // reach the switch.
  if ((st <= 2 && dt <= 2) || st == dt) return fail(in, msg::kCannotConvertTypes);
  switch (static_cast<ValueType>(st)) {
    case ValueType::kInteger:
      return stored(vars.set_text(d.variable, d.element,
                                  std::to_string(vars.get_integer(s.variable, s.element))));
    case ValueType::kReal:
      return stored(
          vars.set_text(d.variable, d.element, real_text(vars.get_real(s.variable, s.element))));
    case ValueType::kText:
      return text_to_number(in, text_of(in, s), d);
    default:
      // Other source types store nothing and continue.
      return Step::kNext;
  }
}

// ---- keywords 3 and 2: substring, range deletion

Step cut(Interpreter& in, const VariableReference& s, const VariableReference& d, bool keep) {
  const ValueSlots& k = in.slots();
  // The result goes to the destination when one is given, otherwise back into the source.
  const bool to_destination = k.given(kDestination);
  if (!is_text_variable(in, s.variable) || (to_destination && !is_text_variable(in, d.variable)))
    return fail(in, msg::kNotTextVariable);
  std::string text = text_of(in, s);
  // Keywords not given read 0: start 0 means the beginning, and length 0 gives an empty range.
  const auto r = sjis_text::character_range(text, k.integer(kStart), k.integer(kLength));
  if (r.error == sjis_text::RangeError::kStart)
    return fail(in, keep ? msg::kSubstringStartPastEnd : msg::kDeleteStartPastEnd);
  if (r.error == sjis_text::RangeError::kLength)
    return fail(in, keep ? msg::kSubstringLengthPastEnd : msg::kDeleteLengthPastEnd);
  const std::size_t count = r.range.end - r.range.begin;
  const std::string result =
      keep ? text.substr(r.range.begin, count) : text.erase(r.range.begin, count);
  const VariableReference& target = to_destination ? d : s;
  return stored(in.variables().set_text(target.variable, target.element, result));
}

// ---- keywords 11, 12, 7, 8, 9, 10: width and case

void edit_text(std::size_t keyword, std::string& text) {
  switch (keyword) {
    case kToFull:
      text = sjis_text::to_full_width(text);
      break;
    case kToHalf:
      text = sjis_text::to_half_width(text);
      break;
    case kUpperAscii:
      sjis::upper_ascii(text);
      break;
    case kUpper:
      sjis_text::upper_code_page(text);
      break;
    case kLowerAscii:
      sjis::lower_ascii(text);
      break;
    default:
      sjis_text::lower_code_page(text);
      break;
  }
}

Step text_edits(Interpreter& in, const VariableReference& s, const VariableReference& d) {
  const ValueSlots& k = in.slots();
  // Each given edit starts again from the source text and overwrites the destination. When the two
  // variables differ, only the last edit in this order survives.
  for (std::size_t keyword : {kToFull, kToHalf, kUpperAscii, kUpper, kLowerAscii, kLower}) {
    if (!k.given(keyword)) continue;
    if (!is_text_variable(in, s.variable) ||
        (k.given(kDestination) && !is_text_variable(in, d.variable)))
      return fail(in, msg::kNotTextVariable);
    // Without a destination the result would go to system variable 0, a number.
    if (!k.given(kDestination)) return fail(in, msg::kWrongValueType);
    std::string text = text_of(in, s);
    edit_text(keyword, text);
    if (!in.variables().set_text(d.variable, d.element, text)) return Step::kError;
  }
  return Step::kNext;
}

Step array_edits(Interpreter& in, std::uint32_t v) {
  const ValueSlots& k = in.slots();
  // Runs in the order resize, insert, delete, reset; the first failure stops the rest.
  if (k.given(kResize) && resize(in, v) != Step::kNext) return Step::kError;
  if (k.given(kInsert) && insert(in, v) != Step::kNext) return Step::kError;
  if (k.given(kDelete) && remove(in, v) != Step::kNext) return Step::kError;
  if (k.given(kReset) && reset_globals(in) != Step::kNext) return Step::kError;
  return Step::kNext;
}

}  // namespace

Step cmd_var_edit(Interpreter& in) {
  // Fills the slots that every accessor below reads.
  if (!in.decode_arguments()) return Step::kError;
  const ValueSlots& k = in.slots();
  const VariableReference s = k.reference(kSource);
  const VariableReference d = k.reference(kDestination);
  // Convert, substring and deletion exclude each other and the later edits, with priority in that
  // order. Otherwise text edits and array edits may both run in one command.
  if (k.given(kConvert)) return convert(in, s, d);
  if (k.given(kSubstring)) return cut(in, s, d, true);
  if (k.given(kDeleteRange)) return cut(in, s, d, false);
  if (text_edits(in, s, d) != Step::kNext) return Step::kError;
  // The array operations act on the source variable.
  return array_edits(in, s.variable);
}

}  // namespace mireta::vm
