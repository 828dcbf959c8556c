// The pixel workers: one per core (capped). A job's rows are handed out in
// small chunks from one shared counter; the calling thread takes chunks too,
// so a job finishes on the caller alone when no worker comes in time, and a
// worker that arrives late finds nothing left and is not waited for. Only
// one job is in flight at a time. Every row is run exactly once, by whoever
// claims its chunk, so the result does not depend on the number of workers
// as long as rows are independent.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace mireta::display {

// Rows [begin, end) of one share.
struct RowRange {
  std::int32_t begin = 0;
  std::int32_t end = 0;
};

// Worker w of n gets begin + w*count/n up to begin + (w+1)*count/n: the
// ranges tile [begin, end) exactly and the last takes the remainder.
RowRange worker_rows(std::int32_t begin, std::int32_t end, unsigned worker, unsigned workers);

// min(max_workers, max(1, processors)).
unsigned worker_count(unsigned processors, unsigned max_workers);

// `worker` is 0 for the calling thread and 1.. for the pool's threads.
using RowJob = std::function<void(unsigned worker, RowRange rows)>;

class WorkerPool {
  static constexpr std::size_t kCacheLine = 64;

 public:
  // Starts up to `workers` - 1 threads (the caller is the first worker).
  // `may_start` (tests) can refuse a worker as if its thread could not be
  // created; such workers are not counted.
  explicit WorkerPool(unsigned workers, std::function<bool(unsigned)> may_start = {});
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs rows [begin, end) in chunks on the caller and whichever workers
  // come, and returns once every row is done.
  void run_job(std::int32_t begin, std::int32_t end, const RowJob& job);
  // As above, never handing out fewer than `min_chunk` rows at once (short
  // rows are better taken several at a time).
  void run_job(std::int32_t begin, std::int32_t end, const RowJob& job, std::int32_t min_chunk);
  // Stops and joins every worker; later jobs run inline.
  void stop();
  unsigned live_workers() const { return live_; }

 private:
  void worker_loop(unsigned index);
  // Runs chunks of the published job until none is left; the rows run.
  std::uint32_t take_chunks(unsigned worker);
  // Whether the workers helped with the last job, or came late or stalled
  // it; sets how many of the next jobs run on the caller alone.
  void note_outcome(std::uint32_t own_rows, std::uint32_t rows,
                    std::chrono::steady_clock::time_point start,
                    std::chrono::steady_clock::time_point own_done);

  // The job in flight, packed so that one compare-and-swap claims a chunk
  // of exactly the job it belongs to: generation (16 bits), rows handed out
  // (24 bits), row count (24 bits). Chunks shrink as the job drains. The plain fields below are
  // written before the cursor is published and read only by a thread that claimed a chunk, which
  // the caller waits for before it writes them again.
  // The counters that threads write during a job, the job's fields and the
  // wake-up word sit on cache lines of their own, so that a worker waiting
  // for the next job does not slow the claims of the current one.
  alignas(kCacheLine) std::atomic<std::uint64_t> cursor_{0};
  alignas(kCacheLine) std::atomic<std::uint32_t> rows_done_{0};
  alignas(kCacheLine) const RowJob* job_ = nullptr;
  std::int32_t begin_ = 0;
  std::int32_t end_ = 0;
  // Read before a claim is certain to succeed, so atomic; a stale value only
  // sizes a claim whose compare-and-swap then fails.
  std::atomic<std::int32_t> min_chunk_{1};

  // Wake-up of sleeping workers: bumped once per job.
  alignas(kCacheLine) std::atomic<std::uint32_t> epoch_{0};
  std::atomic<std::uint32_t> sleepers_{0};
  std::atomic<bool> stop_{false};

  // Jobs that the threads did not join in time, or that a stopped worker
  // held up; after a few late ones in a row, or one stall, they are not
  // woken for a while (doubling while it goes on, halved after a run of good
  // jobs), then tried again.
  unsigned late_jobs_ = 0;
  unsigned good_jobs_ = 0;
  std::uint32_t inline_jobs_left_ = 0;
  std::uint32_t inline_backoff_ = 0;

  unsigned live_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace mireta::display
