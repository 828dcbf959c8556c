// Dispatch and argument decoding over hand-written compiled scripts: check
// codes, damaged command and argument records.
#include <gmock/gmock.h>

#include "base/command_slots.h"
#include "commands/desktop_commands.h"
#include "commands/image_commands.h"
#include "commands/message_commands.h"
#include "commands/movie_commands.h"
#include "commands/save_commands.h"
#include "commands/sound_commands.h"
#include "commands/system_commands.h"
#include "interp_test_support.h"
#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/minimal_game.h"
#include "text/fonts.h"
#include "vm/commands.h"

namespace mireta::vm::testing {
namespace {

using qbn_writer::CommandEntry;
using qbn_writer::MinimalGameOptions;

// Overrides any script key the caller set with kInterpKey, which every run in this file shares,
// then copies the writer's files into a map keyed by file name; if two files share a name, the
// later bytes win.
std::map<std::string, std::vector<std::uint8_t>> game_of(MinimalGameOptions o) {
  o.script_key = kInterpKey;
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (auto& [name, bytes] : qbn_writer::minimal_game_files(o)) files[name] = bytes;
  return files;
}

// Assembles one long-number expression record holding v, the form in which the checked and damaged
// arguments below carry their values.
qbn_writer::Bytes number(std::int64_t v) {
  qbn_writer::ExpressionAssembler e;
  e.long_number(v);
  return e.bytes();
}

// Every script below ends with this entry after the command under test, so the command under test
// is never the last entry; running past the last command is itself an error (see
// RunningPastTheLastCommandStops).
CommandEntry quit() {
  return CommandEntry{14, 0, 9, {}, std::nullopt};
}

// One row pairs a check code on the argument definition with the value passed and the message
// number expected after one frame.
struct CheckCase {
  std::uint8_t code;
  std::int64_t value;
  std::uint32_t message;  // 0 = accepted
};

TEST(Decode, CheckCodesAtTheirLimits) {
  // Each code is probed just inside and just outside its accepted range. For example, code 13
  // rejects 0, accepts 1 and 256 and rejects 257, and code 17 accepts 128 through 1024. Code 0
  // accepts even INT64_MIN.
  const CheckCase cases[] = {
      {1, -1, 101010},    {1, 0, 0},         {2, 0, 101010},
      {2, 1, 0},          {3, 2, 101000},    {3, 0x100000001, 0},
      {3, -1, 101000},    {13, 0, 101000},   {13, 1, 0},
      {13, 256, 0},       {13, 257, 101000}, {17, 127, 101000},
      {17, 128, 0},       {17, 1024, 0},     {17, 1025, 101000},
      {24, -1, 0},        {24, 0xFFFFFF, 0}, {24, 0x1000000, 101020},
      {25, -1, 101030},   {26, 639, 0},      {26, 640, 101000},
      {27, 479, 0},       {27, 480, 101000}, {28, -1, 101220},
      {28, 3, 0},         {28, 4, 101210},   {0, INT64_MIN, 0},
      {23, 8193, 101000},
  };
  for (const CheckCase& c : cases) {
    MinimalGameOptions o;
    o.commands = qbn_writer::standard_command_definitions();
    // The checked keyword sits at keyword index 1, which is the index the argument entry {1, 1, 0,
    // ...} below names as its first field.
    o.commands[0].arguments = {{"first", 0, 0}, {"checked", 0, c.code}};
    // Gives message 101000 a format so that its rendered text can be inspected: the first two
    // fields come out as the command and keyword names.
    o.messages = {{101000, "%s %s %I64d %I64d %I64d"}};
    o.scripts = {qbn_writer::ScriptFile{
        {CommandEntry{0, 0, 1, {{1, 1, 0, number(c.value)}}, std::nullopt}, quit()}}};
    // Each case gets a fresh game and run, so messages from one row never reach the next. One
    // frame is enough to decode the single command.
    ScriptRun run(game_of(o));
    ASSERT_TRUE(run.started) << run.capture.first_text();
    run.frames(1);
    EXPECT_EQ(run.message(), c.message) << "code " << int{c.code} << " value " << c.value;
    // Only code 13's rejections have their rendered text checked; the other rows check the message
    // number alone.
    if (c.message == 101000 && c.code == 13) {
      EXPECT_THAT(run.capture.first_text(), ::testing::HasSubstr("ARGS_ONLY_00 checked"));
    }
  }
}

// A text argument under check code 1 or 2 is checked as the number 0, not as the 99 decoded for
// the integer keyword before it. From the table above, code 1 accepts 0 and code 2 rejects it with
// 101010.
TEST(Decode, TextKeywordsCheckAsZero) {
  for (std::uint8_t code : {1, 2}) {
    MinimalGameOptions o;
    o.commands = qbn_writer::standard_command_definitions();
    o.commands[0].arguments = {{"integer", 0, 0}, {"text", 1, code}};
    qbn_writer::ExpressionAssembler text;
    text.text("abc");
    o.scripts = {qbn_writer::ScriptFile{
        {CommandEntry{0, 0, 1, {{0, 1, 0, number(99)}, {1, 3, 0, text.bytes()}}, std::nullopt},
         quit()}}};
    ScriptRun run(game_of(o));
    run.frames(1);
    EXPECT_EQ(run.message(), code == 1 ? 0u : 101010u)
        << "never the 99 of the integer keyword before it";
  }
}

// The builder writes a name for every slot the runtime handles, and every
// command the builder gives keywords has a handler to read them.
TEST(CommandTable, RuntimeHandlersAndBuilderDefinitionsCoverTheSameSlots) {
  // A bare script is enough here, because only the handler table filled by the install calls below
  // is inspected.
  ScriptRun run("*SYSTEM_START\nQUIT\n");
  commands::install_image_commands(*run.in);
  commands::install_save_commands(*run.in);
  text::Fonts fonts(text::FontList{}, {}, run.in->messages());
  commands::MessageServices message(fonts, nullptr);
  commands::install_message_commands(*run.in, message);
  commands::install_sound_commands(*run.in);
  commands::install_movie_commands(*run.in);
  commands::install_system_commands(*run.in);
  commands::DesktopServices desktop;
  commands::install_desktop_commands(*run.in, desktop);
  const std::vector<qbn_writer::CommandSpec> defs = qbn_writer::standard_command_definitions();
  // The definitions are compared index by index with slots, so there must be exactly one
  // definition per slot.
  ASSERT_EQ(defs.size(), qbn::kCommandSlots);
  for (std::size_t slot = 0; slot < qbn::kCommandSlots; ++slot) {
    // A slot counts as handled when its handler is anything other than default_handler. Unnamed
    // slots without a handler, and handled slots with no keywords, both pass.
    const bool handled = run.in->handler(slot) != &default_handler;
    EXPECT_TRUE(!handled || !defs[slot].name.empty()) << "slot " << slot << " has no name";
    EXPECT_TRUE(handled || defs[slot].arguments.empty()) << defs[slot].name << " has no handler";
  }
}

// Names one damaged command so that a failing row can say which record it was.
struct DamageCase {
  const char* what;
  CommandEntry command;
};

TEST(Dispatch, DamagedCommandsStopWithAnInternalError) {
  // The expression itself is valid, but its offset of 1000 lies beyond the expression section of
  // this two-command script.
  qbn_writer::ArgumentEntry past_end{0, 1, 0, number(1)};
  past_end.offset = 1000;
  // Only the second field is damaged here (kind 7). In bad_keyword only the first field is damaged
  // (keyword 5), which is past the keywords command 102 defines.
  qbn_writer::ArgumentEntry bad_kind{0, 7, 0, number(1)};
  qbn_writer::ArgumentEntry bad_keyword{5, 1, 0, number(1)};
  // The last two rows give opcodes 45 and 54, which the case names call IF and LET, fewer
  // arguments than they take.
  const DamageCase cases[] = {
      {"opcode 200", CommandEntry{200, 0, 1, {}, std::nullopt}},
      {"empty slot 17", CommandEntry{17, 0, 1, {}, std::nullopt}},
      {"expression past the section", CommandEntry{102, 0, 1, {past_end}, std::nullopt}},
      {"evaluator kind 7", CommandEntry{102, 0, 1, {bad_kind}, std::nullopt}},
      {"keyword beyond the definition", CommandEntry{102, 0, 1, {bad_keyword}, std::nullopt}},
      {"IF without its targets", CommandEntry{45, 0, 1, {{0, 1, 0, number(1)}}, std::nullopt}},
      {"LET with one argument", CommandEntry{54, 0, 1, {{0, 1, 0, number(1)}}, std::nullopt}},
  };
  for (const DamageCase& c : cases) {
    MinimalGameOptions o;
    o.commands = qbn_writer::standard_command_definitions();
    o.scripts = {qbn_writer::ScriptFile{{c.command, quit()}}};
    ScriptRun run(game_of(o));
    ASSERT_TRUE(run.started) << c.what;
    run.frames(1);
    // Every kind of damage reports the same number, 900050, and is marked fatal, rather than
    // raising a separate message per cause.
    EXPECT_EQ(run.message(), 900050u) << c.what;
    EXPECT_TRUE(run.capture.fatal());
  }
}

// No quit() entry follows the single command, so execution moves past the last command and stops
// with the same 900050 as damaged records.
TEST(Dispatch, RunningPastTheLastCommandStops) {
  MinimalGameOptions o;
  o.commands = qbn_writer::standard_command_definitions();
  o.scripts = {qbn_writer::ScriptFile{{CommandEntry{9, 0, 1, {}, std::nullopt}}}};
  ScriptRun run(game_of(o));
  run.frames(1);
  EXPECT_EQ(run.message(), 900050u);
}

TEST(Dispatch, JumpTargetsOutsideTheScriptStop) {
  MinimalGameOptions o;
  o.commands = qbn_writer::standard_command_definitions();
  // The loop's target of 5000 lies far past this two-entry script, so the target check stops the
  // run.
  o.scripts = {qbn_writer::ScriptFile{{qbn_writer::loop_command(number(0), 5000), quit()}}};
  ScriptRun run(game_of(o));
  run.frames(1);
  EXPECT_EQ(run.message(), 900050u);
}

TEST(Dispatch, FatalMessageEndsThePassBeforeOtherTasks) {
  // Frame 1 creates both tasks, then SYSTEM waits. In frame 2, u runs ahead of SYSTEM and adds 1,
  // and SYSTEM then reaches the empty slot 17. The fatal 900050 ends the pass before t, which is
  // ordered after SYSTEM, can add its own 1.
  ScriptRun run(R"(GLOBAL INT a = 0
*SYSTEM_START
TASK "t" label="T" order=1
TASK "u" label="T" order=1000
WAIT 1
SLOT_17
*T
a += 1
WAIT 1
JUMP "T"
)");
  run.frames(2);
  EXPECT_EQ(run.message(), 900050u);
  EXPECT_EQ(run.i(1000), 1) << "u ran before SYSTEM, t never did";
}

TEST(Dispatch, PausedScriptsWaitInsideTheCommandUntilResumed) {
  // While paused with run_when_inactive 0, the host is pumped inside the command. resume_after 3
  // lifts the pause on the third pump, after which a = 1 still runs in this same frame.
  ScriptRun run("GLOBAL INT a = 0\n*SYSTEM_START\na = 1\nQUIT\n");
  run.in->settings().run_when_inactive = 0;
  run.in->settings().paused = 1;
  run.host.resume_after = 3;
  run.frames(1);
  EXPECT_EQ(run.host.pumps, 3);
  EXPECT_EQ(run.i(1000), 1);

  // Without a resume, each frame pumps once and then gives up its turn, so two frames give two
  // pumps and a stays 0.
  ScriptRun closing("GLOBAL INT a = 0\n*SYSTEM_START\na = 1\nQUIT\n");
  closing.in->settings().run_when_inactive = 0;
  closing.in->settings().paused = 1;
  closing.frames(2);
  EXPECT_EQ(closing.i(1000), 0) << "closing while paused ends the turn";
  EXPECT_EQ(closing.host.pumps, 2);

  // run_when_inactive 1 makes the paused flag have no effect, so no pumping happens.
  ScriptRun inactive("GLOBAL INT a = 0\n*SYSTEM_START\na = 1\nQUIT\n");
  inactive.in->settings().paused = 1;
  inactive.in->settings().run_when_inactive = 1;
  inactive.frames(1);
  EXPECT_EQ(inactive.i(1000), 1);
  EXPECT_EQ(inactive.host.pumps, 0);
}

}  // namespace
}  // namespace mireta::vm::testing
