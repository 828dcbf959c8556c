// Everything the engine needs from the outside world, in one object.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/message_sink.h"
#include "platform/process.h"
#include "platform/video.h"

namespace mireta::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Clock& clock() = 0;
  virtual MessageSink& message_sink() = 0;
  virtual Video& video() = 0;
  virtual const Environment& environment() = 0;
  virtual Spawner& spawner() = 0;
  // The clipboard; without a desktop one inside the process.
  virtual Clipboard& clipboard() { return memory_clipboard_; }
  // The sound output. Without a desktop: a device that renders only when
  // told, so the game plays silently.
  virtual AudioOpenResult open_audio() {
    AudioOpenResult silent;
    silent.device = std::make_unique<ManualAudioDevice>();
    return silent;
  }

 private:
  MemoryClipboard memory_clipboard_;
};

// SDL2 desktop: windows, events, dialogs. nullptr when SDL cannot start.
std::unique_ptr<Platform> make_sdl_platform();

// No window and no audio: messages go to stderr, the real clock and
// environment are used. Tests build a HeadlessPlatform and replace parts.
class HeadlessVideo final : public Video {
 public:
  DesktopMode desktop_mode() override { return mode; }
  bool pump_events() override {
    deliver_menu_commands();
    if (close_requested) running = false;
    return running;
  }
  // May be called from the frame thread.
  void post_close_request(int window) override {
    if (window == 0) close_requested = true;
  }
  void raise_main_window() override { ++raise_count; }
  // Chosen menu commands reach the handler on the next pass over the events.
  void post_menu_command(int id) override {
    std::lock_guard lock(menu_mutex);
    menu_queue.push_back(id);
  }
  void set_menu_command_handler(MenuCommandHandler handler) override {
    menu_handler = std::move(handler);
  }
  void set_cursor_visible(bool visible) override { cursor_visible = visible; }
  // No box can be shown without a desktop; tests answer through the hook.
  std::optional<bool> ask_yes_no(const std::string& caption, const std::string& text) override {
    return yes_no ? yes_no(caption, text) : std::nullopt;
  }

  DesktopMode mode{1920, 1080, 32, 60};
  std::function<std::optional<bool>(const std::string&, const std::string&)> yes_no;
  std::atomic<bool> running{true};
  std::atomic<bool> close_requested{false};
  std::atomic<int> raise_count{0};
  bool cursor_visible = true;
  std::mutex menu_mutex;
  std::vector<int> menu_queue;
  MenuCommandHandler menu_handler;

 private:
  void deliver_menu_commands() {
    std::vector<int> ids;
    {
      std::lock_guard lock(menu_mutex);
      ids.swap(menu_queue);
    }
    if (menu_handler)
      for (int id : ids) menu_handler(id);
  }
};

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform();  // stderr sink, monotonic clock, process environment, posix spawner
  Clock& clock() override { return *clock_; }
  MessageSink& message_sink() override { return *sink_; }
  Video& video() override { return video_override_ ? *video_override_ : video_; }
  const Environment& environment() override { return *env_; }
  Spawner& spawner() override { return *spawner_; }

  // A stand-in desktop (tests: windows that open or fail).
  void set_video(std::unique_ptr<Video> v) { video_override_ = std::move(v); }
  void set_clock(std::unique_ptr<Clock> c) { clock_ = std::move(c); }
  void set_message_sink(std::unique_ptr<MessageSink> s) { sink_ = std::move(s); }
  void set_environment(std::unique_ptr<Environment> e) { env_ = std::move(e); }
  void set_spawner(std::unique_ptr<Spawner> s) { spawner_ = std::move(s); }
  HeadlessVideo& headless_video() { return video_; }
  // Sound output that cannot be opened, for `why` (kNone: no reason known).
  void fail_audio(AudioOpenFailure why) { audio_failure_ = why; }
  AudioOpenResult open_audio() override {
    ++audio_opens;
    if (!audio_failure_) return Platform::open_audio();
    AudioOpenResult failed;
    failed.failure = *audio_failure_;
    return failed;
  }
  int audio_opens = 0;

 private:
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<MessageSink> sink_;
  std::unique_ptr<Environment> env_;
  std::unique_ptr<Spawner> spawner_;
  HeadlessVideo video_;
  std::unique_ptr<Video> video_override_;
  std::optional<AudioOpenFailure> audio_failure_;
};

}  // namespace mireta::platform
