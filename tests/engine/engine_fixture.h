// A game folder written by the project's writer and an engine that runs it
// headless, with its messages recorded and a private lock folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/minimal_game.h"
#include "qbn_writer/qbn_writer.h"
#include "resource/appended_block.h"

namespace mireta::testing {

// A game whose task SYSTEM waits a frame and jumps back, for ever: the run
// lasts as many frames as it was given.
inline qbn_writer::MinimalGameOptions waiting_game() {
  qbn_writer::MinimalGameOptions o;
  o.commands = qbn_writer::standard_command_definitions();
  qbn_writer::ExpressionAssembler one;
  one.byte_number(1);
  qbn_writer::CommandEntry wait{102, 0, 1, {{0, 1, 0, one.bytes()}}, std::nullopt};
  o.scripts = {qbn_writer::ScriptFile{{wait, qbn_writer::jump_command("SYSTEM_START")}}};
  return o;
}

// A copy of this test program with a screen-saver block appended: a real
// executable, whose built length the engine reads from its headers. Read and
// written in one piece each: the program is large in sanitizer builds.
inline std::filesystem::path write_screen_saver(const std::filesystem::path& folder) {
  const std::filesystem::path self = "/proc/self/exe";
  std::vector<std::uint8_t> exe(std::filesystem::file_size(self));
  std::ifstream(self, std::ios::binary)
      .read(reinterpret_cast<char*>(exe.data()), static_cast<std::streamsize>(exe.size()));
  const auto preview = encode_preview_bitmap({2, 2, std::vector<std::uint8_t>(12, 0x80)});
  const auto bytes = append_block(exe, preview, std::vector<std::uint8_t>(64, 0));
  const auto path = folder / "saver";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Short: the lock folder below it holds Unix sockets, whose paths are limited.
    // A random part keeps two builds' runs of the same test apart.
    std::string id = std::string(info->test_suite_name()) + "." + info->name();
    root_ = std::filesystem::temp_directory_path() /
            ("mireta-e" + std::to_string(std::hash<std::string>{}(id) % 1000000007) + "-" +
             std::to_string(std::random_device{}() % 100000));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "run");
    std::filesystem::create_directories(root_ / "home");
    game_ = root_ / "game";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write_game(const qbn_writer::MinimalGameOptions& options) {
    ASSERT_TRUE(qbn_writer::write_minimal_game(game_, options));
  }
  // The minimal game (one QUIT). A member rather than a default argument:
  // GCC 12 at -O3 takes the default argument's temporary for uninitialised.
  void write_game() { write_game(minimal_game_); }

  // A headless platform whose messages are recorded and whose lock folder is private.
  std::unique_ptr<platform::HeadlessPlatform> make_platform() {
    auto p = std::make_unique<platform::HeadlessPlatform>();
    auto sink = std::make_unique<platform::RecordingMessageSink>();
    sinks_.push_back(sink.get());
    p->set_message_sink(std::move(sink));
    auto env = std::make_unique<platform::MapEnvironment>();
    env->vars["HOME"] = (root_ / "home").string();
    env->vars["XDG_RUNTIME_DIR"] = (root_ / "run").string();
    p->set_environment(std::move(env));
    auto spawner = std::make_unique<platform::RecordingSpawner>();
    spawners_.push_back(spawner.get());
    p->set_spawner(std::move(spawner));
    return p;
  }

  EngineOptions options(std::uint64_t frames = 10) const {
    EngineOptions o;
    o.game_dir = game_.string();
    o.frames = frames;
    o.fixed_step = true;
    o.headless = true;
    return o;
  }

  struct DumpedRun {
    int status = -1;
    std::uint64_t frames = 0;
    std::vector<platform::DialogRequest> messages;
    std::string json;  // what --dump-variables wrote
  };
  // Runs the game in the game folder with --fixed-step and --dump-variables.
  DumpedRun run_and_dump(std::uint64_t frames) {
    auto platform = make_platform();
    EngineOptions o = options(frames);
    o.dump_variables_path = (root_ / "vars.json").string();
    Engine engine(*platform, o);
    DumpedRun run;
    run.status = engine.run();
    run.frames = engine.frame_counter_a();
    run.messages = sinks_.back()->shown;
    run.json = read_text(root_ / "vars.json");
    return run;
  }

  static std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path root_;
  std::filesystem::path game_;
  const qbn_writer::MinimalGameOptions minimal_game_{};
  std::vector<platform::RecordingMessageSink*> sinks_;
  std::vector<platform::RecordingSpawner*> spawners_;
};

}  // namespace mireta::testing
