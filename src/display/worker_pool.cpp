#include "display/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace mireta::display {

RowRange worker_rows(std::int32_t begin, std::int32_t end, unsigned worker, unsigned workers) {
  const std::int64_t count = std::max<std::int64_t>(0, std::int64_t{end} - begin);
  const auto w = static_cast<std::int64_t>(worker);
  const auto n = static_cast<std::int64_t>(std::max(1u, workers));
  return {static_cast<std::int32_t>(begin + w * count / n),
          static_cast<std::int32_t>(begin + (w + 1) * count / n)};
}

unsigned worker_count(unsigned processors, unsigned max_workers) {
  return std::min(max_workers, std::max(1u, processors));
}

WorkerPool::WorkerPool(unsigned workers, std::function<bool(unsigned)> may_start) {
  for (unsigned i = 0; i < workers; ++i) {
    if (may_start && !may_start(i)) continue;
    auto w = std::make_unique<Worker>();
    if (workers_.empty()) {  // the first share is the caller's own: no thread
      workers_.push_back(std::move(w));
      continue;
    }
    try {
      Worker& ref = *w;
      const auto index = static_cast<unsigned>(workers_.size());
      w->thread = std::thread([this, &ref, index] { worker_loop(ref, index); });
    } catch (const std::system_error&) {
      continue;  // a worker that never started is not waited for
    }
    workers_.push_back(std::move(w));
  }
}

WorkerPool::~WorkerPool() {
  stop();
}

namespace {

// Waits until `value` differs from `old`: spins for about `spin` first (a
// job that follows at once is taken without a sleep), then sleeps on it.
std::uint32_t wait_for_change(const std::atomic<std::uint32_t>& value, std::uint32_t old,
                              std::chrono::microseconds spin) {
  const auto until = std::chrono::steady_clock::now() + spin;
  for (unsigned i = 1;; ++i) {
    const std::uint32_t now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
  }
  for (;;) {
    value.wait(old, std::memory_order_acquire);
    const std::uint32_t now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

// A frame's compose jobs come back to back: a worker stays awake this long
// after a job. The caller waits this long for the other workers' rows
// before it sleeps.
constexpr std::chrono::microseconds kWorkerSpin{200};
constexpr std::chrono::microseconds kCallerSpin{2000};

}  // namespace

void WorkerPool::worker_loop(Worker& w, unsigned index) {
  std::uint32_t seen = 0;
  for (;;) {
    seen = wait_for_change(w.start, seen, kWorkerSpin);
    if (stop_) break;
    (*job_)(index, w.rows);
    w.done.store(seen, std::memory_order_release);
    w.done.notify_one();
  }
}

void WorkerPool::run_job(std::int32_t begin, std::int32_t end, const RowJob& job) {
  if (end <= begin) return;
  const auto n = static_cast<unsigned>(workers_.size());
  if (n <= 1) {  // one worker: the same rows on the caller, without two thread switches
    job(0, {begin, end});
    return;
  }
  // The caller works the first share instead of idling while the others
  // run: one thread fewer to wake per job, and no core left waiting.
  job_ = &job;
  for (unsigned i = 1; i < n; ++i) {
    Worker& w = *workers_[i];
    w.rows = worker_rows(begin, end, i, n);
    w.start.fetch_add(1, std::memory_order_release);
    w.start.notify_one();
  }
  job(0, worker_rows(begin, end, 0, n));
  for (unsigned i = 1; i < n; ++i) {
    Worker& w = *workers_[i];
    const std::uint32_t target = w.start.load(std::memory_order_relaxed);
    std::uint32_t finished = w.done.load(std::memory_order_acquire);
    while (finished != target) finished = wait_for_change(w.done, finished, kCallerSpin);
  }
  job_ = nullptr;
}

void WorkerPool::stop() {
  stop_ = true;
  for (auto& w : workers_) {
    if (!w->thread.joinable()) continue;
    w->start.fetch_add(1, std::memory_order_release);
    w->start.notify_one();
  }
  for (auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
  workers_.clear();
}

}  // namespace mireta::display
