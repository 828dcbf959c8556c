// The hand-over between the thread that runs frames and the main thread,
// which alone may touch the desktop: finished pictures go one way through a
// mailbox, window requests through a queue that the main thread serves.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/video.h"

namespace mireta::display {

class MainThreadQueue {
 public:
  MainThreadQueue() : owner_(std::this_thread::get_id()) {}

  // Runs `work` on the main thread: at once when called there, otherwise
  // queued and waited for. false when the queue closed before it ran.
  bool run(std::function<void()> work);
  bool on_main_thread() const { return std::this_thread::get_id() == owner_; }
  // Main thread: runs everything queued so far.
  void serve();
  // Wakes every waiter; later requests from other threads are refused.
  void close();

 private:
  struct Item {
    std::function<void()> work;
    bool done = false;
  };
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable served_;
  std::deque<std::shared_ptr<Item>> items_;
  bool closed_ = false;
};

// The main thread's passes over the event queue, as another thread sees
// them: a thread that must not handle events itself waits for the next
// pass instead.
class PumpBeat {
 public:
  // Main thread: one pass over the event queue is done.
  void beat();
  // Waits for the next pass, at most `limit`. false when none came in time
  // or the passes have ended.
  bool wait_next(std::chrono::milliseconds limit);
  // No more passes: every waiter returns at once, and later waits too.
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable beaten_;
  std::uint64_t count_ = 0;
  bool stopped_ = false;
};

// The newest finished picture of each window, copied out of the frame
// thread's buffers so that it can go on composing at once.
class FrameMailbox {
 public:
  static constexpr int kWindows = 4;
  void publish(int window, const platform::PresentFrame& frame);
  // Main thread: presents every picture published since the last call.
  void deliver(const std::function<void(int, const platform::PresentFrame&)>& present);

 private:
  struct Slot {
    bool pending = false;
    platform::PresentFrame frame;
    std::vector<std::uint8_t> pixels;
  };
  std::mutex mutex_;
  std::array<Slot, kWindows> back_{};   // filled by the frame thread
  std::array<Slot, kWindows> front_{};  // presented by the main thread
};

}  // namespace mireta::display
