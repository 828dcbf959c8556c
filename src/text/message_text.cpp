/*
 * Builds a message record and plays it back one frame at a time. The append functions copy the
 * CP932 bytes of a run into the text buffer and push one step per character: op '1' or '2', with
 * sizes, delay, colours and bold copied from the current attributes. Control and closing steps go
 * into the same op and step arrays, and end_message may spill into the reserve past kMessageSteps.
 * Each frame, MessageDisplay::step runs reveal from step_index. reveal waits out each character's
 * delay against time_base, asks break_line_check where the character goes, and draws it at the pen
 * through the GlyphDrawer, moving text_position forward in step with step_index. Once every step
 * has run, the record is cleared and the task's waiting flag is released.
 */
#include "text/message_text.h"

#include <algorithm>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/sjis.h"
#include "image/layer.h"

namespace mireta::text {
namespace {

// Packs a double-byte character with the lead byte high and the trail byte low. For example,
// code(0x82, 0x9F) is 0x829F, the form in which break_line_check compares text bytes against the
// lists.
constexpr std::uint16_t code(std::uint8_t lead, std::uint8_t trail) {
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

// Small kana and closing marks: drawn at the end of a full line rather than
// starting the next one.
constexpr std::array<std::uint16_t, 23> kLineEndChars = {
    code(0x82, 0x9F), code(0x82, 0xA1), code(0x82, 0xA3), code(0x82, 0xA5),  // ぁぃぅぇ
    code(0x82, 0xA7), code(0x82, 0xE1), code(0x82, 0xE3), code(0x82, 0xE5),  // ぉゃゅょ
    code(0x82, 0xC1), code(0x83, 0x40), code(0x83, 0x42), code(0x83, 0x44),  // っァィゥ
    code(0x83, 0x46), code(0x83, 0x48), code(0x83, 0x83), code(0x83, 0x85),  // ェォャュ
    code(0x83, 0x87), code(0x83, 0x62), code(0x81, 0x42), code(0x81, 0x41),  // ョッ。、
    code(0x81, 0x76), code(0x81, 0x78), code(0x81, 0x6A),                    // 」』）
};
// Opening brackets: not left alone near the end of a line.
constexpr std::array<std::uint16_t, 3> kOpeningChars = {code(0x81, 0x75), code(0x81, 0x77),
                                                        code(0x81, 0x69)};  // 「『（
constexpr std::uint16_t kExclamation = code(0x81, 0x49);                    // ！
constexpr std::uint16_t kQuestion = code(0x81, 0x48);                       // ？

// A linear search; the lists hold at most 23 codes.
template <std::size_t N>
bool listed(const std::array<std::uint16_t, N>& list, std::uint16_t c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

// Fits an int32 attribute into a step's int16 field, so 40000 becomes 32767 and -40000 becomes
// -32768.
std::int16_t clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

// The steps the text commands may fill (the reserve is for closing steps).
bool room_for_steps(const MessageText& m, std::size_t count, std::size_t limit) {
  // Text commands pass kMessageSteps as the limit; end_message passes kStepCapacity so its closing
  // steps can use the reserve.
  return static_cast<std::size_t>(m.step_count) + count <= limit;
}

// Counts characters by their CP932 length, which equals the number of steps append_characters will
// push for the run.
std::size_t count_chars(std::string_view run) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < run.size(); i += sjis::char_length(run, i)) ++n;
  return n;
}

// Each push rewrites the NUL right after the last op. ops has kStepCapacity + 1 slots so that NUL
// still fits when the reserve is full.
void push_step(MessageText& m, char op, const TextStep& step) {
  const auto i = static_cast<std::size_t>(m.step_count);
  m.ops[i] = op;
  m.steps[i] = step;
  m.ops[i + 1] = '\0';
  ++m.step_count;
}

// Copies the current attributes into the step, so later attribute changes leave characters already
// appended as they were.
TextStep character_step(const MessageText& m, bool double_byte) {
  const MessageAttributes& a = m.attributes;
  TextStep s;
  s.size_x = clamp16(a.size_x);
  s.size_y = clamp16(a.size_y);
  const std::int16_t delay = step_delay(m.delay);
  // A single-byte character waits half as long: with a delay of 50 ms, a '2' step gets 50 and a
  // '1' step gets 25.
  s.delay = double_byte ? delay : static_cast<std::int16_t>(delay / 2);
  s.colour_a = a.colour_a;
  s.colour_b = a.colour_b;
  s.gradient = a.gradient;
  s.rotation = a.rotation;
  s.bold = a.bold;
  return s;
}

// Appends the characters of `run` (already checked to fit) as text and steps.
void append_characters(MessageText& m, std::string_view run, bool printable_only) {
  // Writes straight after the current text; the caller has already checked that the run and the
  // NUL fit.
  char* out = m.text.data() + m.text_length;
  for (std::size_t i = 0; i < run.size();) {
    const std::size_t length = sjis::char_length(run, i);
    const bool double_byte = length == 2;
    if (double_byte) {
      out[0] = run[i];
      out[1] = run[i + 1];
    } else {
      const auto b = static_cast<std::uint8_t>(run[i]);
      // For value text, single-byte control bytes and bytes above 126 become spaces; double-byte
      // characters are copied unchanged.
      out[0] = printable_only && (b < 32 || b > 126) ? ' ' : run[i];
    }
    out += length;
    push_step(m, double_byte ? kOpDouble : kOpSingle, character_step(m, double_byte));
    i += length;
  }
  // Each loop pass writes exactly `length` bytes, so the text grows by the run's size; the NUL is
  // written again after every append.
  m.text_length += static_cast<std::int32_t>(run.size());
  m.text[static_cast<std::size_t>(m.text_length)] = '\0';
}

}  // namespace

// The whole run is rejected, and nothing is written, when the text would reach the byte kept for
// the NUL or the steps would pass kMessageSteps. For example, text_length 8180 plus an 11-byte run
// gives 8191, which is >= 8191, so the result is kFull.
AppendResult append_text(MessageText& m, std::string_view run) {
  if (static_cast<std::size_t>(m.text_length) + run.size() >= kMessageTextBytes - 1 ||
      !room_for_steps(m, count_chars(run), kMessageSteps))
    return AppendResult::kFull;
  append_characters(m, run, false);
  return AppendResult::kAppended;
}

// Uses a limit one byte tighter than append_text. The fullness checks come before the length
// limit, so an over-long value on a nearly full record reports kFull rather than kTooLong.
AppendResult append_value_text(MessageText& m, std::string_view formatted) {
  if (static_cast<std::size_t>(m.text_length) + formatted.size() >= kMessageTextBytes - 2 ||
      !room_for_steps(m, count_chars(formatted), kMessageSteps))
    return AppendResult::kFull;
  if (formatted.size() > kValueTextLimit) return AppendResult::kTooLong;
  append_characters(m, formatted, true);
  return AppendResult::kAppended;
}

// Click and newline steps record the current sizes; reveal moves the pen down by a newline's
// size_y. Page steps keep zero sizes.
AppendResult append_control(MessageText& m, char op) {
  if (!room_for_steps(m, 1, kMessageSteps)) return AppendResult::kFull;
  TextStep s;
  if (op == kOpClick || op == kOpNewline || op == kOpNewlineLower) {
    s.size_x = clamp16(m.attributes.size_x);
    s.size_y = clamp16(m.attributes.size_y);
  }
  push_step(m, op, s);
  return AppendResult::kAppended;
}

// Gathers up to four closing ops. In mode 0 only 'E' is collected; otherwise the enabled auto ops
// come in the order click, newline, page, followed by 'E'. The room check runs before anything is
// pushed or clear_pending is set, so either all the closing ops are written or none is.
AppendResult end_message(MessageText& m) {
  std::array<char, 4> closing{};
  std::size_t count = 0;
  if (m.mode != 0) {
    if (m.auto_wait != 0) closing[count++] = kOpClick;
    if (m.auto_newline != 0) closing[count++] = kOpNewline;
    if (m.auto_page != 0) closing[count++] = kOpPage;
  }
  closing[count++] = kOpEnd;
  if (!room_for_steps(m, count, kStepCapacity)) return AppendResult::kFull;
  // In mode 0 the message is discarded: MessageDisplay::step clears it as soon as it finds a mode
  // other than 1.
  if (m.mode == 0) m.clear_pending = 1;
  for (std::size_t i = 0; i < count; ++i) {
    TextStep s;
    // The closing newline needs only size_y, which reveal adds to pen_y.
    if (closing[i] == kOpNewline) s.size_y = clamp16(m.attributes.size_y);
    push_step(m, closing[i], s);
  }
  return AppendResult::kAppended;
}

// Returns at once unless clear_pending is set. end_message sets it in mode 0, step sets it after a
// message has run, and a fresh record starts with it set.
void clear_message(MessageText& m) {
  if (m.clear_pending == 0) return;
  m.clear_pending = 0;
  // Only what was used needs zeroing: the rest is zero already.
  std::fill_n(m.text.begin(), m.text_length + 1, '\0');
  std::fill_n(m.ops.begin(), m.step_count + 1, '\0');
  // steps has no slot for the NUL op, so the count is capped at kStepCapacity.
  std::fill_n(m.steps.begin(), std::min<std::size_t>(m.step_count + 1, kStepCapacity), TextStep{});
  m.text_length = 0;
  m.step_count = 0;
  m.text_position = 0;
  m.step_index = 0;
  // The next reveal takes time_base from the first frame of the new message.
  m.reset_timer = 1;
}

// Values at or below 0, and at or above kNoKey, are stored as kNoKey: 0 and 2000 both become 1023,
// while 17 stays 17.
std::int32_t stored_key(std::int64_t value) {
  return value <= 0 || value >= kNoKey ? kNoKey : static_cast<std::int32_t>(value);
}

// Negative delays become 0 and long ones become 32767, so every value fits the int16 step field.
std::int16_t step_delay(std::int64_t delay_ms) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(delay_ms, 0, kMaxStepDelay));
}

// ---- the display

namespace {

// With just_pressed, a key counts only in its first held frame (held == 1), so holding an advance
// key does not repeat. Otherwise any positive count matches, which lets a skip key act on every
// frame it is held.
bool any_held(const KeyFrames& keys, const std::array<std::int32_t, kKeyCount>& list,
              bool just_pressed) {
  for (const std::int32_t key : list) {
    const std::int64_t held = keys.held_frames(key);
    if (just_pressed ? held == 1 : held > 0) return true;
  }
  return false;
}

// The number of text bytes a character step uses: 2 for '2', 1 otherwise.
std::size_t step_length(char op) {
  return op == kOpDouble ? 2 : 1;
}

}  // namespace

// Skip keys act before the steps run: they release a click wait or set instant, so delays are
// ignored. After the steps run, a fresh advance press or a held skip key does the same, but
// instant is set only while steps remain. The task is released only once step_index has reached
// step_count.
void MessageDisplay::step(std::uint8_t& task_waiting, std::uint32_t now_ms) {
  MessageText& m = message;
  // When no task is waiting on a message, nothing advances.
  if (task_waiting == 0) return;
  // A mode other than 1 shows nothing: whatever is pending is cleared and the task continues in
  // the same frame.
  if (m.mode != 1) {
    clear_message(m);
    task_waiting = 0;
    return;
  }
  const bool skipping = any_held(keys, m.skip_keys, false);
  if (skipping) {
    if (m.waiting_for_click != 0) {
      m.reset_timer = 1;
      m.waiting_for_click = 0;
      ++m.step_index;
    } else {
      m.instant = 1;
    }
  }
  // run_steps returns false after an unknown op. The task then stays waiting and the record is
  // left as it is.
  if (!run_steps(now_ms)) return;
  if (m.step_count > 0 && (skipping || any_held(keys, m.advance_keys, true))) {
    if (m.waiting_for_click != 0) {
      m.reset_timer = 1;
      m.waiting_for_click = 0;
      ++m.step_index;
    } else if (m.step_index < m.step_count) {
      m.instant = 1;
    }
  }
  if (m.step_index < m.step_count) return;
  // A message that had steps is marked for clearing once shown. With no steps processed,
  // clear_pending keeps its earlier value.
  if (m.step_index > 0) m.clear_pending = 1;
  clear_message(m);
  task_waiting = 0;
}

namespace {

// Per-step attributes are combined with smoothing and compose, which are read from the record at
// draw time and so apply to every character of the message.
GlyphStyle step_style(const MessageText& m, const TextStep& s) {
  GlyphStyle style;
  style.colour_a = s.colour_a;
  style.colour_b = s.colour_b;
  style.gradient = s.gradient;
  style.rotation = s.rotation;
  style.size_x = s.size_x;
  style.size_y = s.size_y;
  style.smoothing = m.attributes.smoothing;
  style.compose = m.attributes.compose;
  return style;
}

}  // namespace

// Draws the character at text_position with the step's style and moves the pen right by the
// advance that draw returns. If fewer than `length` bytes remain, text_position jumps to the end
// and nothing is drawn.
void MessageDisplay::draw_at_pen(std::size_t index, image::PixelImage& layer) {
  MessageText& m = message;
  const std::size_t length = step_length(m.ops[index]);
  const auto position = static_cast<std::size_t>(m.text_position);
  if (position + length > static_cast<std::size_t>(m.text_length)) {
    m.text_position = m.text_length;  // nothing left: the text was dropped at the bottom
    return;
  }
  const std::string_view character(m.text.data() + position, length);
  m.pen_x += drawer.draw(character, step_style(m, m.steps[index]), m.steps[index].bold, m.pen_x,
                         m.pen_y, layer);
  m.text_position += static_cast<std::int32_t>(length);
  drawn_ = true;
}

// Any step that changes pixels sets drawn_, so the target is marked dirty at most once per call.
bool MessageDisplay::run_steps(std::uint32_t now_ms) {
  drawn_ = false;
  const bool ok = reveal(now_ms);
  if (drawn_) image::mark_dirty(*target);
  return ok;
}

// Processes steps until a delay is not yet due, a click wait, an unknown op or the last step.
// Without a layer that has pixels, character steps move text_position forward with no delay and no
// drawing, and page steps only reset the pen.
bool MessageDisplay::reveal(std::uint32_t now_ms) {
  MessageText& m = message;
  image::PixelImage* layer =
      target != nullptr && target->layer != nullptr && !target->layer->image.pixels.empty()
          ? &target->layer->image
          : nullptr;
  while (m.step_index < m.step_count) {
    // After a reset, the first pending step measures its delay from now.
    if (m.reset_timer != 0) {
      m.reset_timer = 0;
      m.time_base = now_ms;
    }
    const auto i = static_cast<std::size_t>(m.step_index);
    switch (m.ops[i]) {
      case kOpSingle:
      case kOpDouble:
        if (layer == nullptr) {
          // Nothing to draw on: the character passes unseen.
          m.text_position = std::min<std::int32_t>(
              m.text_position + static_cast<std::int32_t>(step_length(m.ops[i])), m.text_length);
          break;
        }
        // The first character (text_position 0) and instant mode skip the delay. time_base moves
        // forward by exactly the delay rather than jumping to now, so a late frame catches up:
        // with a 50 ms delay and 120 ms elapsed, two characters are drawn and 20 ms carry over.
        if (m.instant == 0 && m.text_position != 0) {
          const auto delay =
              static_cast<std::uint32_t>(std::max<std::int16_t>(m.steps[i].delay, 0));
          if (now_ms - m.time_base < delay) return true;  // wrap-safe
          m.time_base += delay;
        }
        // break_line_check may move the pen to a new line before the draw. For "！？" it draws both
        // characters and advances step_index itself, so the increment below moves past the second
        // one.
        switch (break_line_check()) {
          case LineBreak::kDraw:
            draw_at_pen(i, *layer);
            break;
          case LineBreak::kHandled:
            drawn_ = true;
            break;
          case LineBreak::kDropped:
            break;
        }
        break;
      // step_index stays on the 'C'; step moves past it when the click or skip comes. Instant mode
      // ends at the wait.
      case kOpClick:
        m.waiting_for_click = 1;
        m.instant = 0;
        return true;
      case kOpEnd:
        break;
      case kOpPage:
      case kOpPageLower:
        // A page clears the whole layer to zero and returns the pen to the top left.
        if (layer != nullptr) {
          std::fill(layer->pixels.begin(), layer->pixels.end(), std::uint8_t{0});
          drawn_ = true;
        }
        m.pen_x = 0;
        m.pen_y = 0;
        break;
      case kOpNewline:
      case kOpNewlineLower:
        m.pen_x = 0;
        m.pen_y += m.steps[i].size_y;
        break;
      default:
        // Reports the op and stops. step_index stays on that op, so every later call stops there
        // too.
        messages.show_message(msg::kBadMessageStep, true);
        return false;
    }
    ++m.step_index;
  }
  // Reaching the last step ends instant mode.
  m.instant = 0;
  return true;
}

// Decides by the room left to the right edge, in multiples of the step's size_x plus 2 pixels.
// With less than one width left, the line always breaks. With less than two, it breaks unless the
// character is listed in kLineEndChars, which may end the line. With less than four, a character
// listed in kOpeningChars breaks early and "！？" is drawn as a pair. For example, with width 640,
// sx 20 and pen_x 600, 600 + 2 + 40 = 642 >= 640, so '。' stays on the line while 'あ' breaks.
LineBreak MessageDisplay::break_line_check() {
  MessageText& m = message;
  image::PixelImage& layer = target->layer->image;
  const auto i = static_cast<std::size_t>(m.step_index);
  const auto count = static_cast<std::size_t>(m.step_count);
  const TextStep& s = m.steps[i];
  const std::int64_t width = layer.width;
  const std::int64_t height = layer.height;
  const std::int64_t sx = s.size_x;
  // The following step's size Y: 0 for the last step and for steps without sizes.
  const std::int64_t next_sy = i + 1 < count ? m.steps[i + 1].size_y : 0;
  // Text is dropped once the next step's height no longer fits, that is, once pen_y + next_sy + 2
  // reaches the layer height. Moving text_position to the end leaves later steps nothing to draw.
  const auto at_bottom = [&] {
    if (std::int64_t{m.pen_y} + next_sy + 2 < height) return false;
    m.text_position = m.text_length;
    return true;
  };
  if (at_bottom()) return LineBreak::kDropped;

  const bool double_byte = m.ops[i] == kOpDouble;
  const auto position = static_cast<std::size_t>(m.text_position);
  const auto char_at = [&](std::size_t at) -> std::uint16_t {
    // Returns 0 when fewer than two bytes remain, so a cut-off character matches no list.
    if (at + 2 > static_cast<std::size_t>(m.text_length)) return 0;
    return code(static_cast<std::uint8_t>(m.text[at]), static_cast<std::uint8_t>(m.text[at + 1]));
  };
  const std::uint16_t c = double_byte ? char_at(position) : 0;
  const std::int64_t x = m.pen_x;
  bool break_line = false;
  if (x + 2 + sx >= width) {
    break_line = true;
  } else if (x + 2 + 2 * sx >= width) {
    break_line = !(double_byte && listed(kLineEndChars, c));
  } else if (x + 2 + 4 * sx >= width && double_byte) {
    if (c == kExclamation && i + 1 < count && m.ops[i + 1] == kOpDouble &&
        char_at(position + 2) == kQuestion) {
      // "！？" stays together on this line, each with its own step's attributes.
      draw_at_pen(i, layer);
      // Advances step_index for the first character of the pair; reveal's own increment then moves
      // past the second.
      ++m.step_index;
      draw_at_pen(i + 1, layer);
      return LineBreak::kHandled;
    }
    break_line = listed(kOpeningChars, c);
  }
  if (!break_line) return LineBreak::kDraw;
  // The break moves the pen down by this step's size_y, clamped to int32, and then checks the
  // bottom again at the new line.
  m.pen_x = 0;
  m.pen_y = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{m.pen_y} + s.size_y, INT32_MIN, INT32_MAX));
  if (at_bottom()) return LineBreak::kDropped;
  return LineBreak::kDraw;
}

}  // namespace mireta::text
