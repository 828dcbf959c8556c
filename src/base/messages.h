// Numbered messages, the error dialog and plain message boxes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/message_format.h"
#include "platform/message_sink.h"

namespace mireta {

// Script file (CP932 source name) and line of the command that was running.
struct ScriptPosition {
  std::string script_name;
  std::uint32_t line = 0;
  bool operator==(const ScriptPosition&) const = default;
};

// Tells the message system where the current task is; nullopt before any task runs.
class PositionSource {
 public:
  virtual ~PositionSource() = default;
  virtual std::optional<ScriptPosition> current_position() const = 0;
};

class Messages {
 public:
  static constexpr std::size_t kTextLimit = 1023;  // bytes of a formatted message

  Messages(platform::MessageSink& sink, std::atomic<std::uint8_t>& quit_flag);

  // The (number, text) pairs of qse.qbn, in file order; at most 256 are kept.
  void set_table(std::vector<std::pair<std::uint32_t, std::string>> table);
  void set_position_source(const PositionSource* source) { position_source_ = source; }
  void set_debug_mode(bool on) { debug_mode_ = on; }
  void set_caption(std::string caption_cp932) { caption_ = std::move(caption_cp932); }
  // Called when "編集(&E)" is pressed; the dialog is shown again afterwards.
  void set_editor_hook(std::function<void(const ScriptPosition&)> hook) {
    editor_hook_ = std::move(hook);
  }
  // Called before the dialog is first shown, to make the cursor visible.
  void set_cursor_hook(std::function<void()> hook) { cursor_hook_ = std::move(hook); }

  void show_message(std::uint32_t number, bool fatal) { emit(number, fatal, false, {}); }
  void show_message_at(std::uint32_t number, bool fatal) { emit(number, fatal, true, {}); }
  template <typename... Args>
  void show_message_args(std::uint32_t number, bool fatal, const Args&... args) {
    emit_with(number, fatal, false, args...);
  }
  template <typename... Args>
  void show_message_args_at(std::uint32_t number, bool fatal, const Args&... args) {
    emit_with(number, fatal, true, args...);
  }
  // A plain system-modal box (caption and format in CP932).
  template <typename... Args>
  void message_box(std::string_view caption, std::string_view format, const Args&... args) {
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    box(caption, format, std::span<const MessageArg>(list, sizeof...(Args)));
  }

  // The text a number shows: built-in first, then qse.qbn, else the internal-error text.
  std::string_view lookup(std::uint32_t number) const;
  // Where boxes and dialogs go, for the commands that ask the player.
  platform::MessageSink& sink() { return sink_; }
  // Shows the mouse cursor again, as before every dialog.
  void reveal_cursor() {
    if (cursor_hook_) cursor_hook_();
  }
  bool dialog_shown() const { return dialog_shown_; }
  // Forgets what this run reported (the dialog shown, a fatal message, the
  // error position), for a program that runs again from its start.
  void start_new_run() {
    dialog_shown_ = false;
    fatal_raised_ = false;
    error_position_.reset();
  }
  // True once any fatal numbered message was raised in this run.
  bool fatal_raised() const { return fatal_raised_; }
  const std::optional<ScriptPosition>& error_position() const { return error_position_; }

 private:
  template <typename... Args>
  void emit_with(std::uint32_t number, bool fatal, bool with_position, const Args&... args) {
    const MessageArg list[] = {MessageArg(args)..., MessageArg()};
    emit(number, fatal, with_position, std::span<const MessageArg>(list, sizeof...(Args)));
  }
  void emit(std::uint32_t number, bool fatal, bool with_position, std::span<const MessageArg> args);
  void box(std::string_view caption, std::string_view format, std::span<const MessageArg> args);
  void show_dialog(std::uint32_t number, const std::string& text_cp932);

  platform::MessageSink& sink_;
  std::atomic<std::uint8_t>& quit_flag_;
  std::vector<std::pair<std::uint32_t, std::string>> table_;
  const PositionSource* position_source_ = nullptr;
  bool debug_mode_ = false;
  std::string caption_ = "MIRETA Debug Info.";
  std::function<void(const ScriptPosition&)> editor_hook_;
  std::function<void()> cursor_hook_;
  bool dialog_shown_ = false;
  bool fatal_raised_ = false;
  std::optional<ScriptPosition> error_position_;
};

}  // namespace mireta
