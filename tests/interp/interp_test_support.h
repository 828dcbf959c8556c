// Running built games through the interpreter in-process: a game compiled
// from the text form, loaded from memory, run pass by pass with a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "build/game_builder.h"
#include "image/object_trees.h"
#include "vm/interpreter.h"
#include "vm/vm_test_support.h"

namespace mireta::vm::testing {

inline constexpr std::uint32_t kInterpKey = 0x1234ABCD;

struct FakeHost final : InterpreterHost {
  std::uint32_t now = 1000;
  std::uint64_t counter_a = 0, counter_b = 0;
  bool run_again = false;
  int run_again_requests = 0;
  bool restart = false;
  std::uint32_t now_ms() override { return now; }
  std::uint64_t frame_counter_a() override { return counter_a; }
  std::uint64_t frame_counter_b() override { return counter_b; }
  void request_run_again() override {
    run_again = true;
    ++run_again_requests;
  }
  void set_restart(bool r) override { restart = r; }
  // While paused: counts the calls and lets the pause end after `resume_after`
  // of them (-1: never; the program is closing instead).
  EngineSettings* settings = nullptr;
  int pumps = 0;
  int resume_after = -1;
  bool pump_while_paused() override {
    ++pumps;
    if (resume_after < 0) return false;
    if (pumps >= resume_after) settings->paused = 0;
    return true;
  }
};

inline build::BuiltGame build_game_ok(const std::string& script, const std::string& project = {}) {
  build::BuildResult r = build::build_script(script, project, {kInterpKey});
  EXPECT_TRUE(r.ok()) << r.error_text();
  return r.game.value_or(build::BuiltGame{});
}

// A game ready to run: loaded, its task SYSTEM at "SYSTEM_START".
struct ScriptRun {
  MessageCapture capture;
  MemoryFiles files;
  FakeHost host;
  std::unique_ptr<CompiledProgram> program;
  image::ObjectTrees trees;
  std::unique_ptr<Interpreter> in;
  bool started = false;

  explicit ScriptRun(const std::map<std::string, std::vector<std::uint8_t>>& game_files) {
    files.files = game_files;
    program = std::make_unique<CompiledProgram>(files.reader(capture.messages), capture.messages,
                                                kInterpKey);
    trees.create(640, 480, capture.messages);
    in = std::make_unique<Interpreter>(*program, capture.messages, host, trees, capture.quit);
    host.settings = &in->settings();
    program->set_text_evaluator(in->declaration_text_evaluator());
    if (!program->load_all()) return;
    const std::int32_t label = program->find_label("SYSTEM_START");
    if (label < 0) return;
    started = in->start_system(program->labels()[static_cast<std::size_t>(label)]);
  }
  explicit ScriptRun(const std::string& script, const std::string& project = {})
      : ScriptRun(build_game_ok(script, project).files) {}

  // Runs frames as the engine does: script passes (again while a pass asks
  // for it), then the clock moves on by `step_ms`.
  void frames(int n, std::uint32_t step_ms = 16) {
    for (int f = 0; f < n && !capture.fatal() && capture.quit == 0; ++f) {
      ++host.counter_a;
      do {
        host.run_again = false;
        ++host.counter_b;
        in->run_pass();
      } while (host.run_again && capture.quit == 0);
      host.now += step_ms;
    }
  }
  std::int64_t i(std::uint32_t v, std::uint64_t e = 0) { return in->variables().get_integer(v, e); }
  double r(std::uint32_t v, std::uint64_t e = 0) { return in->variables().get_real(v, e); }
  std::string t(std::uint32_t v, std::uint64_t e = 0) {
    std::string scratch;
    return std::string(in->variables().get_text(v, e, scratch));
  }
  std::uint32_t message() const { return capture.first(); }
};

}  // namespace mireta::vm::testing
