/*
 * Carries work and pictures between the frame thread and the main thread. MainThreadQueue runs
 * closures on the thread that built it, and a caller from another thread blocks until the closure
 * is served or the queue closes. PumpBeat counts the main thread's event passes for waiters.
 * FrameMailbox keeps a back slot per window that publish fills and a front slot that deliver swaps
 * in and presents outside the lock.
 */
#include "display/frame_handover.h"

#include <cstring>

namespace mireta::display {

bool MainThreadQueue::run(std::function<void()> work) {
  // The owner runs work directly, since it would otherwise wait for a serve that only it can call.
  if (std::this_thread::get_id() == owner_) {
    work();
    return true;
  }
  // Shared ownership keeps the item alive for this waiter after serve pops it or close clears the
  // queue.
  auto item = std::make_shared<Item>();
  item->work = std::move(work);
  std::unique_lock lock(mutex_);
  if (closed_) return false;
  items_.push_back(item);
  // After close, queued work never runs and this returns false.
  served_.wait(lock, [&] { return item->done || closed_; });
  return item->done;
}

void MainThreadQueue::serve() {
  std::unique_lock lock(mutex_);
  while (!items_.empty()) {
    std::shared_ptr<Item> item = std::move(items_.front());
    items_.pop_front();
    // The lock is dropped while work runs so other threads can keep queuing; the loop picks those
    // items up too.
    lock.unlock();
    item->work();
    lock.lock();
    item->done = true;
    served_.notify_all();
  }
}

void MainThreadQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  items_.clear();
  served_.notify_all();
}

void PumpBeat::beat() {
  std::lock_guard lock(mutex_);
  ++count_;
  beaten_.notify_all();
}

bool PumpBeat::wait_next(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  const std::uint64_t seen = count_;
  // Only beats after this call count, because seen is taken under the lock first.
  const bool beaten = beaten_.wait_for(lock, limit, [&] { return stopped_ || count_ != seen; });
  return beaten && !stopped_;
}

void PumpBeat::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  beaten_.notify_all();
}

void FrameMailbox::publish(int window, const platform::PresentFrame& frame) {
  if (window < 0 || window >= kWindows) return;
  std::lock_guard lock(mutex_);
  Slot& s = back_[static_cast<std::size_t>(window)];
  s.frame = frame;
  // At 4 bytes per pixel, a 640 x 480 frame copies 1,228,800 bytes; a later publish before deliver
  // replaces it, so only the newest picture is kept.
  s.pixels.clear();
  if (frame.pixels != nullptr && frame.width > 0 && frame.height > 0) {
    const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(frame.width) *
                              static_cast<std::size_t>(frame.height);
    s.pixels.resize(bytes);
    std::memcpy(s.pixels.data(), frame.pixels, bytes);
  }
  // The slot owns the copied bytes, so the pointer is cleared here and deliver points it at them
  // again.
  s.frame.pixels = nullptr;
  s.pending = true;
}

void FrameMailbox::deliver(const std::function<void(int, const platform::PresentFrame&)>& present) {
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < back_.size(); ++i) {
      if (!back_[i].pending) continue;
      // Swapping hands the old front buffer back for reuse instead of copying pixels.
      std::swap(front_[i], back_[i]);
      back_[i].pending = false;
    }
  }
  // present runs without the lock, so the frame thread can publish meanwhile.
  for (std::size_t i = 0; i < front_.size(); ++i) {
    Slot& s = front_[i];
    if (!s.pending) continue;
    s.pending = false;
    platform::PresentFrame f = s.frame;
    f.pixels = s.pixels.empty() ? nullptr : s.pixels.data();
    present(static_cast<int>(i), f);
  }
}

}  // namespace mireta::display
