// A desktop that records what the window code asked of it, one line per
// call, and opens every window it is asked for.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mireta::testing {

class RecordingVideo final : public platform::Video {
 public:
  // State shared by a test and its video through a shared_ptr, so the test can queue input before
  // a run and read the record after it; most access goes through mutex.
  struct Shared {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<platform::ShapeRect> region;
    // Switches that make the matching calls report failure.
    bool flash_works = true;
    bool region_works = true;
    bool cursor_works = true;
    int frame_x = 0, frame_y = 0;  // where window_position says the frame is
    // Ids from post_menu_command, handed to menu_handler on the next pump_events.
    std::vector<int> menu_queue;
    std::vector<platform::ModalInput> modal;  // fed to an open menu, then close
    std::vector<platform::InputEvent> input;  // one per pass over the events
    // Counts the calls to next_modal_input made when modal was already empty.
    int menus_tracked = 0;
    platform::MenuCommandHandler menu_handler;
    // Matches whole recorded lines only, not substrings.
    bool contains(const std::string& call) {
      std::lock_guard lock(mutex);
      for (const std::string& c : calls)
        if (c == call) return true;
      return false;
    }
    // Returns a copy of the record taken under the lock.
    std::vector<std::string> taken() {
      std::lock_guard lock(mutex);
      return calls;
    }
  };
  explicit RecordingVideo(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}

  // Reports the same desktop mode on every call.
  platform::DesktopMode desktop_mode() override { return {1920, 1080, 32, 60}; }
  // Each pass delivers all queued menu ids, then at most one input event, and returns false once
  // window 0 has been asked to close.
  bool pump_events() override {
    std::vector<int> ids;
    {
      std::lock_guard lock(s_->mutex);
      // The swap empties the queue under the lock, so ids posted while the handler runs wait for
      // the next pass.
      ids.swap(s_->menu_queue);
    }
    if (s_->menu_handler)
      for (int id : ids) s_->menu_handler(id);
    std::vector<platform::InputEvent> next;
    {
      std::lock_guard lock(s_->mutex);
      if (!s_->input.empty()) {
        // Only one event per pass, so a test's input list is spread over that many frames.
        next.push_back(s_->input.front());
        s_->input.erase(s_->input.begin());
      }
    }
    if (input_handler_)
      for (const platform::InputEvent& e : next) input_handler_(e);
    return !closing_;
  }
  void set_input_handler(platform::InputHandler handler) override {
    input_handler_ = std::move(handler);
  }
  // The main window shows the 320 x 240 game unscaled.
  bool view_size(int index, int& w, int& h) override {
    w = 320;
    h = 240;
    return index == 0;
  }
  void post_close_request(int window) override {
    // Closing any other window is ignored; only window 0 ends pump_events.
    if (window == 0) closing_ = true;
  }
  void raise_main_window() override { note("raise main"); }
  void set_cursor_visible(bool visible) override { note(visible ? "cursor on" : "cursor off"); }

  bool open_window(int index, const platform::WindowSpec& spec) override {
    note("open " + std::to_string(index) + " " + std::to_string(spec.width) + "x" +
         std::to_string(spec.height) + " " + spec.title_utf8);
    return true;
  }
  void close_window(int index) override { note("close " + std::to_string(index)); }
  void resize_client(int index, int w, int h) override {
    note("resize " + std::to_string(index) + " " + std::to_string(w) + "x" + std::to_string(h));
  }
  void restore_window(int index) override { note("restore " + std::to_string(index)); }
  void set_resizable(int index, bool on) override {
    note("resizable " + std::to_string(index) + " " + (on ? "1" : "0"));
  }
  void set_title(int index, const std::string& title) override {
    note("title " + std::to_string(index) + " " + title);
  }
  void show_window(int index, bool shown) override {
    note((shown ? "show " : "hide ") + std::to_string(index));
  }
  void minimise_window(int index) override { note("minimise " + std::to_string(index)); }
  void maximise_window(int index) override { note("maximise " + std::to_string(index)); }
  bool window_position(int index, int& x, int& y) override {
    note("position? " + std::to_string(index));
    x = s_->frame_x;
    y = s_->frame_y;
    return true;
  }
  void move_window(int index, int x, int y) override {
    note("move " + std::to_string(index) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void drag_window(int index) override { note("drag " + std::to_string(index)); }
  void set_stacking(int index, platform::Stacking stacking) override {
    // The names are indexed by the Stacking value, so their order must follow that enum's.
    static const char* const kNames[] = {"topmost", "not-topmost", "top", "bottom", "behind-main"};
    note("stack " + std::to_string(index) + " " + kNames[static_cast<int>(stacking)]);
  }
  void activate_window(int index) override { note("activate " + std::to_string(index)); }
  bool flash_window(int index) override {
    note("flash " + std::to_string(index));
    return s_->flash_works;
  }
  bool apply_window_region(int index, const std::vector<platform::ShapeRect>& rects) override {
    note("region " + std::to_string(index) + " " + std::to_string(rects.size()));
    std::lock_guard lock(s_->mutex);
    // The rects are kept for the test to inspect, while the record holds only their count.
    s_->region = rects;
    return s_->region_works;
  }
  void set_cursor_shape(platform::CursorShape shape) override {
    note("cursor shape " + std::to_string(static_cast<int>(shape)));
  }
  // The pixels are not recorded, only the size and the hot spot as given.
  bool set_picture_cursor(const std::uint8_t*, int w, int h, int hx, int hy) override {
    note("cursor picture " + std::to_string(w) + "x" + std::to_string(h) + " " +
         std::to_string(hx) + "," + std::to_string(hy));
    return s_->cursor_works;
  }
  void warp_in_window(int index, int x, int y) override {
    note("warp " + std::to_string(index) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // Queued modal inputs are returned front first; once none are left, each call gives a default
  // input and counts in menus_tracked. Every call returns true.
  bool next_modal_input(platform::ModalInput& out, int) override {
    std::lock_guard lock(s_->mutex);
    if (s_->modal.empty()) {
      out = {};
      ++s_->menus_tracked;
      return true;
    }
    out = s_->modal.front();
    s_->modal.erase(s_->modal.begin());
    return true;
  }
  void post_menu_command(int id) override {
    std::lock_guard lock(s_->mutex);
    // Posted ids are delivered on the next pump_events, not during this call.
    s_->menu_queue.push_back(id);
  }
  void set_menu_command_handler(platform::MenuCommandHandler handler) override {
    s_->menu_handler = std::move(handler);
  }

 private:
  // Every recorded call is appended under the lock, in the order the calls were made.
  void note(std::string call) {
    std::lock_guard lock(s_->mutex);
    s_->calls.push_back(std::move(call));
  }
  std::shared_ptr<Shared> s_;
  platform::InputHandler input_handler_;
  // Written by post_close_request and read by pump_events.
  std::atomic<bool> closing_{false};
};

}  // namespace mireta::testing
