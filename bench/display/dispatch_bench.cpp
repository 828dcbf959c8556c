// Round trip of one empty row job through the worker pool (binary
// semaphores) with 1 and 2 workers, beside a plain call and a pool built on
// one mutex and condition variables. Then a square sprite's alpha blend,
// inline and through 2 workers, beside memcpy of the same rows: where the
// curves cross is the compositor's inline threshold.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "display/worker_pool.h"
#include "image/pixel_routines.h"

namespace {

using mireta::display::RowRange;

// The job touches no pixels and only adds up its row count, so the time measured is the pool's
// hand-over and wake-up for the 720 rows of a frame.
void BM_PoolEmptyJob(benchmark::State& state) {
  mireta::display::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  std::atomic<int> rows{0};
  // rows is atomic because with 2 workers the job can run on two threads at once.
  const mireta::display::RowJob job = [&](unsigned, RowRange r) { rows += r.end - r.begin; };
  for (auto _ : state) pool.run_job(0, 720, job);
  benchmark::DoNotOptimize(rows.load());
}
BENCHMARK(BM_PoolEmptyJob)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: the same std::function called directly on all 720 rows.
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
  // Each thread enters loop with its own index and waits for the first generation.
  explicit ConditionPool(unsigned n) {
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this, i] { loop(i); });
  }
  // stop_ is set under the mutex so a worker between its predicate check and its wait cannot miss
  // it; the notify follows the unlock.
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
  // The job is stored by pointer, which holds only because run blocks until every worker has
  // finished with it.
  void run(const mireta::display::RowJob& job) {
    std::unique_lock lock(m_);
    job_ = &job;
    pending_ = static_cast<unsigned>(threads_.size());
    // Bumping the generation is what each worker's wait predicate looks for; pending_ counts the
    // workers still to finish.
    ++generation_;
    start_.notify_all();
    done_.wait(lock, [&] { return pending_ == 0; });
  }

 private:
  // seen is the last generation this worker ran, so a spurious wake-up or a late notify never
  // reruns a job.
  void loop(unsigned index) {
    std::uint64_t seen = 0;
    std::unique_lock lock(m_);
    for (;;) {
      // stop_ is tested first, so destruction ends the loop even if a new generation is also
      // visible.
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      const auto n = static_cast<unsigned>(threads_.size());
      // The mutex is dropped while the job runs so workers run side by side.
      lock.unlock();
      (*job_)(index, mireta::display::worker_rows(0, 720, index, n));
      lock.lock();
      // Only run waits on done_, so waking one thread is enough; the last worker to finish wakes
      // it.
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

// Rows of a side x side sprite blended onto a 1280-wide target; workers 0
// runs the rows on the caller.
void BM_AlphaBlendSquare(benchmark::State& state) {
  // Arguments: sprite side in pixels, then worker count.
  const auto side = static_cast<std::int32_t>(state.range(0));
  const auto workers = static_cast<unsigned>(state.range(1));
  mireta::display::WorkerPool pool(workers);
  // The target is side rows of a 1280-pixel, 4-byte-per-pixel line, so its row stride is 5120
  // bytes while the sprite's is 4 * side (256 bytes at side 64).
  std::vector<std::uint8_t> target(std::size_t{1280} * 4 * side, 40);
  std::vector<std::uint8_t> sprite(std::size_t{4} * side * side, 200);
  // Starting at byte 3 and stepping 8 bytes sets byte 3 of every second pixel to 90, leaving the
  // others at 200.
  for (std::size_t i = 3; i < sprite.size(); i += 8) sprite[i] = 90;
  const auto& routines = mireta::image::select_pixel_routines(false, true);
  const auto fn = routines.row(mireta::image::RowTable::kAlpha, 0, 256);
  const auto bytes = std::size_t{4} * static_cast<std::size_t>(side);
  const mireta::display::RowJob job = [&](unsigned, RowRange r) {
    for (std::int32_t y = r.begin; y < r.end; ++y)
      fn(target.data() + std::size_t{1280} * 4 * y, sprite.data() + bytes * y, 256, bytes);
  };
  for (auto _ : state) {
    if (workers == 0) {
      job(0, {0, side});
    } else {
      pool.run_job(0, side, job);
    }
    benchmark::DoNotOptimize(target.data());
  }
  // pixels reports the sprite's area beside the time, 4096 at side 64.
  state.counters["pixels"] = static_cast<double>(side) * side;
}
// Seven sides times two worker settings give 14 cases.
BENCHMARK(BM_AlphaBlendSquare)
    ->ArgsProduct({{16, 32, 64, 96, 128, 192, 256}, {0, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The reference: the same rows and strides as BM_AlphaBlendSquare, copied instead of blended.
void BM_MemcpySquare(benchmark::State& state) {
  const auto side = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> target(1280 * 4 * side, 40), sprite(4 * side * side, 200);
  for (auto _ : state) {
    for (std::size_t y = 0; y < side; ++y)
      std::memcpy(target.data() + 1280 * 4 * y, sprite.data() + 4 * side * y, 4 * side);
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_MemcpySquare)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Arg(96)
    ->Arg(128)
    ->Arg(192)
    ->Arg(256)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
