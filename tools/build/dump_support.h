// Pieces shared by the dumper's files.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "platform/message_sink.h"
#include "vm/variable_declarations.h"

namespace mireta::build {

// Runs the engine's loaders without showing anything; keeps the first
// message as the error text.
struct QuietMessages {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};

  std::string error() const {
    if (sink.shown.empty()) return "damaged file";
    return "message " + std::to_string(sink.shown.front().number) + ": " + sink.shown.front().text;
  }
};

// The qscfg.qbn settings as project-file lines; nullopt when truncated.
std::optional<std::string> config_text(std::span<const std::uint8_t> file);

// A quoted text in the source form (CP932 converted to UTF-8).
std::string quote_text(std::string_view cp932);

// Source lines written at chosen line numbers: blank lines (or a LINE
// directive for long gaps and going back) put each command on its line.
class SourceWriter {
 public:
  void line(const std::string& text);
  // Writes `before` (labels) and then `text` so that `text` lands on `line`.
  void at(std::uint32_t line, const std::vector<std::string>& before, const std::string& text);
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  std::uint32_t next_ = 1;
};

// "GLOBAL INT $1000[3, 4] = 5" (empty when the record cannot be written).
std::string declaration_line(const vm::VariableDeclaration& d);

}  // namespace mireta::build
