// The interpreter side by side with Lua 5.4 on the same work: a LET statement
// in a counted loop, LOOP/LOOP_END alone, CALL/RETURN with two parameters,
// and one WAIT 1 task switch with 100 tasks alive against 100 Lua coroutines.
// Each interpreter case also reports the heap allocations per item once the
// game has run a first pass (operator new is counted in this program).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <lua.hpp>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "build/game_builder.h"
#include "counting_new.h"
#include "image/object_trees.h"
#include "platform/message_sink.h"
#include "vm/interpreter.h"

namespace mireta::vm {
namespace {

constexpr std::uint32_t kKey = 0x1234ABCD;

struct Host final : InterpreterHost {
  std::uint64_t counter_b = 0;
  std::uint32_t now_ms() override { return 0; }
  std::uint64_t frame_counter_a() override { return counter_b; }
  std::uint64_t frame_counter_b() override { return counter_b; }
  void request_run_again() override {}
  void set_restart(bool) override {}
};

// A built game loaded from memory, its task SYSTEM ready at SYSTEM_START.
class Game {
 public:
  explicit Game(const std::string& script, const std::string& project = {}) {
    build::BuildResult built = build::build_script(script, project, {kKey});
    if (!built.ok()) throw std::runtime_error(built.error_text());
    files_ = built.game->files;
    auto reader = [this](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
      auto it = files_.find(std::string(name));
      if (it == files_.end()) return std::nullopt;
      return it->second;
    };
    program_ = std::make_unique<CompiledProgram>(reader, messages_, kKey);
    trees_.create(640, 480, messages_);
    interpreter_ = std::make_unique<Interpreter>(*program_, messages_, host_, trees_, quit_);
    if (!program_->load_all()) throw std::runtime_error("load failed");
    const auto label =
        program_->labels()[static_cast<std::size_t>(program_->find_label("SYSTEM_START"))];
    interpreter_->start_system(label);
  }
  void pass() {
    ++host_.counter_b;
    interpreter_->run_pass();
  }
  bool failed() const { return sink_.shown.size() > 0; }
  std::int64_t integer(std::uint32_t v) { return interpreter_->variables().get_integer(v, 0); }

 private:
  std::map<std::string, std::vector<std::uint8_t>> files_;
  platform::RecordingMessageSink sink_;
  std::atomic<std::uint8_t> quit_{0};
  Messages messages_{sink_, quit_};
  Host host_;
  std::unique_ptr<CompiledProgram> program_;
  image::ObjectTrees trees_;
  std::unique_ptr<Interpreter> interpreter_;
};

constexpr std::int64_t kIterations = 10'000'000;

// Counts the allocations of the timed loop: start before it, report after.
struct AllocationCount {
  std::uint64_t start = mireta::testing::heap::calls.load();
  void report(benchmark::State& state, std::int64_t per_run) const {
    const double items = static_cast<double>(state.iterations() * per_run);
    state.counters["allocs_per_item"] =
        static_cast<double>(mireta::testing::heap::calls.load() - start) / (items > 0 ? items : 1);
  }
};

void report(benchmark::State& state, std::int64_t per_run) {
  state.SetItemsProcessed(state.iterations() * per_run);
  state.counters["ns_per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations() * per_run),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One frame runs the whole loop; the loop waits a frame and starts again.
void run_game_loop(benchmark::State& state, const std::string& body, std::int64_t count) {
  Game game("GLOBAL INT x = 0\n*SYSTEM_START\nLOOP " + std::to_string(count) + "\n" + body +
            "LOOP_END\nWAIT 1\nJUMP \"SYSTEM_START\"\n*ADD\nRETURN int1=$53[0] + $53[1]\n");
  game.pass();  // the first pass decodes the expressions and makes the frames
  const AllocationCount counted;
  for (auto _ : state) {
    game.pass();
    if (game.failed()) state.SkipWithError("the script failed");
  }
  benchmark::DoNotOptimize(game.integer(1000));
  counted.report(state, count);
  report(state, count);
}

void run_lua(benchmark::State& state, const char* code, std::int64_t count) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  for (auto _ : state) {
    if (luaL_dostring(L, code) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
  }
  lua_close(L);
  report(state, count);
}

void BM_Let_Interpreter(benchmark::State& state) {
  run_game_loop(state, "  x = x + ($48 * 3) % 7\n", kIterations);
}
void BM_Let_Lua(benchmark::State& state) {
  run_lua(state, "x = 0 for i = 1, 10000000 do x = x + (i * 3) % 7 end", kIterations);
}
void BM_LoopOnly_Interpreter(benchmark::State& state) {
  run_game_loop(state, "", kIterations);
}
void BM_LoopOnly_Lua(benchmark::State& state) {
  run_lua(state, "for i = 1, 10000000 do end", kIterations);
}
void BM_CallReturn_Interpreter(benchmark::State& state) {
  run_game_loop(state, "  CALL \"ADD\" int1=1 int2=2\n", 1'000'000);
}
void BM_CallReturn_Lua(benchmark::State& state) {
  run_lua(state, "local function add(a, b) return a + b end for i = 1, 1000000 do add(1, 2) end",
          1'000'000);
}

// 100 tasks and SYSTEM each wait one frame: a pass is 101 task switches.
void BM_WaitSwitch_Interpreter(benchmark::State& state) {
  Game game(R"(*SYSTEM_START
LOOP 100
  TASK "t" + str($48) label="T"
LOOP_END
LOOP -1
  WAIT 1
LOOP_END
*T
LOOP -1
  WAIT 1
LOOP_END
)");
  game.pass();
  game.pass();
  const AllocationCount counted;
  for (auto _ : state) game.pass();
  if (game.failed()) state.SkipWithError("the script failed");
  counted.report(state, 101);
  report(state, 101);
}

void BM_WaitSwitch_LuaCoroutines(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, R"(
    tasks = {}
    for i = 1, 101 do
      tasks[i] = coroutine.create(function() while true do coroutine.yield() end end)
    end
    function pass() for i = 1, 101 do coroutine.resume(tasks[i]) end end)");
  for (auto _ : state) {
    lua_getglobal(L, "pass");
    lua_call(L, 0, 0);
  }
  lua_close(L);
  report(state, 101);
}

BENCHMARK(BM_Let_Interpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Let_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopOnly_Interpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopOnly_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallReturn_Interpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallReturn_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaitSwitch_Interpreter);
BENCHMARK(BM_WaitSwitch_LuaCoroutines);

}  // namespace
}  // namespace mireta::vm
