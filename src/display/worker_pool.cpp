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

namespace {

// Cursor layout: generation in the top 16 bits, rows handed out so far in
// the middle 24, the job's row count in the low 24.
constexpr std::uint64_t kCountBits = 24;
constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << kCountBits) - 1;

constexpr std::uint64_t pack(std::uint64_t generation, std::uint64_t next, std::uint64_t count) {
  return generation << (2 * kCountBits) | next << kCountBits | count;
}
constexpr std::uint64_t next_of(std::uint64_t c) {
  return (c >> kCountBits) & kFieldMask;
}
constexpr std::uint64_t count_of(std::uint64_t c) {
  return c & kFieldMask;
}
constexpr std::uint64_t generation_of(std::uint64_t c) {
  return c >> (2 * kCountBits);
}

// A worker stays awake this long after a job: a frame's compose jobs come
// back to back. Short, so that an idle worker does not take a busy core's
// time from the thread that has the work.
constexpr std::chrono::microseconds kWorkerSpin{50};

// Jobs in a row that no thread joined before the caller was done, before
// the threads are left asleep; and how many jobs they first sleep through
// (doubling while they keep arriving late, up to the last).
constexpr unsigned kLateJobsBeforeInline = 3;
constexpr std::uint32_t kFirstInlineJobs = 16;
constexpr std::uint32_t kMostInlineJobs = 1024;

// A worker that the system stopped in the middle of its rows (the core is
// busy with another program) makes the caller wait for those rows. A wait
// longer than half of the caller's own share plus this slack counts as a
// stall: the next jobs then run on the caller alone, as for late workers.
constexpr std::chrono::microseconds kStallSlack{15};
// Good jobs in a row after which the inline stretch is halved again.
constexpr unsigned kGoodJobsToRecover = 32;

// Chunks get smaller as the job drains (a share of what is left per
// worker), so that the last rows a worker holds are few.
constexpr std::int64_t kGuidedShares = 3;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned workers, std::function<bool(unsigned)> may_start) {
  for (unsigned i = 0; i < workers; ++i) {
    if (may_start && !may_start(i)) continue;
    if (live_ == 0) {  // the first worker is the caller: no thread
      live_ = 1;
      continue;
    }
    try {
      const unsigned index = live_;
      threads_.emplace_back([this, index] { worker_loop(index); });
    } catch (const std::system_error&) {
      continue;  // a worker that never started is not counted
    }
    ++live_;
  }
}

WorkerPool::~WorkerPool() {
  stop();
}

std::uint32_t WorkerPool::take_chunks(unsigned worker) {
  std::uint32_t taken = 0;
  std::uint64_t c = cursor_.load(std::memory_order_acquire);
  for (;;) {
    const std::uint64_t next = next_of(c), count = count_of(c);
    if (next >= count) return taken;
    const auto left = static_cast<std::int64_t>(count - next);
    const std::int64_t want = std::max<std::int64_t>(min_chunk_.load(std::memory_order_relaxed),
                                                     left / (kGuidedShares * std::max(1u, live_)));
    const auto take = static_cast<std::uint64_t>(std::min(left, want));
    if (!cursor_.compare_exchange_weak(c, c + (take << kCountBits), std::memory_order_acq_rel,
                                       std::memory_order_acquire))
      continue;
    // The rows are ours: the job's fields stay as they are until it is done.
    const std::int64_t first = begin_ + static_cast<std::int64_t>(next);
    (*job_)(worker, RowRange{static_cast<std::int32_t>(first),
                             static_cast<std::int32_t>(first + static_cast<std::int64_t>(take))});
    taken += static_cast<std::uint32_t>(take);
    rows_done_.fetch_add(static_cast<std::uint32_t>(take), std::memory_order_acq_rel);
    c = cursor_.load(std::memory_order_acquire);
  }
}

void WorkerPool::worker_loop(unsigned index) {
  std::uint32_t seen = 0;
  for (;;) {
    const auto until = std::chrono::steady_clock::now() + kWorkerSpin;
    std::uint32_t now = epoch_.load(std::memory_order_acquire);
    for (unsigned i = 1; now == seen; ++i) {
      pause();
      if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) {
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        epoch_.wait(seen, std::memory_order_seq_cst);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
      }
      now = epoch_.load(std::memory_order_acquire);
    }
    seen = now;
    if (stop_.load(std::memory_order_acquire)) return;
    take_chunks(index);
  }
}

void WorkerPool::run_job(std::int32_t begin, std::int32_t end, const RowJob& job) {
  run_job(begin, end, job, 1);
}

void WorkerPool::run_job(std::int32_t begin, std::int32_t end, const RowJob& job,
                         std::int32_t min_chunk) {
  if (end <= begin) return;
  const bool wake = !threads_.empty() && inline_jobs_left_ == 0;
  if (inline_jobs_left_ > 0) --inline_jobs_left_;
  if (!wake) {  // the same rows on the caller, without waking anybody
    job(0, {begin, end});
    return;
  }
  const std::int32_t rows = end - begin;
  const auto start = std::chrono::steady_clock::now();
  job_ = &job;
  begin_ = begin;
  end_ = end;
  min_chunk_.store(std::max(1, std::min(min_chunk, rows)), std::memory_order_relaxed);
  const auto count = static_cast<std::uint64_t>(rows);
  rows_done_.store(0, std::memory_order_relaxed);
  const std::uint64_t generation = generation_of(cursor_.load(std::memory_order_relaxed)) + 1;
  cursor_.store(pack(generation & 0xFFFF, 0, count), std::memory_order_release);
  epoch_.fetch_add(1, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) > 0) epoch_.notify_all();

  const std::uint32_t own = take_chunks(0);
  const auto own_done = std::chrono::steady_clock::now();
  // What is left are rows that running workers have claimed: short waits,
  // unless the system stopped such a worker.
  for (unsigned i = 1; rows_done_.load(std::memory_order_acquire) != count; ++i) {
    if (i % 64 == 0)
      std::this_thread::yield();
    else
      pause();
  }
  job_ = nullptr;
  note_outcome(own, static_cast<std::uint32_t>(count), start, own_done);
}

void WorkerPool::note_outcome(std::uint32_t own_rows, std::uint32_t rows,
                              std::chrono::steady_clock::time_point start,
                              std::chrono::steady_clock::time_point own_done) {
  const bool nobody_came = own_rows >= rows && rows >= 2;
  bool stalled = false;
  if (own_rows < rows) {
    const auto waited = std::chrono::steady_clock::now() - own_done;
    stalled = waited > (own_done - start) / 2 + kStallSlack;
  }
  if (!nobody_came && !stalled) {
    late_jobs_ = 0;
    if (inline_backoff_ > 0 && ++good_jobs_ >= kGoodJobsToRecover) {
      good_jobs_ = 0;
      inline_backoff_ /= 2;
    }
    return;
  }
  good_jobs_ = 0;
  if (!stalled && ++late_jobs_ < kLateJobsBeforeInline) return;
  late_jobs_ = 0;
  inline_backoff_ =
      inline_backoff_ == 0 ? kFirstInlineJobs : std::min(inline_backoff_ * 2, kMostInlineJobs);
  inline_jobs_left_ = inline_backoff_;
}

void WorkerPool::stop() {
  stop_.store(true, std::memory_order_release);
  epoch_.fetch_add(1, std::memory_order_seq_cst);
  epoch_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
  live_ = 0;
}

}  // namespace mireta::display
