// A Video that records what the window code asks of the desktop.
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/video.h"

namespace mireta::display::test {

// Each override either returns a fixed answer or appends its arguments to a public vector, so a
// caller can drive the window code and then compare those vectors with what it expected. The
// public flags and optionals, set beforehand, decide what later calls report.
class FakeVideo final : public platform::Video {
 public:
  // The desktop mode is fixed; callers needing other display data change `info` instead.
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  bool pump_events() override { return true; }
  void post_close_request(int) override {}
  void raise_main_window() override {}
  void set_cursor_visible(bool) override {}

  bool open_window(int index, const platform::WindowSpec& spec) override {
    opened.push_back(index);
    specs.push_back(spec);
    return open_succeeds;
  }
  void close_window(int index) override { closed.push_back(index); }
  void resize_client(int index, int w, int h) override { resizes.push_back({index, w, h}); }
  // Only the latest limits are kept, so a comparison sees the range in force after the last
  // change, not a history.
  void set_client_limits(int, int min_w, int min_h, int max_w, int max_h) override {
    limits = {min_w, min_h, max_w, max_h};
  }
  void restore_window(int index) override { restored.push_back(index); }
  void set_resizable(int index, bool on) override { resizable_changes.push_back({index, on}); }
  void set_screen_saver_allowed(bool allowed) override { screen_saver.push_back(allowed); }
  std::optional<platform::DisplayInfo> display_info(int) override { return info; }
  // The calling thread is stored with each request so a caller can check which thread switched
  // modes. Turning full screen off succeeds regardless of `full_screen_succeeds`; every other kind
  // succeeds only while that flag is true.
  bool set_full_screen(int, const platform::FullScreenRequest& request) override {
    full_screen_requests.push_back(request);
    full_screen_thread = std::this_thread::get_id();
    return request.kind == platform::FullScreenRequest::Kind::kOff || full_screen_succeeds;
  }
  // Caption and text are joined with "|" so one string comparison checks both. An empty `answer`
  // stands for a question box that could not be shown.
  std::optional<bool> ask_yes_no(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + "|" + text);
    return answer;
  }

  struct Resize {
    int index, w, h;
    bool operator==(const Resize&) const = default;
  };
  struct Limits {
    // -1 in every field means set_client_limits has not been called yet.
    int min_w = -1, min_h = -1, max_w = -1, max_h = -1;
    bool operator==(const Limits&) const = default;
  };

  bool open_succeeds = true;
  bool full_screen_succeeds = true;
  std::optional<bool> answer;
  // A 1920 x 1080 desktop whose current mode is at depth 24, with three depth-24 modes listed.
  // Callers edit `info->modes` or `info->index`, or replace the whole value.
  std::optional<platform::DisplayInfo> info = platform::DisplayInfo{
      0, 0, 0, 1920, 1080, {1920, 1080, 24}, {{1920, 1080, 24}, {1280, 720, 24}, {1024, 768, 24}}};

  std::vector<int> opened, closed, restored;
  std::vector<std::pair<int, bool>> resizable_changes;
  std::vector<bool> screen_saver;
  std::vector<platform::WindowSpec> specs;
  std::vector<Resize> resizes;
  Limits limits;
  std::vector<platform::FullScreenRequest> full_screen_requests;
  std::thread::id full_screen_thread;
  std::vector<std::string> questions;
};

}  // namespace mireta::display::test
