#include "display/worker_pool.h"

#include <algorithm>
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

void WorkerPool::worker_loop(Worker& w, unsigned index) {
  for (;;) {
    w.start.acquire();
    if (stop_) break;
    (*job_)(index, w.rows);
    w.done.release();
  }
  w.done.release();
}

void WorkerPool::run_job(std::int32_t begin, std::int32_t end, const RowJob& job) {
  if (end <= begin) return;
  const auto n = static_cast<unsigned>(workers_.size());
  if (n <= 1) {  // one worker: the same rows on the caller, without two thread switches
    job(0, {begin, end});
    return;
  }
  job_ = &job;
  for (unsigned i = 0; i < n; ++i) {
    workers_[i]->rows = worker_rows(begin, end, i, n);
    workers_[i]->start.release();
  }
  for (auto& w : workers_) w->done.acquire();
  job_ = nullptr;
}

void WorkerPool::stop() {
  stop_ = true;
  for (auto& w : workers_) w->start.release();
  for (auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
  workers_.clear();
}

}  // namespace mireta::display
