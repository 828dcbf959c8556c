// A message system that records what the code under test reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "platform/message_sink.h"

namespace mireta::image {

// Numbered messages show only their first dialog per run, so `clear` starts
// a fresh message system. Every number's text is "<number>:%s" so that the
// first argument can be checked.
struct RecordedMessages {
  RecordedMessages() { clear(); }

  std::vector<std::uint32_t> numbers() const {
    std::vector<std::uint32_t> out;
    for (const auto& r : sink.shown)
      if (r.number != 0) out.push_back(r.number);
    return out;
  }
  std::vector<std::string> boxes() const {
    std::vector<std::string> out;
    for (const auto& r : sink.shown)
      if (r.number == 0) out.push_back(r.text);
    return out;
  }
  void clear() {
    sink.shown.clear();
    owned = std::make_unique<Messages>(sink, quit);
    std::vector<std::pair<std::uint32_t, std::string>> table;
    for (std::uint32_t n : {100030u, 100070u, 100080u, 100090u, 100091u, 100092u, 100200u, 100210u,
                            100215u, 100220u, 100230u, 100242u, 900020u})
      table.emplace_back(n, std::to_string(n) + ":%s");
    owned->set_table(std::move(table));
    quit = 0;
  }
  Messages& get() { return *owned; }

  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  std::unique_ptr<Messages> owned;
};

}  // namespace mireta::image
