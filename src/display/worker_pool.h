// The pixel workers: one per core (capped), each handed a contiguous range
// of rows per job. The calling thread is worker 0 and works its own range;
// the others are threads. Only one job is in flight at a time; the caller
// waits until every worker has finished its range.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace mireta::display {

// Rows [begin, end) of one worker's share.
struct RowRange {
  std::int32_t begin = 0;
  std::int32_t end = 0;
};

// Worker w of n gets begin + w*count/n up to begin + (w+1)*count/n: the
// ranges tile [begin, end) exactly and the last takes the remainder.
RowRange worker_rows(std::int32_t begin, std::int32_t end, unsigned worker, unsigned workers);

// min(max_workers, max(1, processors)).
unsigned worker_count(unsigned processors, unsigned max_workers);

using RowJob = std::function<void(unsigned worker, RowRange rows)>;

class WorkerPool {
 public:
  // Starts up to `workers` threads. `may_start` (tests) can refuse a
  // thread as if its creation failed; such workers are not counted.
  explicit WorkerPool(unsigned workers, std::function<bool(unsigned)> may_start = {});
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Splits rows [begin, end) among the live workers and waits for all of
  // them; with one live worker or none the caller runs the whole range itself.
  void run_job(std::int32_t begin, std::int32_t end, const RowJob& job);
  // Stops and joins every worker; later jobs run inline.
  void stop();
  unsigned live_workers() const { return static_cast<unsigned>(workers_.size()); }

 private:
  // Job hand-over by generation numbers: the caller bumps `start`, the
  // worker copies it into `done` when its rows are finished. Both sides spin
  // briefly before sleeping, since waking a sleeping thread costs more than
  // a whole small job on some machines.
  struct Worker {
    std::atomic<std::uint32_t> start{0};
    std::atomic<std::uint32_t> done{0};
    RowRange rows;
    std::thread thread;
  };
  void worker_loop(Worker& w, unsigned index);

  std::vector<std::unique_ptr<Worker>> workers_;
  const RowJob* job_ = nullptr;
  std::atomic<bool> stop_{false};
};

}  // namespace mireta::display
