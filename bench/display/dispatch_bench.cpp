// Round trip of one empty row job through the worker pool (binary
// semaphores) with 1 and 2 workers, beside a plain call and a pool built on
// one mutex and condition variables.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "display/worker_pool.h"

namespace {

using mireta::display::RowRange;

void BM_PoolEmptyJob(benchmark::State& state) {
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  std::atomic<int> rows{0};
  const mireta::display::RowJob job = [&](unsigned, RowRange r) { rows += r.end - r.begin; };
  for (auto _ : state) pool.run_job(0, 720, job);
  benchmark::DoNotOptimize(rows.load());
}
BENCHMARK(BM_PoolEmptyJob)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_InlineEmptyJob(benchmark::State& state) {
  std::atomic<int> rows{0};
  const mireta::display::RowJob job = [&](unsigned, RowRange r) { rows += r.end - r.begin; };
  for (auto _ : state) job(0, {0, 720});
  benchmark::DoNotOptimize(rows.load());
}
BENCHMARK(BM_InlineEmptyJob)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same hand-over with a mutex, a generation counter and two condition variables.
class ConditionPool {
 public:
  explicit ConditionPool(unsigned n) {
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this, i] { loop(i); });
  }
  ~ConditionPool() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    start_.notify_all();
    for (auto& t : threads_) t.join();
  }
  ConditionPool(const ConditionPool&) = delete;
  ConditionPool& operator=(const ConditionPool&) = delete;
  void run(const mireta::display::RowJob& job) {
    std::unique_lock lock(m_);
    job_ = &job;
    pending_ = static_cast<unsigned>(threads_.size());
    ++generation_;
    start_.notify_all();
    done_.wait(lock, [&] { return pending_ == 0; });
  }

 private:
  void loop(unsigned index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(m_);
    for (;;) {
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      const auto n = static_cast<unsigned>(threads_.size());
      lock.unlock();
      (*job_)(index, mireta::display::worker_rows(0, 720, index, n));
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }
  std::mutex m_;
  std::condition_variable start_, done_;
  std::vector<std::thread> threads_;
  const mireta::display::RowJob* job_ = nullptr;
  unsigned pending_ = 0;
  std::uint64_t generation_ = 0;
  bool stop_ = false;
};

void BM_ConditionPoolEmptyJob(benchmark::State& state) {
  ConditionPool pool(static_cast<unsigned>(state.range(0)));
  std::atomic<int> rows{0};
  const mireta::display::RowJob job = [&](unsigned, RowRange r) { rows += r.end - r.begin; };
  for (auto _ : state) pool.run(job);
  benchmark::DoNotOptimize(rows.load());
}
BENCHMARK(BM_ConditionPoolEmptyJob)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
