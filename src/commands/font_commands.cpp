// FONT_SET changes a font slot's face and attributes (slot 0's also go to
// the message window); FONT_GET reads the font list, the message window's
// attributes, or measures a character.
#include <algorithm>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "commands/message_commands.h"
#include "text/fonts.h"

namespace mireta::commands {

using vm::next_or_error;
using vm::Step;
namespace {

// Value-slot indices of FONT_SET's keywords; font_set handles the slot, font, face and smoothing
// keywords itself and the rest through kAttributes.
enum SetKeyword : std::size_t {
  kSetSlot = 0,
  kSetFont = 1,
  kSetFace = 2,
  kSetSmoothing = 3,
  kSetColourA = 4,
  kSetColourB = 5,
  kSetGradient = 6,
  kSetRotation = 7,
  kSetCompose = 8,
  kSetSizeX = 9,
  kSetSizeY = 10,
  kSetBold = 11,
};

// Value-slot indices of FONT_GET's keywords. cmd_font_get stores its one answer in kGetResult and
// tests the query keywords in its own fixed order, so the first match ends the command.
enum GetKeyword : std::size_t {
  kGetFont = 0,
  kGetName = 1,
  kGetSmoothing = 2,
  kGetColourA = 3,
  kGetColourB = 4,
  kGetGradient = 5,
  kGetRotation = 6,
  kGetCompose = 7,
  kGetSizeX = 8,
  kGetSizeY = 9,
  kGetBold = 10,
  kGetCount = 11,
  kGetZero = 12,
  kGetScript = 13,
  kGetAdvance = 14,
  kGetHeight = 15,
  kGetText = 17,
  kGetResult = 18,
};

// Font numbers count from 1; false after 101010 or 101240.
bool check_font_number(vm::Interpreter& in, std::uint8_t slot, std::size_t k, std::int64_t number,
                       std::size_t count) {
  // Zero and negative numbers are reported with 1 as the minimum.
  if (number < 1) {
    in.messages().show_message_args_at(msg::kArgumentBelowMinimum, true, in.command_name(slot),
                                       keyword_name(in, slot, k), number, std::int64_t{1});
    return false;
  }
  // The cast is exact because number is at least 1 here; with count 3, number 4 is reported
  // against 3, and an empty list rejects every number.
  if (static_cast<std::uint64_t>(number) > count) {
    in.messages().show_message_args_at(msg::kFontNumberAboveCount, true, in.command_name(slot),
                                       keyword_name(in, slot, k), number,
                                       static_cast<std::int64_t>(count));
    return false;
  }
  return true;
}

// One attribute that FONT_SET changes in the slot and, for slot 0, in the
// message window.
struct Attribute {
  std::size_t keyword;
  std::int64_t high;                            // the range is 0..high
  std::int32_t text::GlyphStyle::*style_field;  // null: bold
  // Each row sets exactly one of wide_field and byte_field; set_attribute picks the record's field
  // and the stored width from which one is set.
  std::int32_t text::MessageAttributes::*wide_field;
  std::uint8_t text::MessageAttributes::*byte_field;
};

// Ranges: colours 0..0xFFFFFF, gradient and rotation 0..8, compose and bold 0..1, sizes 0..256.
// They bound only the compound operators, since a plain value is stored as given.
constexpr Attribute kAttributes[] = {
    {kSetColourA, 0xFFFFFF, &text::GlyphStyle::colour_a, &text::MessageAttributes::colour_a,
     nullptr},
    {kSetColourB, 0xFFFFFF, &text::GlyphStyle::colour_b, &text::MessageAttributes::colour_b,
     nullptr},
    {kSetGradient, 8, &text::GlyphStyle::gradient, nullptr, &text::MessageAttributes::gradient},
    {kSetRotation, 8, &text::GlyphStyle::rotation, nullptr, &text::MessageAttributes::rotation},
    {kSetCompose, 1, &text::GlyphStyle::compose, nullptr, &text::MessageAttributes::compose},
    {kSetSizeX, 256, &text::GlyphStyle::size_x, &text::MessageAttributes::size_x, nullptr},
    {kSetSizeY, 256, &text::GlyphStyle::size_y, &text::MessageAttributes::size_y, nullptr},
    {kSetBold, 1, nullptr, nullptr, &text::MessageAttributes::bold},
};

// Keeps the low 32 bits and reads them as signed, e.g. 0x100000005 becomes 5 and 0xFFFFFFFF
// becomes -1.
std::int32_t low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The operator of keyword k applied to `current`: plain stores the value as
// given; + clamps at the top, - at 0, * and / to the range (/ 0 keeps it).
std::int64_t attribute_value(const vm::ValueSlots& s, std::size_t k, std::int64_t current,
                             std::int64_t high) {
  // The script value is cut to 32 bits before the operator is applied. Example with high 256:
  // current 250 with + 10 gives 260 and stores 256; current 3 with - 5 gives -2 and stores 0.
  const std::int64_t value = low32(s.integer(k));
  const std::int64_t result = apply_operator(s.op(k), current, value);
  switch (s.op(k)) {
    case 0:
      return value;
    case 1:
      return std::min(result, high);
    case 2:
      return std::max<std::int64_t>(result, 0);
    case 3:
    case 4:
      return std::clamp<std::int64_t>(result, 0, high);
    // An operator code outside 0..4 leaves the attribute at its current value.
    default:
      return current;
  }
}

void set_attribute(const Attribute& a, const vm::ValueSlots& s, std::size_t slot_number,
                   text::FontSlot& slot, text::MessageAttributes& record) {
  std::int64_t current = 0;
  // Slot 0 mirrors the message window: its compound forms start from the
  // window's value; other slots from their own.
  if (slot_number == 0) {
    current = a.wide_field != nullptr ? record.*a.wide_field : record.*a.byte_field;
  } else {
    current = a.style_field != nullptr ? slot.style.*a.style_field : slot.bold;
  }
  const std::int64_t value = attribute_value(s, a.keyword, current, a.high);
  const bool byte_field = a.byte_field != nullptr;
  // Byte attributes keep only their low 8 bits, e.g. a plain bold of 257 stores 1, and the slot
  // gets the same cut value as the record; the others keep the low 32 bits.
  const std::int32_t stored = byte_field ? static_cast<std::uint8_t>(value) : low32(value);
  // Only the bold row has no GlyphStyle field, so it writes slot.bold instead.
  if (a.style_field != nullptr) {
    slot.style.*a.style_field = stored;
  } else {
    slot.bold = stored;
  }
  // Other slots change only themselves; the message window follows slot 0 alone.
  if (slot_number != 0) return;
  if (byte_field) {
    record.*a.byte_field = static_cast<std::uint8_t>(value);
  } else {
    record.*a.wide_field = stored;
  }
}

Step font_set(vm::Interpreter& in, MessageServices& services) {
  const vm::ValueSlots& s = in.slots();
  text::Fonts& fonts = services.fonts();
  // The slot keyword is applied first because every later keyword changes the current slot;
  // cmd_font_set puts the current slot back to 0 afterwards.
  if (s.given(kSetSlot)) {
    const std::int64_t number = s.integer(kSetSlot);
    // Valid slots are 0 to kFontSlotCount - 1; a bad slot ends the command before anything
    // changes.
    if (number < 0 || number >= static_cast<std::int64_t>(text::kFontSlotCount)) {
      in.messages().show_message_args_at(
          msg::kArgumentOutOfRange, true, in.command_name(qbn::kSlotFontSet),
          keyword_name(in, qbn::kSlotFontSet, kSetSlot), number, std::int64_t{0},
          static_cast<std::int64_t>(text::kFontSlotCount - 1));
      return Step::kError;
    }
    fonts.set_current_slot(static_cast<std::size_t>(number));
  }
  const std::size_t slot_number = fonts.current_slot();
  text::FontSlot& slot = fonts.slot(slot_number);
  text::MessageAttributes& record = services.message().attributes;
  if (s.given(kSetFont)) {
    const std::int64_t number = s.integer(kSetFont);
    if (!check_font_number(in, qbn::kSlotFontSet, kSetFont, number, fonts.list().size()))
      return Step::kError;
    // Font numbers are 1-based, so font 1 selects face index 0.
    slot.face = static_cast<std::size_t>(number - 1);
  }
  // A face given by name is applied after the number and overrides it when find_face finds it; a
  // name not found leaves the face unchanged with no message.
  if (s.given(kSetFace)) {
    if (auto face = text::find_face(fonts.list(), s.text(kSetFace), fonts.substitutions()))
      slot.face = *face;
  }
  if (s.given(kSetSmoothing)) {
    slot.style.smoothing = s.low_byte(kSetSmoothing);
    if (slot_number == 0) record.smoothing = s.low_byte(kSetSmoothing);
  }
  // The remaining attributes are applied in table order, each only when its keyword is given.
  for (const Attribute& a : kAttributes)
    if (s.given(a.keyword)) set_attribute(a, s, slot_number, slot, record);
  return Step::kNext;
}

// The font number FONT_GET's list queries read: keyword 0, else the current
// slot's face.
std::int64_t queried_font(vm::Interpreter& in, const text::Fonts& fonts) {
  const vm::ValueSlots& s = in.slots();
  if (s.given(kGetFont)) return s.integer(kGetFont);
  // The slot's 0-based face index becomes a 1-based font number; the caller checks the range.
  return static_cast<std::int64_t>(fonts.slot(fonts.current_slot()).face) + 1;
}

}  // namespace

Step cmd_font_set(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  MessageServices* services = in.services().find<MessageServices>();
  // Without the message services the command does nothing and the script goes on.
  if (services == nullptr) return Step::kNext;
  const Step result = font_set(in, *services);
  // Done whether font_set succeeded or failed, so the command always leaves slot 0 current.
  services->fonts().set_current_slot(0);
  return result;
}

Step cmd_font_get(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  MessageServices* services = in.services().find<MessageServices>();
  if (services == nullptr) return Step::kNext;
  const vm::ValueSlots& s = in.slots();
  // Without a result keyword there is nowhere to put an answer, so nothing is read.
  if (!s.given(kGetResult)) return Step::kNext;
  const text::MessageAttributes& a = services->message().attributes;
  text::Fonts& fonts = services->fonts();
  // The message window's attributes, not the current slot's, answer these queries; the first given
  // keyword in this order wins.
  const std::pair<std::size_t, std::int64_t> kRecord[] = {
      {kGetSmoothing, a.smoothing}, {kGetColourA, a.colour_a},  {kGetColourB, a.colour_b},
      {kGetGradient, a.gradient},   {kGetRotation, a.rotation}, {kGetCompose, a.compose},
      {kGetSizeX, a.size_x},        {kGetSizeY, a.size_y},      {kGetBold, a.bold},
  };
  for (const auto& [k, value] : kRecord)
    if (s.given(k)) return next_or_error(store_number(in, kGetResult, value));
  // The count query answers only for value 1; any other value falls through to the later queries.
  if (s.given(kGetCount) && s.integer(kGetCount) == 1)
    return next_or_error(
        store_number(in, kGetResult, static_cast<std::int64_t>(fonts.list().size())));
  if (s.given(kGetZero)) return next_or_error(store_number(in, kGetResult, 0));
  if (s.given(kGetAdvance) || s.given(kGetHeight)) {
    // The text in kGetText is measured with the message window's size, bold and smoothing; advance
    // wins when both measurements are asked for.
    const text::GlyphMetrics m =
        fonts.rasterise_glyph(s.text(kGetText), a.size_x, a.size_y, a.bold, a.smoothing);
    // Measuring can make the interpreter quit, which is checked before anything is stored.
    if (in.quitting()) return Step::kError;
    return next_or_error(store_number(in, kGetResult, s.given(kGetAdvance) ? m.advance : m.height));
  }
  const bool name = s.given(kGetName) && s.integer(kGetName) == 1;
  const bool script = s.given(kGetScript) && s.integer(kGetScript) == 1;
  if (name || script) {
    const std::int64_t f = queried_font(in, fonts);
    // The range check makes the index f - 1 below valid, e.g. font 1 reads entry 0.
    if (!check_font_number(in, qbn::kSlotFontGet, kGetFont, f, fonts.list().size()))
      return Step::kError;
    const text::FontEntry& entry = fonts.list()[static_cast<std::size_t>(f - 1)];
    // When both name and script are asked for, the name is stored.
    if (!name) return next_or_error(store_number(in, kGetResult, entry.script_flag));
    // An empty name is answered with 0, not with empty text.
    if (entry.name.empty()) return next_or_error(store_number(in, kGetResult, 0));
    return next_or_error(store_text(in, kGetResult, entry.name));
  }
  return next_or_error(store_number(in, kGetResult, 0));
}

}  // namespace mireta::commands
