/*
 * Tests row splitting and the worker pool that runs row jobs. worker_rows must tile a row span
 * with no gaps or overlaps, and worker_count's expected values are fixed by a table.
 * WorkerPool::run_job calls the callback with row ranges, possibly from several threads, so the
 * counters are guarded by a mutex. Each test checks that every row is hit exactly once. This holds
 * over many jobs, with shrinking chunks, when threads fail to start, and after stop.
 */
#include "display/worker_pool.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace mireta::display {
namespace {

// For spans starting at row 5 and one to four workers, each range must begin where the previous
// one ended, never run backwards, and end at the span's end.
TEST(WorkerRows, RangesTileExactly) {
  for (std::int32_t count = 0; count <= 10; ++count) {
    for (unsigned n = 1; n <= 4; ++n) {
      std::int32_t next = 5;
      for (unsigned w = 0; w < n; ++w) {
        const RowRange r = worker_rows(5, 5 + count, w, n);
        EXPECT_EQ(r.begin, next);
        EXPECT_GE(r.end, r.begin);
        next = r.end;
      }
      EXPECT_EQ(next, 5 + count) << count << "/" << n;
    }
  }
  // Worker 3 of 4 over 10 rows begins at 7, and since the ranges tile it ends at 10, so it takes 3
  // rows.
  EXPECT_EQ(worker_rows(0, 10, 3, 4).begin, 7);  // the last takes the remainder
}

// In every row the expected value is the first argument raised to at least 1 and capped at the
// second.
TEST(WorkerCount, Formula) {
  EXPECT_EQ(worker_count(1, 4), 1u);
  EXPECT_EQ(worker_count(2, 4), 2u);
  EXPECT_EQ(worker_count(8, 4), 4u);
  EXPECT_EQ(worker_count(8, 1), 1u);
  EXPECT_EQ(worker_count(0, 4), 1u);
}

// Counts how often each row is visited; every count should come back as 1.
std::vector<int> run_counts(WorkerPool& pool, std::int32_t rows) {
  std::vector<int> hits(static_cast<std::size_t>(rows), 0);
  std::mutex m;
  pool.run_job(0, rows, [&](unsigned, RowRange r) {
    std::lock_guard lock(m);
    for (std::int32_t i = r.begin; i < r.end; ++i) ++hits[static_cast<std::size_t>(i)];
  });
  return hits;
}

TEST(WorkerPool, EveryRowExactlyOnceAcrossManyJobs) {
  for (unsigned n : {1u, 2u, 3u}) {
    WorkerPool pool(n);
    EXPECT_EQ(pool.live_workers(), n);
    for (int job = 0; job < 200; ++job) {
      // One pool serves 200 jobs of 1 to 7 rows, so workers are reused across jobs.
      for (int h : run_counts(pool, 1 + job % 7)) ASSERT_EQ(h, 1);
    }
  }
}

TEST(WorkerPool, ShrinkingChunksKeepTheSmallestShareAndCoverEveryRow) {
  for (unsigned n : {1u, 2u, 4u}) {
    WorkerPool pool(n);
    for (std::int32_t min_chunk : {1, 3, 8, 1000}) {
      for (std::int32_t rows : {1, 2, 7, 64, 721}) {
        std::vector<int> hits(static_cast<std::size_t>(rows), 0);
        std::vector<RowRange> chunks;
        std::mutex m;
        pool.run_job(
            0, rows,
            [&](unsigned, RowRange r) {
              std::lock_guard lock(m);
              chunks.push_back(r);
              for (std::int32_t i = r.begin; i < r.end; ++i) ++hits[static_cast<std::size_t>(i)];
            },
            min_chunk);
        for (int h : hits) ASSERT_EQ(h, 1) << n << " " << min_chunk << " " << rows;
        // Only the rows left at the very end may form a smaller chunk.
        int small = 0;
        // Each chunk shorter than min(min_chunk, rows) adds one. For 2 rows with min_chunk 1000
        // the bar is 2, so a one-row chunk would count.
        for (const RowRange& r : chunks) small += r.end - r.begin < std::min(min_chunk, rows);
        EXPECT_LE(small, 1) << n << " " << min_chunk << " " << rows;
      }
    }
  }
}

TEST(WorkerPool, FailedThreadsFallBackInline) {
  // The second argument reports whether worker i started. With none started, live_workers is 0 and
  // the job still covers all rows, run inline.
  WorkerPool none(2, [](unsigned) { return false; });
  EXPECT_EQ(none.live_workers(), 0u);
  for (int h : run_counts(none, 9)) EXPECT_EQ(h, 1);
  // Only worker 1 fails, leaving 2 live.
  WorkerPool one(3, [](unsigned i) { return i != 1; });
  EXPECT_EQ(one.live_workers(), 2u);
  for (int h : run_counts(one, 9)) EXPECT_EQ(h, 1);
}

TEST(WorkerPool, StopJoinsAndLaterJobsRunInline) {
  WorkerPool pool(2);
  // After stop no workers are live, yet a job still visits every row once.
  pool.stop();
  EXPECT_EQ(pool.live_workers(), 0u);
  for (int h : run_counts(pool, 4)) EXPECT_EQ(h, 1);
}

}  // namespace
}  // namespace mireta::display
