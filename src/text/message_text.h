// The message window: one record that the message commands fill with
// character steps and control steps, and the per-frame display that reveals
// it on the target layer at the game's speed, breaks Japanese lines, waits
// for clicks and turns pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/object_node.h"
#include "image/pixel_image.h"
#include "text/glyph_copy.h"

namespace mireta {
class Messages;
}

namespace mireta::text {

// The text holds 8,191 bytes and its NUL.
inline constexpr std::size_t kMessageTextBytes = 8192;
// Steps appended by the text commands; the closing steps of MESSAGE_END and
// the NUL op go into the reserve behind them, so a full buffer still closes.
inline constexpr std::size_t kMessageSteps = 8192;
inline constexpr std::size_t kStepReserve = 8;
inline constexpr std::size_t kStepCapacity = kMessageSteps + kStepReserve;
// The longest MESSAGE_VALUE text.
inline constexpr std::size_t kValueTextLimit = 1024;
inline constexpr std::int32_t kMaxStepDelay = 32767;
// A key number no key reports.
inline constexpr std::int32_t kNoKey = 1023;
inline constexpr std::size_t kKeyCount = 4;

// Step ops ('R'/'r' and 'P'/'p' act alike; scripts can tell them apart).
inline constexpr char kOpSingle = '1';
inline constexpr char kOpDouble = '2';
inline constexpr char kOpClick = 'C';
inline constexpr char kOpEnd = 'E';
inline constexpr char kOpPage = 'P';
inline constexpr char kOpPageLower = 'p';
inline constexpr char kOpNewline = 'R';
inline constexpr char kOpNewlineLower = 'r';

struct TextStep {
  std::int16_t size_x = 0;
  std::int16_t size_y = 0;
  std::int16_t delay = 0;  // ms
  std::int32_t colour_a = 0;
  std::int32_t colour_b = 0;
  std::uint8_t gradient = 0;
  std::uint8_t rotation = 0;
  std::uint8_t bold = 0;
};

// The attributes each new character step takes (slot 0 writes them too).
struct MessageAttributes {
  std::int32_t size_x = 20;
  std::int32_t size_y = 20;
  std::int32_t colour_a = 0xFFFFFF;
  std::int32_t colour_b = -1;  // -1: colour A
  std::uint8_t gradient = 1;
  std::uint8_t rotation = 0;
  std::uint8_t bold = 0;
  std::uint8_t compose = 0;
  std::uint8_t smoothing = 1;  // for every character of the message
};

struct MessageText {
  std::uint8_t mode = 1;   // 1: messages are shown; else discarded when they end
  std::int32_t delay = 0;  // ms per double-byte character; half for single-byte ones
  std::int32_t auto_newline = 1;
  std::int32_t auto_page = 1;
  std::int32_t auto_wait = 1;
  std::int32_t pen_x = 0;
  std::int32_t pen_y = 0;
  MessageAttributes attributes;
  std::uint8_t waiting_for_click = 0;
  std::uint8_t clear_pending = 1;
  std::uint8_t reset_timer = 0;

  std::array<char, kMessageTextBytes> text{};  // NUL-terminated
  std::int32_t text_length = 0;
  std::array<char, kStepCapacity + 1> ops{};  // one op per step, NUL after the last
  std::array<TextStep, kStepCapacity> steps{};
  std::int32_t step_count = 0;
  std::int32_t text_position = 0;  // byte offset of the next character to reveal
  std::int32_t step_index = 0;     // the next step to process

  // The display's state between frames.
  std::uint8_t instant = 0;  // reveal without delays up to the next click wait
  std::uint32_t time_base = 0;
  std::array<std::int32_t, kKeyCount> advance_keys{1, 13, kNoKey, kNoKey};
  std::array<std::int32_t, kKeyCount> skip_keys{17, kNoKey, kNoKey, kNoKey};

  std::string_view text_view() const {
    return {text.data(), static_cast<std::size_t>(text_length)};
  }
  std::string_view op_string() const { return {ops.data(), static_cast<std::size_t>(step_count)}; }
};

enum class AppendResult : std::uint8_t {
  kAppended,
  kFull,     // the text or the steps would overflow (102000)
  kTooLong,  // a value's text is over 1,024 bytes (102030)
};

// MESSAGE_TEXT: the run's characters with the current attributes. A lead
// byte at the end of the run is one single-byte character.
AppendResult append_text(MessageText& m, std::string_view run);
// MESSAGE_VALUE: as append_text, single-byte characters below 32 and above
// 126 shown as spaces.
AppendResult append_value_text(MessageText& m, std::string_view formatted);
// A control step ('C', 'R', 'r' with the current sizes; 'P', 'p' without).
AppendResult append_control(MessageText& m, char op);
// MESSAGE_END's closing steps: 'C' (auto wait), 'R' (auto newline) and 'P'
// (auto page) when the mode is nonzero, clear-pending when it is 0, then 'E'.
// They may use the reserve; kFull only when even that is used up.
AppendResult end_message(MessageText& m);
// When clear-pending is set: empties the text and the steps and restarts
// the timer. The pen, the attributes and the target stay.
void clear_message(MessageText& m);
// A key number as MESSAGE_SETUP stores it: 0 and numbers outside the input
// table are no key.
std::int32_t stored_key(std::int64_t value);
// The record's delay as a step keeps it.
std::int16_t step_delay(std::int64_t delay_ms);

// Draws one character (CP932, one or two bytes) into a layer's pixels; the
// advance.
class GlyphDrawer {
 public:
  virtual ~GlyphDrawer() = default;
  virtual std::int32_t draw(std::string_view character, const GlyphStyle& style, std::int32_t bold,
                            std::int64_t x, std::int64_t y, image::PixelImage& layer) = 0;
};

// How many frames a key has been held (0 or below: up); 1 in the frame it
// went down.
class KeyFrames {
 public:
  virtual ~KeyFrames() = default;
  virtual std::int64_t held_frames(std::int32_t key) const = 0;
};

enum class LineBreak : std::uint8_t {
  kDraw,     // draw the character at the pen (after a break, at the new line)
  kHandled,  // drawn here already ("！？" together)
  kDropped,  // past the bottom: the rest of the text is dropped
};

class MessageDisplay {
 public:
  // `target` is the layer receiving the text (null: none).
  MessageDisplay(MessageText& m, image::ObjectNode* layer_node, GlyphDrawer& glyphs,
                 const KeyFrames& key_frames, Messages& sink)
      : message(m), target(layer_node), drawer(glyphs), keys(key_frames), messages(sink) {}

  MessageText& message;
  image::ObjectNode* const target;
  GlyphDrawer& drawer;
  const KeyFrames& keys;
  Messages& messages;

  // The per-frame step for a task whose waiting-for-message flag is
  // `task_waiting`: reveals what is due at `now_ms`, clears the flag once
  // the message has been shown to its end.
  void step(std::uint8_t& task_waiting, std::uint32_t now_ms);
  // The steps due at `now_ms` (stops at a click wait); false after 900010.
  bool run_steps(std::uint32_t now_ms);
  // The line-breaking rules for the character step at the step index.
  LineBreak break_line_check();

 private:
  bool reveal(std::uint32_t now_ms);
  void draw_at_pen(std::size_t index, image::PixelImage& layer);
  bool drawn_ = false;
};

}  // namespace mireta::text
