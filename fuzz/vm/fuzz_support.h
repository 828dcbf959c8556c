// A Messages instance that records silently, for the loader fuzz targets.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/messages.h"
#include "platform/message_sink.h"

namespace mireta::fuzz {

struct QuietMessages {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
};

}  // namespace mireta::fuzz
