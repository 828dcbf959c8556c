// The hand-over between the thread that runs frames and the main thread,
// which alone may touch the desktop: finished pictures go one way through a
// mailbox, window requests through a queue that the main thread serves.
#pragma once

#include <array>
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
