// Process-wide flags of one engine. Those that other threads poll are atomics.
#pragma once

#include <atomic>
#include <cstdint>

namespace mireta {

struct ProcessFlags {
  std::atomic<std::uint8_t> quit{0};     // no further script command starts; wind down
  std::atomic<std::uint8_t> running{1};  // cleared when the event queue yields quit
  std::atomic<std::uint8_t> frames_held{0};
  bool packed_release_mode = false;
  bool appended_pack_mode = false;
  bool screen_saver = false;
  bool frame_thread = false;
  bool restart = false;
  int pending_desktop_redraws = 0;
};

}  // namespace mireta
