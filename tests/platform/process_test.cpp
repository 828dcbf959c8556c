/*
 * Tests process-level platform pieces. These are the process's own path and processor count, and
 * PosixSpawner starting programs from argument vectors and watching them end. Also covered are
 * millisecond clock arithmetic across the 32-bit wrap, ProcessEnvironment lookups, the headless
 * one-line message format and its stderr sink, and the parts HeadlessPlatform provides.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/message_sink.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "temp_folder.h"

namespace mireta::platform {
namespace {

using mireta::testing::TempFolder;
namespace fs = std::filesystem;

// The path is absolute and names this test binary.
TEST(Process, KnowsItself) {
  std::string exe = executable_path();
  EXPECT_EQ(exe.front(), '/');
  EXPECT_EQ(fs::path(exe).filename(), "platform_test");
  EXPECT_GE(processor_count(), 1u);
}

// Waits up to 500 × 10 ms = 5 s, since spawn returns without waiting for the program to finish.
bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(path);
}

// touch receives the whole odd name as one argument, so exactly one entry appears; a shell would
// split it at the space and semicolon.
TEST(PosixSpawner, PassesArgumentsWithoutAShell) {
  TempFolder dir;
  std::string odd_name = dir / "x $(id) ;y";  // a shell would expand and split this
  PosixSpawner spawner;
  ASSERT_TRUE(spawner.spawn({"touch", odd_name}));
  EXPECT_TRUE(wait_for_file(odd_name));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// sh sets $0 to the first argument after the script, here the gate path. The handle shows the
// program still running until the gate exists, then ended within 5 s. A program that cannot start
// gives no handle.
TEST(PosixSpawner, TellsWhenAWatchedProgramHasEnded) {
  TempFolder dir;
  const std::string gate = dir / "gate";
  PosixSpawner spawner;
  // The program ends once the gate file exists.
  std::optional<std::int64_t> handle =
      spawner.spawn_watched({"sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done", gate});
  ASSERT_TRUE(handle.has_value());
  EXPECT_FALSE(spawner.has_ended(*handle));
  { std::ofstream(gate) << "open"; }
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    ended = spawner.has_ended(*handle);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended);
  EXPECT_FALSE(spawner.spawn_watched({"/nonexistent/program"}).has_value());
}

// An empty argument list, an empty program name and a missing program each fail.
TEST(PosixSpawner, ReportsWhatCannotStart) {
  PosixSpawner spawner;
  EXPECT_FALSE(spawner.spawn({}));
  EXPECT_FALSE(spawner.spawn({""}));
  EXPECT_FALSE(spawner.spawn({"/nonexistent/program"}));
}

TEST(MonotonicClock, SleepsAtLeastAsLongAsAsked) {
  auto clock = make_monotonic_clock();
  std::uint32_t start = clock->now_ms();
  clock->sleep_ms(20);
  EXPECT_GE(elapsed_ms(start, clock->now_ms()), 20u);
}

// The first argument is the current time and the second the target, compared by 32-bit difference.
// From 0xFFFFFFF0 to 5 is 16 ms to the wrap plus 5, giving 21.
TEST(Clock, ComparesAcrossTheWrap) {
  EXPECT_TRUE(time_reached(5, 0xFFFFFFF0u));
  EXPECT_FALSE(time_reached(0xFFFFFFF0u, 5));
  EXPECT_EQ(elapsed_ms(0xFFFFFFF0u, 5), 21u);
}

// get reads the live environment at each call, returning nullopt once a variable is unset. home()
// prefers HOME, and the original HOME is restored at the end.
TEST(ProcessEnvironment, ReadsVariablesAndHome) {
  ProcessEnvironment env;
  ::setenv("MIRETA_TEST_VALUE", "v", 1);
  EXPECT_EQ(env.get("MIRETA_TEST_VALUE"), "v");
  ::unsetenv("MIRETA_TEST_VALUE");
  EXPECT_EQ(env.get("MIRETA_TEST_VALUE"), std::nullopt);

  auto saved = env.get("HOME");
  ::setenv("HOME", "/some/home", 1);
  EXPECT_EQ(env.home(), "/some/home");
  ::unsetenv("HOME");
  EXPECT_FALSE(env.home().empty());  // from the password database
  if (saved) ::setenv("HOME", saved->c_str(), 1);
}

// The number is padded to at least six digits and followed by one space. Each \r\n or \n in the
// text becomes one space, so "a\r\nb\n\nc" becomes "a b  c". Longer numbers print in full.
TEST(HeadlessLine, OneLinePerMessage) {
  const struct {
    std::uint32_t number;
    std::string text;
    std::string line;
  } cases[] = {
      {104060, "[a.png]ファイルが\n存在しません。", "104060 [a.png]ファイルが 存在しません。"},
      {42, "a\r\nb\n\nc", "000042 a b  c"},
      {0, "", "000000 "},
      {1234567, "x\n", "1234567 x "},
  };
  for (const auto& c : cases) {
    DialogRequest request;
    request.number = c.number;
    request.text = c.text;
    EXPECT_EQ(headless_line(request), c.line);
  }
}

// Each show writes headless_line plus a newline to stderr, without the title. An error dialog
// answers kExit and a system box answers kOk.
TEST(StderrMessageSink, PrintsTheLineAndAnswersAsIfClosed) {
  StderrMessageSink sink;
  DialogRequest request{DialogKind::kErrorDialog, 100010, "MIRETA Debug Info.", "メモリ不足です。",
                        true};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sink.show(request), DialogAnswer::kExit);
  request.kind = DialogKind::kSystemBox;
  request.number = 0;
  request.text = "FS";
  EXPECT_EQ(sink.show(request), DialogAnswer::kOk);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "100010 メモリ不足です。\n000000 FS\n");
}

// The headless parts are live: the clock never runs backwards, and pump_events returns true until
// a close request is posted, then false.
TEST(HeadlessPlatform, StartsWithRealParts) {
  HeadlessPlatform platform;
  EXPECT_EQ(platform.environment().get("MIRETA_UNSET_VARIABLE"), std::nullopt);
  std::uint32_t t = platform.clock().now_ms();
  EXPECT_TRUE(time_reached(platform.clock().now_ms(), t));
  EXPECT_TRUE(platform.video().pump_events());
  platform.video().post_close_request(0);
  EXPECT_FALSE(platform.video().pump_events());
}

}  // namespace
}  // namespace mireta::platform
