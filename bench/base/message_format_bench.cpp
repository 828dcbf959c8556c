// The typed message formatter side by side with snprintf on the same format
// and arguments (10^6 messages per run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/message_format.h"

namespace {

// The two format strings differ only in the 64-bit length modifier (%I64d here, %lld for
// snprintf), so both benchmarks produce the same text from the same arguments.
constexpr const char* kFormat =
    "[%s] argument %s of %s: value %I64d is out of range (%d - %d), code %#x, %.2f%%";
constexpr const char* kPrintfFormat =
    "[%s] argument %s of %s: value %lld is out of range (%d - %d), code %#x, %.2f%%";
// Each timed iteration formats this many messages, and Iterations(1) below makes a run exactly one
// such batch.
constexpr int kMessages = 1000000;

void BM_FormatMessage(benchmark::State& state) {
  // The arguments are built once, outside the timed loop, in the order the conversions read them:
  // three strings, the 64-bit value, two ints, the hex code and the double; %% takes no argument.
  const std::vector<mireta::MessageArg> args = {mireta::MessageArg("scenario\\start.txt"),
                                                mireta::MessageArg("X"),
                                                mireta::MessageArg("LAYER_SET"),
                                                mireta::MessageArg(-12345678901LL),
                                                mireta::MessageArg(0),
                                                mireta::MessageArg(8192),
                                                mireta::MessageArg(0xBEEF),
                                                mireta::MessageArg(99.5)};
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      std::string text = mireta::format_message(kFormat, args, 1023);
      benchmark::DoNotOptimize(text.data());
    }
  }
  // Items processed count messages, so the report reads as messages per second, comparable with
  // BM_Snprintf.
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_Snprintf(benchmark::State& state) {
  char buffer[1024];
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      // The message comes to about a hundred characters, far under the 1024-byte buffer, so n is
      // the count actually written.
      int n = std::snprintf(buffer, sizeof buffer, kPrintfFormat, "scenario\\start.txt", "X",
                            "LAYER_SET", -12345678901LL, 0, 8192, 0xBEEF, 99.5);
      // Copying into a std::string gives the snprintf side the same allocation cost the
      // formatter's returned string carries.
      std::string text(buffer, static_cast<std::size_t>(n));
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

}  // namespace

BENCHMARK(BM_FormatMessage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Snprintf)->Unit(benchmark::kMillisecond)->Iterations(1);
