// Loading built games through the runtime's own loaders.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "build/game_builder.h"
#include "vm/vm_test_support.h"

namespace mireta::build::testing {

inline constexpr std::uint32_t kTestKey = 0x1234ABCD;

// A built game loaded as the runtime loads it, with its messages captured.
struct LoadedGame {
  vm::testing::MessageCapture capture;
  vm::testing::MemoryFiles files;
  std::unique_ptr<vm::CompiledProgram> program;

  explicit LoadedGame(const BuiltGame& game, std::uint32_t key = kTestKey) {
    for (const auto& [name, bytes] : game.files) files.files[name] = bytes;
    program = vm::load_program(files.reader(capture.messages), capture.messages, key);
  }
  const vm::ScriptRecord* script(std::uint32_t n) { return program->load_script(n); }
};

inline BuiltGame build_ok(const std::string& script, const std::string& project = {}) {
  BuildResult r = build_script(script, project, {kTestKey});
  EXPECT_TRUE(r.ok()) << r.error_text();
  return r.game.value_or(BuiltGame{});
}

}  // namespace mireta::build::testing
