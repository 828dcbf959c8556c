// Desktop-command games run headless against a recording desktop.
#pragma once

#include <memory>
#include <string>

#include "desktop/recording_video.h"
#include "layers/layer_game.h"

namespace mireta::testing {

// Declarations shared by every desktop script: n holds 40 integers, s four strings and r one real,
// each preset so a test can tell a variable no command wrote (-99, "x") from one it did.
inline constexpr const char* kDesktopVars =
    "GLOBAL INT n[40] = -99\nGLOBAL STR s[4] = \"x\"\nGLOBAL REAL r = -99\n";

class DesktopGame : public LayerGame {
 protected:
  Result run_lines(const std::string& lines, std::uint64_t frames = 8,
                   const std::function<void(Engine&)>& inspect = {}) {
    // A new recording video is built from whatever desk holds at the call, so a test that replaces
    // desk before a run starts with an empty record and its own queued input.
    video = std::make_unique<RecordingVideo>(desk);
    return run("*SYSTEM_START\n" + lines + "\nWAIT 1\nQUIT\n", kDesktopVars, frames, inspect);
  }
  std::shared_ptr<RecordingVideo::Shared> desk = std::make_shared<RecordingVideo::Shared>();
};

}  // namespace mireta::testing
