/*
 * Tests drive the Engine in process through the fixture's headless platform. Each test writes a
 * game folder with the writer and may damage or extend it. It then builds one Engine with
 * `options()`, calls `run()` once, and checks the exit status, the frame counters, and what the
 * recording sinks and spawners caught. Every `make_platform()` call appends its sink and spawner
 * to `sinks_` and `spawners_`. So `[0]` is the first platform's, and `back()` is the latest one's,
 * which is what loop tests read after each iteration.
 */
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine_fixture.h"
#include "image/pixel_routines.h"
#include "pack/pack_writer.h"
#include "qbn_writer/expression_assembler.h"
#include "resource/appended_block.h"
#include "vm/compiled_program.h"

namespace mireta::testing {
namespace {

using qbn_writer::MinimalGameOptions;

// Overwrites four bytes at `offset` in place, lowest byte first; opening with in|out keeps the
// rest of the file. For example, 480 (0x1E0) is written as E0 01 00 00.
void patch_u32(const std::filesystem::path& p, std::size_t offset, std::uint32_t value) {
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  // Each pass puts the next higher byte: shifts of 0, 8, 16 and 24.
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>(value >> (8 * i)));
}

using EngineRun = EngineFixture;

TEST_F(EngineRun, LoadsEveryCompiledFileAndRunsTheFramesItWasGiven) {
  // The waiting game never quits by itself, so the run lasts exactly the ten frames it was given.
  write_game(waiting_game());
  auto platform = make_platform();
  Engine engine(*platform, options(10));
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  EXPECT_EQ(engine.frame_counter_a(), 10u);
  EXPECT_EQ(engine.frame_counter_b(), 10u);
  ASSERT_NE(engine.program(), nullptr);
  ASSERT_TRUE(engine.system_start().has_value());
  EXPECT_EQ(engine.system_start()->script, 0u);
  EXPECT_NE(engine.program()->loaded_script(0), nullptr);
  EXPECT_TRUE(sinks_[0]->shown.empty());
  // The project configuration does not ask for a frame thread here, so none is ever started.
  EXPECT_EQ(engine.frame_thread_state(), ThreadState::kNeverStarted);
}

// `damage` changes a freshly written game, and `message` is the number the first shown message
// must carry.
struct BrokenGame {
  const char* what;
  void (*damage)(const std::filesystem::path& game);
  std::uint32_t message;
};

TEST_F(EngineRun, ABrokenGameEndsWithItsNumberedMessage) {
  // The patch cases overwrite single fields in the compiled files, such as the version at offset 4
  // of qst.qbn or the value at offset 16 of qscfg.qbn, and every other case deletes a file.
  const BrokenGame cases[] = {
      {"no label file", [](const auto& g) { std::filesystem::remove(g / "qsbin" / "qsl.qbn"); },
       104060},
      {"old engine version", [](const auto& g) { patch_u32(g / "qsbin" / "qst.qbn", 4, 480); },
       105000},
      {"no configuration",
       [](const auto& g) { std::filesystem::remove(g / "qsbin" / "qscfg.qbn"); }, 104060},
      {"screen too narrow", [](const auto& g) { patch_u32(g / "qsbin" / "qscfg.qbn", 16, 127); },
       901020},
      {"script count past the end",
       [](const auto& g) { patch_u32(g / "qsbin" / "qst_list.qbn", 8, 0x10000000); }, 104010},
      {"no start script",
       [](const auto& g) { std::filesystem::remove(g / "qsbin" / "qst00000.qbn"); }, 104060},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh folder, so one case's damage never carries into the next.
    std::filesystem::remove_all(game_);
    write_game();
    c.damage(game_);
    auto platform = make_platform();
    Engine engine(*platform, options(10));
    EXPECT_EQ(engine.run(), Engine::kExitFatal);
    ASSERT_FALSE(sinks_.back()->shown.empty());
    EXPECT_EQ(sinks_.back()->shown[0].number, c.message);
    // Every failure here happens before the first frame.
    EXPECT_EQ(engine.frame_counter_a(), 0u);
  }
}

// A base pack named `name` in the game folder holding one file per name.
void add_pack(const std::filesystem::path& game, const std::string& name,
              const std::vector<std::string>& files) {
  std::vector<pack_tool::PackFile> entries;
  // Each file holds the single byte 'x'; an empty list gives a pack with no files.
  for (const auto& f : files) entries.push_back({f, {'x'}});
  ASSERT_TRUE(pack_tool::write_whole_file(game / name, pack_tool::write_pack(entries)));
}

struct FailedStart {
  const char* what;
  void (*damage)(const std::filesystem::path& game);
  // The full text of the line, number included.
  const char* line;  // as the headless run prints it
};

// Whether or not the failing step's message is fatal, a game that could not
// start never exits as a success.
TEST_F(EngineRun, EveryFailedStartUpExitsWithStatusThreeAndItsMessage) {
  const FailedStart cases[] = {
      {"the same name in two base packs",
       [](const auto& g) {
         add_pack(g, "data.qpf", {"cg\\a.png"});
         // The two names differ only in letter case, and this still counts as a duplicate; the
         // message names the first pack's spelling.
         add_pack(g, "data2.qpf", {"CG\\A.PNG"});
       },
       "104150 パックファイル内のファイル [cg\\a.png]が 重複しています。"},
      {"a pack of an old version",
       [](const auto& g) {
         add_pack(g, "data.qpf", {"a.txt"});
         // The pack's version field at offset 4 is overwritten with 233.
         patch_u32(g / "data.qpf", 4, 233);
       },
       "104120 パックファイル仕様が現在の仕様と一致しません。  [.\\data.qpf]"},
      {"more than 100 packs",
       [](const auto& g) {
         // i runs from 0 to 100 inclusive: 101 packs, one more than the limit the message states.
         for (int i = 0; i <= 100; ++i) add_pack(g, "p" + std::to_string(i) + ".qpf", {});
       },
       "104130 パックファイルを同時に扱えるのは 100 個までです。"},
      {"no compiled data at all", [](const auto& g) { std::filesystem::remove_all(g / "qsbin"); },
       "104060 [qsbin\\qscfg.qbn]ファイルが 存在しません。"},
      {"no start label",
       [](const auto& g) {
         qbn_writer::LabelFile labels;
         labels.labels.push_back({"ELSEWHERE", 0, 0, 0, 0, std::nullopt});
         // The new label file holds only ELSEWHERE, so SYSTEM_START cannot be found.
         ASSERT_TRUE(qbn_writer::write_file_atomically(g / "qsbin" / "qsl.qbn",
                                                       qbn_writer::write_label_file(labels)));
       },
       "108180 no label SYSTEM_START"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(game_);
    MinimalGameOptions game;
    // This message's text comes from the game's data, and the expected line shows the %s filled
    // with the missing label.
    game.messages = {{108180, "no label %s"}};  // the game's own text, read from its data
    write_game(game);
    c.damage(game_);
    auto platform = make_platform();
    Engine engine(*platform, options(10));
    EXPECT_EQ(engine.run(), Engine::kExitFatal);
    EXPECT_EQ(engine.frame_counter_a(), 0u);
    // Exactly one message: a failed start shows nothing after its first message.
    ASSERT_EQ(sinks_.back()->shown.size(), 1u);
    EXPECT_EQ(platform::headless_line(sinks_.back()->shown[0]), c.line);
  }
}

TEST_F(EngineRun, FrameThreadRunsTheFramesAndFinishes) {
  MinimalGameOptions o = waiting_game();
  // Asks the project configuration for a frame thread, which must finish once the five frames are
  // done.
  o.config.frame_thread = 1;
  write_game(o);
  auto platform = make_platform();
  Engine engine(*platform, options(5));
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  EXPECT_EQ(engine.frame_counter_a(), 5u);
  EXPECT_EQ(engine.frame_thread_state(), ThreadState::kFinished);
}

TEST_F(EngineRun, DumpsTheVariablesWhenTheRunEnds) {
  MinimalGameOptions o;
  qbn_writer::DeclarationEntry ints;
  ints.variable = 1000;
  // One dimension of 3 and an initial value of 7, dumped below as [7,7,7]; `value_type` is left at
  // its default, which the dump reports as integer.
  ints.dimensions = {3};
  ints.integer = 7;
  qbn_writer::DeclarationEntry real;
  real.variable = 1001;
  real.value_type = 2;
  real.real = 2.5;
  qbn_writer::DeclarationEntry text;
  text.variable = 1002;
  text.value_type = 3;
  qbn_writer::ExpressionAssembler e;
  e.text("\x82\xA0");  // "あ" in CP932
  text.text_expression = e.bytes();
  o.declarations = {ints, real, text};
  write_game(o);
  auto platform = make_platform();
  auto opts = options(2);
  opts.dump_variables_path = (root_ / "vars.json").string();
  Engine engine(*platform, opts);
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  // The dump lists the variables by number and writes the CP932 text as UTF-8.
  EXPECT_EQ(read_text(root_ / "vars.json"),
            "{\"variables\":["
            "{\"number\":1000,\"type\":\"integer\",\"dimensions\":[3],\"values\":[7,7,7]},"
            "{\"number\":1001,\"type\":\"real\",\"dimensions\":[],\"values\":[2.5]},"
            "{\"number\":1002,\"type\":\"text\",\"dimensions\":[],\"values\":[\"あ\"]}]}\n");
}

TEST_F(EngineRun, TheVariableDumpIsWrittenAfterAFatalMessageToo) {
  write_game();
  std::filesystem::remove(game_ / "qsbin" / "qsl.qbn");
  auto platform = make_platform();
  auto opts = options(2);
  opts.dump_variables_path = (root_ / "vars.json").string();
  Engine engine(*platform, opts);
  EXPECT_EQ(engine.run(), Engine::kExitFatal);
  // The dump is written even though the start failed before any frame ran.
  EXPECT_TRUE(std::filesystem::exists(root_ / "vars.json"));
}

TEST_F(EngineRun, InfoOptionShowsTheLibraryNotices) {
  write_game();
  auto platform = make_platform();
  auto opts = options(10);
  opts.game_args = {"/INFO"};
  Engine engine(*platform, opts);
  // `/INFO` shows only the notice box (message 100000) and ends with the fatal status.
  EXPECT_EQ(engine.run(), Engine::kExitFatal);
  ASSERT_EQ(sinks_[0]->shown.size(), 1u);
  EXPECT_EQ(sinks_[0]->shown[0].number, 100000u);
  EXPECT_EQ(sinks_[0]->shown[0].caption, "License Information");
  EXPECT_NE(sinks_[0]->shown[0].text.find("SDL2"), std::string::npos);
}

TEST_F(EngineRun, SettingsToolOptionStartsTheToolBesideTheGameAndEnds) {
  write_game();
  // A file with the settings tool's name, placed beside the game, is what `/qscfg` starts.
  std::ofstream(game_ / "エンジン設定") << "#!/bin/sh\n";
  auto platform = make_platform();
  auto opts = options(10);
  opts.game_args = {"/qscfg"};
  Engine engine(*platform, opts);
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  ASSERT_EQ(spawners_[0]->started.size(), 1u);
  // The tool is started by its absolute path, with `/qscfg` passed on to it; no frame runs.
  EXPECT_EQ(spawners_[0]->started[0],
            (std::vector<std::string>{(std::filesystem::absolute(game_) / "エンジン設定").string(),
                                      "/qscfg"}));
  EXPECT_EQ(engine.frame_counter_a(), 0u);
}

TEST_F(EngineRun, CommandLineTableKeepsEightArguments) {
  write_game();
  auto platform = make_platform();
  auto opts = options(1);
  opts.game_args = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  Engine engine(*platform, opts);
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  // Of the ten arguments only eight are kept; `argument(8)` returns "h", the eighth, so the
  // numbering starts at 1.
  EXPECT_EQ(engine.command_line_table().count, 8u);
  EXPECT_EQ(engine.command_line_table().argument(8), "h");
}

TEST_F(EngineRun, RestartStartsTheProgramAgainOnce) {
  write_game(waiting_game());
  auto platform = make_platform();
  Engine engine(*platform, options(3));
  // Set before the run, so the run ends by starting the program once more, with the absolute game
  // folder and a trailing slash as its last argument.
  engine.flags().restart = true;
  EXPECT_EQ(engine.run(), Engine::kExitNormal);
  ASSERT_EQ(spawners_[0]->started.size(), 1u);
  EXPECT_EQ(spawners_[0]->started[0].back(), std::filesystem::absolute(game_).string() + "/");
}

TEST_F(EngineRun, SecondInstanceOfTheSameGameRaisesTheFirstAndEnds) {
  write_game(waiting_game());
  auto first_platform = make_platform();
  auto first_options = options(0);
  // With no frame limit, the first engine runs until its main window is asked to close.
  first_options.frames.reset();  // runs until told to close
  Engine first(*first_platform, first_options);
  int first_status = -1;
  std::thread runner([&] { first_status = first.run(); });
  auto wait_for = [](auto condition) {
    // Polls every millisecond for up to about five seconds, and returns the condition's final
    // state, so a timeout shows up as a false expectation rather than a hang.
    for (int i = 0; i < 5000 && !condition(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  };
  EXPECT_TRUE(wait_for([&] { return first.frame_counter_a() > 0; }));

  auto second_platform = make_platform();
  Engine second(*second_platform, options(10));
  // The second run finds the first one through the shared lock folder, raises it, and ends cleanly
  // without running a frame or showing a message.
  EXPECT_EQ(second.run(), Engine::kExitNormal);
  EXPECT_EQ(second.frame_counter_a(), 0u);
  EXPECT_TRUE(sinks_[1]->shown.empty());

  auto& video = first_platform->headless_video();
  EXPECT_TRUE(wait_for([&] { return video.raise_count.load() == 1; }));
  video.post_close_request(0);
  // Joined before reading `first_status`, which the runner thread writes.
  runner.join();
  EXPECT_EQ(first_status, Engine::kExitNormal);
  EXPECT_EQ(video.raise_count.load(), 1);
}

TEST_F(EngineRun, AnExecutableWithoutBuiltLengthShowsFS) {
  write_game();
  std::ofstream(root_ / "not-a-program") << "plain text";
  auto platform = make_platform();
  auto opts = options(10);
  // A file with no executable headers has no built length to read, so the run ends with the bare
  // "FS" system box.
  opts.executable_path = (root_ / "not-a-program").string();
  Engine engine(*platform, opts);
  EXPECT_EQ(engine.run(), Engine::kExitFatal);
  ASSERT_EQ(sinks_[0]->shown.size(), 1u);
  EXPECT_EQ(sinks_[0]->shown[0].kind, platform::DialogKind::kSystemBox);
  EXPECT_EQ(sinks_[0]->shown[0].text, "FS");
}

TEST_F(EngineRun, ScreenSaverArguments) {
  write_game();
  auto saver = write_screen_saver(root_);
  struct Case {
    std::vector<std::string> args;
    bool info_box;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {{"/c"}, true, 0}, {{}, true, 0}, {{"/a", "1"}, false, 0}, {{"/s"}, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
    auto platform = make_platform();
    auto opts = options(2);
    opts.executable_path = saver.string();
    opts.game_args = c.args;
    Engine engine(*platform, opts);
    // The status is not checked; the mode flags and the boxes shown are what count here.
    engine.run();
    EXPECT_TRUE(engine.flags().screen_saver);
    EXPECT_TRUE(engine.flags().appended_pack_mode);
    ASSERT_EQ(sinks_.back()->shown.size(), c.info_box ? 1u : 0u);
    if (c.info_box) {
      EXPECT_EQ(sinks_.back()->shown[0].caption, "情報");
      EXPECT_EQ(sinks_.back()->shown[0].text, "スクリーンセーバー\n\nVersion 1.00");
    }
  }
}

}  // namespace
}  // namespace mireta::testing

namespace mireta::testing {
namespace {

TEST_F(EngineRun, SettingsWordsChooseThePixelRoutines) {
  write_game();
  // Each call rebuilds the settings file and, when `forced` is set, replaces the whole
  // environment. That is why HOME and XDG_RUNTIME_DIR are set again, keeping the lock folder
  // private.
  auto run_with = [&](bool plain_words, const char* forced) {
    std::filesystem::remove(game_ / "qscfg.dat");
    if (plain_words) {
      // 128 zero bytes turn off every setting word, including the two that enable the faster
      // routines.
      std::vector<char> words(128, 0);  // words 2 and 3 (MMX, SSE2) off
      std::ofstream(game_ / "qscfg.dat", std::ios::binary).write(words.data(), 128);
    }
    auto platform = make_platform();
    if (forced != nullptr) {
      auto env = std::make_unique<platform::MapEnvironment>();
      env->vars["HOME"] = (root_ / "home").string();
      env->vars["XDG_RUNTIME_DIR"] = (root_ / "run").string();
      env->vars["MIRETA_PIXEL_ROUTINES"] = forced;
      platform->set_environment(std::move(env));
    }
    Engine engine(*platform, options(1));
    engine.run();
    return engine.pixel_routines();
  };
  // Together the four runs show that the words alone pick the routines, and that the environment
  // variable overrides the words in either direction.
  EXPECT_NE(run_with(false, nullptr), &image::plain_routines());
  EXPECT_EQ(run_with(true, nullptr), &image::plain_routines());
  EXPECT_EQ(run_with(false, "plain"), &image::plain_routines());
  EXPECT_NE(run_with(true, "packed"), &image::plain_routines());
}

}  // namespace
}  // namespace mireta::testing
