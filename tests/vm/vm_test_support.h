// Shared fixtures of the compiled-data tests: captured messages and an
// in-memory resource reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "platform/message_sink.h"
#include "vm/compiled_program.h"

namespace mireta::vm::testing {

struct MessageCapture {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};

  // The number of the first dialog shown (the dialog is shown once), or 0.
  std::uint32_t first() const { return sink.shown.empty() ? 0 : sink.shown.front().number; }
  std::string first_text() const {
    return sink.shown.empty() ? std::string() : sink.shown.front().text;
  }
  bool fatal() const { return quit.load() != 0; }
};

// Serves files by engine name; a missing one reports 104060 like the lookup.
struct MemoryFiles {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, int> reads;

  ResourceReader reader(Messages& messages) {
    return [this, &messages](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
      ++reads[std::string(name)];
      auto it = files.find(std::string(name));
      if (it == files.end()) {
        messages.show_message_args(msg::kFileNotFound, true, name);
        return std::nullopt;
      }
      return it->second;
    };
  }
};

}  // namespace mireta::vm::testing
