// The message window's commands (MESSAGE_TEXT, MESSAGE_VALUE, MESSAGE_SETUP,
// MESSAGE_END, MESSAGE_GET), the font commands (FONT_SET, FONT_GET), and the
// message display that runs for each task before its turn.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "text/message_text.h"
#include "vm/interpreter.h"

namespace mireta::input {
class InputTable;
}
namespace mireta::text {
class Fonts;
}

namespace mireta::commands {

// Held by the engine for the whole run and handed to the interpreter.
class MessageServices final : public vm::MessageWindow {
 public:
  // `fonts` draws and measures the characters; `keys` says which keys are
  // held (null: none).
  MessageServices(text::Fonts& fonts, const input::InputTable* keys);
  // The same, or null when the message record cannot be allocated.
  static std::unique_ptr<MessageServices> make(text::Fonts& fonts, const input::InputTable* keys);
  ~MessageServices() override;
  MessageServices(const MessageServices&) = delete;
  MessageServices& operator=(const MessageServices&) = delete;

  text::MessageText& message() { return *message_; }
  text::Fonts& fonts() { return fonts_; }
  // Draws the message's characters instead of the fonts (tests, benchmarks).
  void use_drawer(text::GlyphDrawer& drawer) { drawer_ = &drawer; }
  void use_keys(const text::KeyFrames& keys) { keys_ = &keys; }

  // vm::MessageWindow
  std::string_view system_text(std::uint32_t v) const override;
  void set_system_text(std::uint32_t v, std::string_view value) override;
  void display_step(vm::TaskRecord& task) override;

 private:
  friend void install_message_commands(vm::Interpreter& in, MessageServices& services);

  MessageServices(std::unique_ptr<text::MessageText> message, text::Fonts& fonts,
                  const input::InputTable* keys);

  std::unique_ptr<text::MessageText> message_;
  text::Fonts& fonts_;
  std::unique_ptr<text::GlyphDrawer> font_drawer_;
  std::unique_ptr<text::KeyFrames> table_keys_;
  text::GlyphDrawer* drawer_;
  const text::KeyFrames* keys_;
  vm::Interpreter* interpreter_ = nullptr;
};

vm::Step cmd_message_text(vm::Interpreter& in);
vm::Step cmd_message_value(vm::Interpreter& in);
vm::Step cmd_message_setup(vm::Interpreter& in);
vm::Step cmd_message_end(vm::Interpreter& in);
vm::Step cmd_message_get(vm::Interpreter& in);
vm::Step cmd_font_set(vm::Interpreter& in);
vm::Step cmd_font_get(vm::Interpreter& in);

// Puts the seven handlers into the interpreter's command table and makes
// `services` its message window.
void install_message_commands(vm::Interpreter& in, MessageServices& services);

}  // namespace mireta::commands
