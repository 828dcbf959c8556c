// The message window: MESSAGE_TEXT and MESSAGE_VALUE append characters,
// MESSAGE_SETUP sets the window and appends control steps, MESSAGE_END
// closes the message and makes the task wait while the display reveals it,
// MESSAGE_GET reads the window's state.
#include "commands/message_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "image/layer.h"
#include "image/object_trees.h"
#include "input/input_table.h"
#include "text/font_glyph_drawer.h"

namespace mireta::commands {

using vm::next_or_error;
using vm::Step;
namespace {

// The input table's frame counts; with no table no key is down.
class TableKeys final : public text::KeyFrames {
 public:
  explicit TableKeys(const input::InputTable* table) : table_(table) {}
  // Reads frame counts straight from the table; without a table every key reads 0 frames held.
  std::int64_t held_frames(std::int32_t key) const override {
    return table_ != nullptr ? table_->held_frames(key) : 0;
  }

 private:
  const input::InputTable* table_;
};

// Returns null when no MessageServices is attached; each command then returns kNext once its
// arguments are decoded, without touching the message.
MessageServices* message_services(vm::Interpreter& in) {
  return in.services().find<MessageServices>();
}

// Shows the full-buffer message and makes the calling command fail.
Step report_full(vm::Interpreter& in) {
  in.messages().show_message_at(msg::kMessageTextFull, true);
  return Step::kError;
}

// Maps an append result to the command's step: an append continues, while a full buffer or a
// too-long value shows its message and fails. The final return covers values outside the enum.
Step appended(vm::Interpreter& in, text::AppendResult result) {
  switch (result) {
    case text::AppendResult::kAppended:
      return Step::kNext;
    case text::AppendResult::kFull:
      return report_full(in);
    case text::AppendResult::kTooLong:
      in.messages().show_message_at(msg::kMessageValueTooLong, true);
      return Step::kError;
  }
  return Step::kError;
}

// ---- MESSAGE_VALUE

// The value's text: decimal digits, "%f", or the text itself. Numbers are
// formatted into a buffer of their own size, so no value can overrun it.
void format_value(vm::Interpreter& in, const vm::ValueSlot& arg, std::string& out) {
  // Handles kind 2 as a real printed with %f. The first snprintf only measures; the buffer gets
  // one more byte for the terminator, and the last resize drops it. For 1.5, the measure is 8
  // ("1.500000"), the text is printed into 9 bytes and trimmed back to 8.
  vm::Evaluator& ev = in.evaluator();
  out.clear();
  switch (arg.kind) {
    case 2: {
      const double v = ev.real(arg.raw, arg.kind);
      const int length = std::snprintf(nullptr, 0, "%f", v);
      // Leaves out empty when snprintf reports an error or nothing to write.
      if (length <= 0) return;
      out.resize(static_cast<std::size_t>(length) + 1);
      std::snprintf(out.data(), out.size(), "%f", v);
      out.resize(static_cast<std::size_t>(length));
      return;
    }
    case 3:
    case 4:
      // Has the evaluator copy kinds 3 and 4 as text.
      ev.text(arg.raw, arg.kind, out);
      return;
    default: {
      const std::int64_t v = ev.integer(arg.raw, arg.kind);
      // Sizes the buffer to fit any 64-bit integer in decimal: at most 19 digits plus a minus
      // sign.
      char digits[24];
      const auto end = std::to_chars(std::begin(digits), std::end(digits), v).ptr;
      out.assign(digits, end);
      return;
    }
  }
}

// ---- MESSAGE_SETUP

enum SetupKeyword : std::size_t {
  // Numbers MESSAGE_SETUP's keyword slots. Advance keys start at slot 2 and skip keys at slot 6,
  // one slot per key as the loop over text::kKeyCount reads them.
  kSetupLayer = 0,
  kSetupMode = 1,
  kFirstAdvanceKey = 2,  // 2-5
  kFirstSkipKey = 6,     // 6-9
  kSetupDelay = 10,
  kSetupNewline = 11,
  kSetupPage = 12,
  kSetupNewlineLower = 13,
  kSetupPageLower = 14,
  kSetupWait = 15,
  kSetupClear = 16,
  kSetupAutoNewline = 17,
  kSetupAutoPage = 18,
  kSetupAutoWait = 19,
};

// Counts a switch as on only when it is given and equal to exactly 1; 0, 2 or any other value
// leaves it off.
bool switched(const vm::ValueSlots& s, std::size_t k) {
  return s.given(k) && s.integer(k) == 1;
}

// Keeps the low 32 bits as a signed value: 0x100000005 becomes 5 and 0xFFFFFFFF becomes -1.
std::int32_t low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Moves the message-layer mark: the previous target's layer is cleared before the new node's is
// set, so the mark follows the target. A failed lookup returns kError without reporting anything
// further; a missing node, or a node without a layer, reports the path.
Step set_target_layer(vm::Interpreter& in, MessageServices&, std::string_view path) {
  bool failed = false;
  image::ObjectNode* node = find_leaf(in, path, failed);
  if (failed) return Step::kError;
  if (node == nullptr || node->layer == nullptr) {
    report_missing_layer(in, qbn::kSlotMessageSetup, path);
    return Step::kError;
  }
  image::LayerLinks& links = in.trees().links;
  if (links.message_target != nullptr && links.message_target->layer != nullptr)
    links.message_target->layer->is_message_layer = 0;
  links.message_target = node;
  node->layer->is_message_layer = 1;
  return Step::kNext;
}

// ---- MESSAGE_GET

enum GetKeyword : std::size_t {
  kGetMode = 1,
  kGetPenX = 2,
  kGetPenY = 3,
  kGetWaiting = 4,
  kGetAutoNewline = 5,
  kGetAutoPage = 6,
  kGetAutoWait = 7,
  kGetResult = 8,
};

}  // namespace

// ---- the services

MessageServices::MessageServices(text::Fonts& fonts, const input::InputTable* keys)
    : MessageServices(std::make_unique<text::MessageText>(), fonts, keys) {}

// Allocates the message record without throwing, so an out-of-memory record shows up as a null
// result; the services object itself is created with ordinary new.
std::unique_ptr<MessageServices> MessageServices::make(text::Fonts& fonts,
                                                       const input::InputTable* keys) {
  std::unique_ptr<text::MessageText> message(new (std::nothrow) text::MessageText());
  if (!message) return nullptr;
  return std::unique_ptr<MessageServices>(new MessageServices(std::move(message), fonts, keys));
}

// Starts drawer_ and keys_ on the owned font drawer and table keys; use_drawer and use_keys only
// repoint them, so the owned objects stay alive. Members initialise in declaration order, so the
// unique_ptrs exist before these pointers read them.
MessageServices::MessageServices(std::unique_ptr<text::MessageText> message, text::Fonts& fonts,
                                 const input::InputTable* keys)
    : message_(std::move(message)),
      fonts_(fonts),
      font_drawer_(std::make_unique<text::FontGlyphDrawer>(fonts)),
      table_keys_(std::make_unique<TableKeys>(keys)),
      drawer_(font_drawer_.get()),
      keys_(table_keys_.get()) {
  text::clear_message(*message_);  // clear-pending starts set
}

MessageServices::~MessageServices() = default;

std::string_view MessageServices::system_text(std::uint32_t v) const {
  // Both buffers read as scripts see them: up to their NUL.
  const text::MessageText& m = *message_;
  // Selects the buffer by v: 122 reads the text buffer, and any other value reads the control-step
  // buffer.
  const std::string_view buffer = v == 122 ? std::string_view(m.text.data(), m.text.size())
                                           : std::string_view(m.ops.data(), m.ops.size());
  // Keeps the whole buffer when there is no NUL, because find returns npos and min falls back to
  // the size.
  return buffer.substr(0, std::min(buffer.find('\0'), buffer.size()));
}

// Cuts values that are too long: text keeps one byte for its NUL, so at most kMessageTextBytes - 1
// bytes are copied. The step buffer copies up to kStepCapacity bytes and writes the NUL at that
// index.
void MessageServices::set_system_text(std::uint32_t v, std::string_view value) {
  // Only the bytes are replaced; lengths and steps stay as they are.
  text::MessageText& m = *message_;
  if (v == 122) {
    const std::size_t n = std::min(value.size(), text::kMessageTextBytes - 1);
    std::copy_n(value.begin(), n, m.text.begin());
    m.text[n] = '\0';
  } else {
    const std::size_t n = std::min(value.size(), text::kStepCapacity);
    std::copy_n(value.begin(), n, m.ops.begin());
    m.ops[n] = '\0';
  }
}

// Runs only for a task waiting on a message, and only after install_message_commands has set
// interpreter_. Each call builds a fresh MessageDisplay over the shared record, the current target
// node, the drawer and the keys, then advances it to the host's current time.
void MessageServices::display_step(vm::TaskRecord& task) {
  if (task.message_wait == 0 || interpreter_ == nullptr) return;
  text::MessageDisplay display(*message_, interpreter_->trees().links.message_target, *drawer_,
                               *keys_, interpreter_->messages());
  display.step(task.message_wait, interpreter_->host().now_ms());
}

// ---- the commands

Step cmd_message_text(vm::Interpreter& in) {
  // Decodes arguments before the services check, so a bad argument fails even when no message
  // window is attached.
  if (!in.decode_arguments()) return Step::kError;
  MessageServices* services = message_services(in);
  if (services == nullptr) return Step::kNext;
  // Appends keyword 0's raw expression bytes as they are, without evaluating them.
  const vm::ExpressionBytes run = in.slots().keyword(0).raw;
  return appended(in, text::append_text(
                          services->message(),
                          std::string_view(reinterpret_cast<const char*>(run.data()), run.size())));
}

Step cmd_message_value(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  MessageServices* services = message_services(in);
  if (services == nullptr || !in.slots().given(0)) return Step::kNext;
  // Formats into the interpreter's scratch text and checks for evaluation errors before appending,
  // so a failed read appends nothing.
  std::string& formatted = in.scratch_text();
  format_value(in, in.slots().keyword(0), formatted);
  if (!in.evaluator().succeeded()) return Step::kError;
  return appended(in, text::append_value_text(services->message(), formatted));
}

Step cmd_message_setup(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  MessageServices* services = message_services(in);
  if (services == nullptr) return Step::kNext;
  text::MessageText& m = services->message();
  const vm::ValueSlots& s = in.slots();
  // Sets the layer first, so a failed lookup returns before any other setting changes.
  if (s.given(kSetupLayer)) {
    if (const Step set = set_target_layer(in, *services, s.text(kSetupLayer)); set != Step::kNext)
      return set;
  }
  // Stores only the low byte of the value in mode.
  if (s.given(kSetupMode)) m.mode = s.low_byte(kSetupMode);
  for (std::size_t k = 0; k < text::kKeyCount; ++k) {
    if (s.given(kFirstAdvanceKey + k))
      m.advance_keys[k] = text::stored_key(s.integer(kFirstAdvanceKey + k));
    if (s.given(kFirstSkipKey + k)) m.skip_keys[k] = text::stored_key(s.integer(kFirstSkipKey + k));
  }
  if (s.given(kSetupDelay)) m.delay = low32(s.integer(kSetupDelay));
  // Appends a click step for Wait. With a nonzero mode the command returns kWait here, so newline,
  // page, clear and auto settings given in the same call are skipped.
  if (switched(s, kSetupWait)) {
    if (text::append_control(m, text::kOpClick) != text::AppendResult::kAppended)
      return report_full(in);
    if (m.mode != 0) return Step::kWait;
  }
  // Appends control steps in this fixed order, whatever order the script gives them in.
  constexpr std::pair<std::size_t, char> kControls[] = {
      {kSetupNewline, text::kOpNewline},
      {kSetupPage, text::kOpPage},
      {kSetupNewlineLower, text::kOpNewlineLower},
      {kSetupPageLower, text::kOpPageLower},
  };
  for (const auto& [k, op] : kControls) {
    // Reports the buffer full at the first step that does not fit; steps appended before it stay.
    if (switched(s, k) && text::append_control(m, op) != text::AppendResult::kAppended)
      return report_full(in);
  }
  // Applies Clear after the control steps of this call have been appended.
  if (switched(s, kSetupClear)) {
    m.clear_pending = 1;
    text::clear_message(m);
  }
  if (s.given(kSetupAutoNewline)) m.auto_newline = low32(s.integer(kSetupAutoNewline));
  if (s.given(kSetupAutoPage)) m.auto_page = low32(s.integer(kSetupAutoPage));
  if (s.given(kSetupAutoWait)) m.auto_wait = low32(s.integer(kSetupAutoWait));
  return Step::kNext;
}

Step cmd_message_end(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  MessageServices* services = message_services(in);
  if (services == nullptr) return Step::kNext;
  if (text::end_message(services->message()) != text::AppendResult::kAppended)
    return report_full(in);
  // Sets message_wait to 1, the condition display_step checks before driving this task's display.
  in.task().message_wait = 1;
  return Step::kWait;
}

Step cmd_message_get(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  MessageServices* services = message_services(in);
  if (services == nullptr) return Step::kNext;
  const text::MessageText& m = services->message();
  const vm::ValueSlots& s = in.slots();
  // Reads nothing when no result slot is given.
  if (!s.given(kGetResult)) return Step::kNext;
  // Stores only the first given keyword in this table's order and ignores the rest of the call:
  // with both mode and pen X given, the result gets mode.
  const std::pair<std::size_t, std::int64_t> kValues[] = {
      {kGetMode, m.mode},
      {kGetPenX, m.pen_x},
      {kGetPenY, m.pen_y},
      {kGetWaiting, m.waiting_for_click},
      {kGetAutoNewline, m.auto_newline},
      {kGetAutoPage, m.auto_page},
      {kGetAutoWait, m.auto_wait},
  };
  for (const auto& [k, value] : kValues)
    if (s.given(k)) return next_or_error(store_number(in, kGetResult, value));
  return Step::kNext;
}

void install_message_commands(vm::Interpreter& in, MessageServices& services) {
  // Sets interpreter_ before anything is attached, because display_step needs it to reach the
  // trees, the host and the messages.
  services.interpreter_ = &in;
  in.services().attach(services);
  in.attach_message_window(services);
  in.set_handler(qbn::kSlotMessageText, cmd_message_text);
  in.set_handler(qbn::kSlotMessageValue, cmd_message_value);
  in.set_handler(qbn::kSlotMessageSetup, cmd_message_setup);
  in.set_handler(qbn::kSlotMessageEnd, cmd_message_end);
  in.set_handler(qbn::kSlotMessageGet, cmd_message_get);
  in.set_handler(qbn::kSlotFontSet, cmd_font_set);
  in.set_handler(qbn::kSlotFontGet, cmd_font_get);
}

}  // namespace mireta::commands
