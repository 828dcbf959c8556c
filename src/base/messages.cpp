// Numbered messages: lookup, the position header, the quit flag and the
// once-only error dialog; plain message boxes.
#include "base/messages.h"

#include <algorithm>

#include "base/message_texts.h"
#include "base/sjis.h"
#include "platform/encoding.h"

namespace mireta {
namespace {

constexpr std::size_t kMaxTableEntries = 256;

}  // namespace

Messages::Messages(platform::MessageSink& sink, std::atomic<std::uint8_t>& quit_flag)
    : sink_(sink), quit_flag_(quit_flag) {}

void Messages::set_table(std::vector<std::pair<std::uint32_t, std::string>> table) {
  if (table.size() > kMaxTableEntries) table.resize(kMaxTableEntries);
  table_ = std::move(table);
}

std::string_view Messages::lookup(std::uint32_t number) const {
  if (std::optional<std::string_view> builtin = message_texts::builtin_text(number)) {
    return *builtin;
  }
  auto found = std::find_if(table_.begin(), table_.end(),
                            [number](const auto& entry) { return entry.first == number; });
  if (found != table_.end()) return found->second;
  return message_texts::internal_error_text();
}

void Messages::emit(std::uint32_t number, bool fatal, bool with_position,
                    std::span<const MessageArg> args) {
  error_position_.reset();
  std::string text;
  if (with_position && position_source_ != nullptr) {
    if (std::optional<ScriptPosition> position = position_source_->current_position()) {
      // The header is formatted on its own so that a '%' in a script name
      // stays text and never meets the caller's arguments.
      const MessageArg header_args[] = {MessageArg(position->script_name),
                                        MessageArg(position->line)};
      text = format_message(message_texts::position_header_format(), header_args, kTextLimit);
      error_position_ = std::move(position);
    }
  }
  // A non-fatal message leaves the flag alone: a warning must not cancel a
  // quit that is already under way.
  if (fatal) {
    quit_flag_.store(1);
    fatal_raised_ = true;
  }
  text += format_message(lookup(number), args, kTextLimit);
  text.resize(sjis::truncate_length(text, kTextLimit));
  show_dialog(number, text);
}

void Messages::show_dialog(std::uint32_t number, const std::string& text_cp932) {
  if (dialog_shown_) return;
  dialog_shown_ = true;
  if (cursor_hook_) cursor_hook_();
  platform::DialogRequest request;
  request.kind = platform::DialogKind::kErrorDialog;
  request.number = number;
  request.caption = platform::cp932_to_utf8(caption_);
  request.text = platform::cp932_to_utf8(text_cp932);
  request.edit_button = debug_mode_ && error_position_.has_value();
  while (sink_.show(request) == platform::DialogAnswer::kEdit && request.edit_button) {
    if (editor_hook_) editor_hook_(*error_position_);
  }
}

void Messages::box(std::string_view caption, std::string_view format,
                   std::span<const MessageArg> args) {
  platform::DialogRequest request;
  request.kind = platform::DialogKind::kSystemBox;
  request.number = 0;
  request.caption = platform::cp932_to_utf8(caption);
  request.text = platform::cp932_to_utf8(format_message(format, args, kTextLimit));
  sink_.show(request);
}

}  // namespace mireta
