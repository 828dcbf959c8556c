// The engine's windows: their modes and events on the main thread, the
// hand-over of finished pictures and window requests from the frame thread,
// the dropped files and the player's display options.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "display/display_options.h"
#include "display/drop_list.h"
#include "display/frame_handover.h"
#include "display/screen_modes.h"

namespace mireta {

struct EngineWindows {
  display::DisplayOptions options;
  std::unique_ptr<display::ScreenModes> modes;
  display::MainThreadQueue queue;  // made on the main thread, which serves it
  display::FrameMailbox mailbox;
  display::PumpBeat pump_beat;  // the main thread's passes over the event queue
  display::DropList drops;
  std::unique_ptr<display::WindowRequests> requests;
  std::atomic<bool> screenshot_wanted{false};
  std::atomic<std::uint8_t> suppress_screen_saver{0};  // the scripts' setting
  std::atomic<bool> main_window_active{true};          // from the main window's focus events
  std::uint32_t pause_start = 0;                       // the thread that runs frames
  int screenshot_count = 0;
};

}  // namespace mireta
