// The sound channels and the thread that serves them. Scripts queue
// requests in a ring and wait for loads, plays and pauses; each pass of the
// sound thread takes the requests, moves the fades on, tracks the play
// positions and refills the streaming buffers, which the mixer plays.
//
// Threads: the sound lock guards the ring, the channel tree and every
// record; the thread holds it for a whole pass and the script side for
// enqueueing and reading records. The mixer has its own lock, so the audio
// device never waits for a pass. Without start_thread() nothing runs on its
// own: the owner calls run_pass() (once per frame on the fixed-step clock)
// and waits run passes in place, so such runs are the same every time.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "sound/channel_work.h"
#include "sound/mixer.h"
#include "sound/sound_record.h"

namespace mireta {
class Messages;
}

namespace mireta::sound {

enum class SoundOp : std::uint8_t {
  kLoad = 1,
  kPlay = 2,
  kPause = 3,
  kStop = 4,
  kVolume = 5,
  kFadeTarget = 6,
  kLoops = 7,
  kEndPosition = 8,
  kStartPosition = 9,
  kLoopStart = 10,
  kPan = 11,
  kFrequency = 12,
  kNothing = 13,
  kUnload = 14,
};

struct SoundRequest {
  SoundRecord* channel = nullptr;
  SoundOp op = SoundOp::kNothing;
  std::string name;
  std::int32_t parameter = 0;
  std::atomic<int> done{0};
};

inline constexpr std::size_t kRingSize = 1024;

// What the muting step of each pass follows, as the thread that runs
// frames last saw it.
struct WindowActivity {
  bool window_active = true;
  bool run_in_background = true;  // the scripts' setting to run while inactive
  bool scripts_paused = false;    // scripts wait for the window to be active again
};

struct SoundEnvironment {
  platform::Clock& clock;
  std::atomic<std::uint8_t>& quit;
  Messages& messages;
  // Reads the named resource whole; false when it cannot be read.
  std::function<bool(std::string_view name, std::vector<std::uint8_t>& bytes)> read_file;
};

class SoundSystem {
 public:
  SoundSystem(SoundEnvironment env, std::unique_ptr<platform::AudioDevice> device);
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  // ---- the channel tree (the caller holds the lock)
  SoundRecord& root() { return root_; }
  SoundRecord& create_channel(SoundRecord& parent, bool is_group);
  // Takes the channel out of the tree and frees it; its requests are done.
  void remove_channel(SoundRecord& channel);
  std::unique_lock<std::mutex> lock() { return std::unique_lock(lock_); }

  // The keep-alive leaf under the root: loops silence at volume 2.
  SoundRecord& start_keep_alive();

  // ---- the script side (without the lock)
  // Queues a request; the ring index to wait on, or nullopt when the ring
  // stayed full until the program began to close or the thread ended.
  std::optional<std::size_t> enqueue(SoundRecord& channel, SoundOp op, std::int32_t parameter,
                                     std::string_view name = {});
  // Waits for a request, or for a channel to become idle; false when the
  // program is closing or the sound thread has ended first.
  bool wait_done(std::size_t index);
  bool wait_idle(const SoundRecord& channel);

  // Level of a channel's first (0) or second (1) sample at the play cursor:
  // -1 without a buffer. The caller holds the lock.
  std::int32_t level(const SoundRecord& channel, int which);

  // Any thread: the passes from now on follow `activity`.
  void set_activity(const WindowActivity& activity);
  // True while every channel is held suspended for an inactive window.
  bool muted() const { return muted_.load(); }

  // ---- the sound thread
  void start_thread();
  // Ends the thread (if any) and releases every channel's buffers.
  void stop();
  // One pass; false once the passes have ended (error or quit).
  bool run_pass();
  bool finished() const { return finished_.load(); }
  bool threaded() const { return thread_.joinable(); }

  Mixer& mixer() { return mixer_; }
  platform::AudioDevice& device() { return *device_; }

 private:
  bool ring_empty() const { return read_index_.load() == write_index_.load(); }
  int mute_for_inactivity(PassContext& c);
  int take_requests(std::uint32_t now);
  int handle(SoundRequest& q, std::uint32_t now);
  void thread_main();
  void report(int error);
  void release_all(SoundRecord& node);
  void pause_wait();
  void wake_thread();

  SoundEnvironment env_;
  std::unique_ptr<platform::AudioDevice> device_;
  Mixer mixer_;
  std::mutex lock_;
  SoundRecord root_;
  std::vector<std::unique_ptr<SoundRecord>> records_;

  std::array<SoundRequest, kRingSize> ring_;
  std::atomic<std::size_t> write_index_{0};
  std::atomic<std::size_t> read_index_{0};
  bool ring_full_reported_ = false;

  std::atomic<bool> finished_{false};
  std::atomic<bool> stop_{false};
  std::mutex wake_lock_;
  std::condition_variable wake_;
  bool wake_pending_ = false;  // a request came in: the thread passes at once
  std::thread thread_;
  std::uint32_t last_pass_ = 0;
  bool passed_once_ = false;
  std::atomic<bool> window_active_{true};
  std::atomic<bool> run_in_background_{true};
  std::atomic<bool> scripts_paused_{false};
  std::atomic<bool> muted_{false};
};

}  // namespace mireta::sound
