// load_program and load_script over a game written by the writer library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/minimal_game.h"
#include "vm_test_support.h"

namespace mireta::vm {
namespace {

namespace w = qbn_writer;
using testing::MemoryFiles;
using testing::MessageCapture;

// The same key is written into each script by the game options and passed to load_program;
// WrongKeyDoesNotYieldTheScript changes only the written one.
constexpr std::uint32_t kKey = 0x9E3779B9;

// Holds the in-memory files, the captured messages and the loaded program together. Tests may edit
// files after load(), as the restart test does before a script is read again.
struct Game {
  MemoryFiles files;
  MessageCapture cap;
  std::unique_ptr<CompiledProgram> program;

  explicit Game(const w::MinimalGameOptions& options) {
    for (auto& [name, bytes] : w::minimal_game_files(options)) files.files[name] = bytes;
  }
  // Reads through files.reader with cap.messages. On failure, program is null and cap holds the
  // message number.
  bool load() {
    program = load_program(files.reader(cap.messages), cap.messages, kKey);
    return program != nullptr;
  }
};

w::MinimalGameOptions options_with_scripts(std::vector<w::ScriptFile> scripts) {
  w::MinimalGameOptions o;
  o.script_key = kKey;
  o.scripts = std::move(scripts);
  return o;
}

// A script with exactly one command.
w::ScriptFile single(w::CommandEntry cmd) {
  return w::ScriptFile{{std::move(cmd)}};
}

// A one-script game loads without a shown message. It provides SYSTEM_START in script 0, slot 44
// named CALL, a 2000-entry variable table where variable 144 has 1024 elements, and game message
// 500000, which becomes visible through the same Messages object.
TEST(LoadProgram, MinimalGameLoads) {
  w::MinimalGameOptions o = options_with_scripts({single({14, 0, 1, {}, std::nullopt})});
  o.messages = {{500000, "game message"}};
  Game game(o);
  ASSERT_TRUE(game.load()) << game.cap.first_text();
  EXPECT_TRUE(game.cap.sink.shown.empty());
  std::int32_t start = game.program->find_label("SYSTEM_START");
  ASSERT_GE(start, 0);
  EXPECT_EQ(game.program->labels()[static_cast<std::size_t>(start)].script_number, 0);
  EXPECT_EQ(game.program->commands().slots[44].name, "CALL");
  EXPECT_EQ(game.program->variables().size(), 2000u);
  EXPECT_EQ(game.program->variables()[144].element_count, 1024);
  EXPECT_EQ(game.program->scripts().count(), 1u);
  EXPECT_EQ(game.cap.messages.lookup(500000), "game message");
  const ScriptRecord* s = game.program->load_script(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->commands[0].opcode, 14);
}

// Each file is removed in turn: the load fails with 104060, and no file listed after it is read.
// This fixes the order qse, qsc, qst, qst_list, qsv, qsl.
TEST(LoadProgram, StopsAtTheFirstFailureInOrder) {
  const char* order[] = {"qsbin\\qse.qbn",      "qsbin\\qsc.qbn", "qsbin\\qst.qbn",
                         "qsbin\\qst_list.qbn", "qsbin\\qsv.qbn", "qsbin\\qsl.qbn"};
  for (std::size_t missing = 0; missing < std::size(order); ++missing) {
    Game game(options_with_scripts({single({14, 0, 1, {}, std::nullopt})}));
    game.files.files.erase(order[missing]);
    EXPECT_FALSE(game.load()) << order[missing];
    EXPECT_EQ(game.cap.first(), 104060u);
    for (std::size_t later = missing + 1; later < std::size(order); ++later)
      EXPECT_EQ(game.files.reads.count(order[later]), 0u)
          << order[later] << " read after " << order[missing];
  }
}

// Index 2000 is one past the table, and the load fails with the same 900070 used for nine
// dimensions.
TEST(LoadProgram, DeclarationOutsideTheTableFails) {
  w::MinimalGameOptions o = options_with_scripts({single({14, 0, 1, {}, std::nullopt})});
  o.declarations = {{1, 0, 0, 2000, 1, {}, std::nullopt, 1, 0, {}}};  // table holds 0..1999
  Game game(o);
  EXPECT_FALSE(game.load());
  EXPECT_EQ(game.cap.first(), 900070u);
}

// The command's aux and line, all three argument fields and the expression bytes read back
// unchanged after scrambling with kKey.
TEST(LoadScript, NonZeroKeyDescramblesEverySection) {
  w::CommandEntry cmd{1, 0xBEEF, 1234, {}, std::nullopt};
  cmd.arguments.push_back(
      {3, 4, 5, w::ExpressionAssembler().long_number(-2).bytes(), std::nullopt, std::nullopt});
  Game game(options_with_scripts({single(cmd)}));
  ASSERT_TRUE(game.load());
  const ScriptRecord* s = game.program->load_script(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->commands[0].aux, 0xBEEF);
  EXPECT_EQ(s->commands[0].line, 1234u);
  EXPECT_EQ(s->arguments[0].keyword, 3);
  EXPECT_EQ(s->arguments[0].evaluator_kind, 4);
  EXPECT_EQ(s->arguments[0].aux, 5);
  auto bytes = s->expression(s->arguments[0]);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->end()),
            w::ExpressionAssembler().long_number(-2).bytes());
}

// load_script keeps what it loaded: repeated calls return the same pointer and read the file only
// once. loaded_script(0) stays null because script 0 was never requested, so it only reports and
// does not load.
TEST(LoadScript, ReadOnceHoweverOftenItIsEntered) {
  Game game(options_with_scripts(
      {single({14, 0, 1, {}, std::nullopt}), single({102, 0, 1, {}, std::nullopt})}));
  ASSERT_TRUE(game.load());
  const ScriptRecord* first = game.program->load_script(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(game.program->load_script(1), first);
  EXPECT_EQ(game.program->load_script(1), first);
  EXPECT_EQ(game.files.reads["qsbin\\qst00001.qbn"], 1);
  EXPECT_EQ(game.program->loaded_script(0), nullptr);
}

// Only script 0 is listed, so asking for 1 returns null with 901030.
TEST(LoadScript, NumberNotInTheListFails) {
  Game game(options_with_scripts({single({14, 0, 1, {}, std::nullopt})}));
  ASSERT_TRUE(game.load());
  EXPECT_EQ(game.program->load_script(1), nullptr);
  EXPECT_EQ(game.cap.first(), 901030u);
}

// A literal name, a "TAR" + "GET" concatenation and an escaped text all resolve to TARGET. The
// variable expression and the missing label keep their expression lengths.
TEST(LoadScript, JumpTargetsResolvedAtLoad) {
  w::CommandEntry by_name = w::jump_command("TARGET");
  w::CommandEntry concatenated = by_name;
  concatenated.arguments[0].expression =
      w::ExpressionAssembler().text("TAR").text("GET").op('+').bytes();
  w::CommandEntry escaped = by_name;
  escaped.arguments[0].expression =
      w::ExpressionAssembler().text("TAR\\GET").bytes();  // \G drops the backslash
  w::CommandEntry variable = by_name;
  variable.arguments[0].expression = w::ExpressionAssembler().variable(1000).bytes();
  w::CommandEntry missing = w::jump_command("NOWHERE");
  w::MinimalGameOptions o =
      options_with_scripts({w::ScriptFile{{by_name, concatenated, escaped, variable, missing}}});
  o.labels = {{"TARGET", 3, 0, 0, 0, std::nullopt}};
  Game game(o);
  ASSERT_TRUE(game.load());
  const std::int32_t target = game.program->find_label("TARGET");
  ASSERT_GE(target, 0);
  const ScriptRecord* s = game.program->load_script(0);
  ASSERT_NE(s, nullptr);
  // A resolved jump stores the label index plus kResolvedJumpBase in length, which keeps resolved
  // values apart from plain expression lengths below that base.
  const std::uint32_t resolved = static_cast<std::uint32_t>(target) + qbn::kResolvedJumpBase;
  EXPECT_EQ(s->arguments[0].length, resolved);
  EXPECT_EQ(s->arguments[1].length, resolved);
  EXPECT_EQ(s->arguments[2].length, resolved);
  EXPECT_EQ(s->arguments[3].length, w::ExpressionAssembler().variable(1000).bytes().size());
  EXPECT_EQ(s->arguments[4].length, w::text_expression("NOWHERE").size());
}

// A CALL's label index is written into the argument only when it is 1 or more, because 0 means a
// lookup at run time. The label order depends on hashes, so the test first works out which name
// sorts to index 0.
TEST(LoadScript, CallLabelIndexStoredOnlyFromOne) {
  // Labels sort by hash; find which of two names lands at index 0.
  w::MinimalGameOptions o = options_with_scripts({});
  o.labels = {{"SUB", 1, 0, 0, 0, std::nullopt}};
  const auto sorted = w::sorted_labels({{"SYSTEM_START", 0, 0, 0, 0, std::nullopt}, o.labels[0]});
  const std::string at_zero = sorted[0].name, at_one = sorted[1].name;

  // The counts 2, 5 and 1 end up packed into the command's aux, as the last check shows.
  w::CommandEntry call_one = w::call_command(at_one, 2, 5, 1);
  call_one.arguments[0].aux = 7;  // overwritten with the label index
  w::CommandEntry call_zero = w::call_command(at_zero);
  w::CommandEntry call_missing = w::call_command("NOWHERE");
  w::CommandEntry with_params = w::call_command(at_one);
  with_params.arguments.push_back(
      {1, 1, 3, w::ExpressionAssembler().int_number(4).bytes(), std::nullopt, std::nullopt});
  o.scripts = {w::ScriptFile{{call_one, call_zero, call_missing, with_params}}};
  Game game(o);
  ASSERT_TRUE(game.load());
  const ScriptRecord* s = game.program->load_script(0);
  ASSERT_NE(s, nullptr);
  // Each call command has one label argument at indexes 0 to 3, and with_params adds its extra
  // argument at index 4.
  EXPECT_EQ(s->arguments[0].label_word(), 1);
  EXPECT_EQ(s->arguments[1].label_word(), 0);  // index 0 means "look up at run time"
  EXPECT_EQ(s->arguments[2].label_word(), 0);
  EXPECT_EQ(s->arguments[3].label_word(), 1);
  EXPECT_EQ(s->arguments[4].evaluator_kind, 1);  // keyword 1 untouched
  EXPECT_EQ(s->arguments[4].aux, 3);
  EXPECT_EQ(qbn::unpack_call_counts(s->commands[0].aux), (qbn::CallCounts{2, 5, 1}));
}

// load_program succeeds because scripts are not parsed until load_script, which then fails with
// 104010.
TEST(LoadScript, MoreThan99ArgumentsRejected) {
  w::CommandEntry cmd{1, 0, 1, {}, std::nullopt};
  cmd.arguments.resize(100);
  Game game(options_with_scripts({single(cmd)}));
  ASSERT_TRUE(game.load());
  EXPECT_EQ(game.program->load_script(0), nullptr);
  EXPECT_EQ(game.cap.first(), 104010u);
}

// Scope 2 declarations belong to the script given in the third field and are set up only when that
// script is loaded. Until then their value type is 0, while scope 1 globals are set at start-up.
// Variable 1500, with dimension {3} and integer 9, becomes three 9s.
TEST(LoadScript, InitialisesItsOwnScriptLocalVariables) {
  w::MinimalGameOptions o = options_with_scripts(
      {single({14, 0, 1, {}, std::nullopt}), single({14, 0, 1, {}, std::nullopt})});
  o.declarations = {{2, 0, 1, 1500, 1, {3}, std::nullopt, 9, 0, {}},
                    {2, 0, 0, 1501, 3, {}, std::nullopt, 0, 0, w::text_expression("zero")},
                    {1, 0, 0, 1502, 2, {}, std::nullopt, 0, 0.25, {}}};
  Game game(o);
  ASSERT_TRUE(game.load());
  const VariableTable& vars = game.program->variables();
  EXPECT_EQ(vars[1502].reals, std::vector<double>{0.25});  // global: at start-up
  EXPECT_EQ(vars[1500].value_type, 0);
  ASSERT_NE(game.program->load_script(1), nullptr);
  EXPECT_EQ(vars[1500].integers, (std::vector<std::int64_t>{9, 9, 9}));
  EXPECT_EQ(vars[1501].value_type, 0);  // belongs to script 0
  ASSERT_NE(game.program->load_script(0), nullptr);
  EXPECT_EQ(vars[1501].texts, std::vector<std::string>{"zero"});
}

// restart resets globals to their declared values and clears undeclared variables changed at run
// time. It also drops loaded scripts, so the next load_script reads the file again, and sets
// script locals up again only when their script is entered.
TEST(LoadScript, RestartRereadsScriptsAndStartsVariablesAgain) {
  w::MinimalGameOptions o = options_with_scripts(
      {single({14, 0, 1, {}, std::nullopt}), single({14, 0, 1, {}, std::nullopt})});
  o.declarations = {{2, 0, 1, 1500, 1, {3}, std::nullopt, 9, 0, {}},
                    {1, 0, 0, 1502, 2, {}, std::nullopt, 0, 0.25, {}}};
  Game game(o);
  ASSERT_TRUE(game.load());
  VariableTable& vars = game.program->variables();
  ASSERT_NE(game.program->load_script(1), nullptr);
  vars[1502].reals = {7.5};
  vars[1700].integers = {1, 2};  // touched though never declared
  ASSERT_TRUE(game.program->restart());
  EXPECT_EQ(vars[1502].reals, std::vector<double>{0.25});
  EXPECT_TRUE(vars[1700].integers.empty());
  EXPECT_EQ(vars[1500].value_type, 0);  // again until script 1 is entered
  EXPECT_EQ(game.program->loaded_script(1), nullptr);
  // The file is replaced after the restart, so the new opcode 102 proves the script really is read
  // again.
  game.files.files["qsbin\\qst00001.qbn"] =
      w::write_script_file(single({102, 0, 1, {}, std::nullopt}), kKey);
  const ScriptRecord* again = game.program->load_script(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->commands[0].opcode, 102);
  EXPECT_EQ(game.files.reads["qsbin\\qst00001.qbn"], 2);
  EXPECT_EQ(vars[1500].integers, (std::vector<std::int64_t>{9, 9, 9}));
  // Every later restart starts from the same values.
  vars[1502].reals = {1.5, 2.5};
  ASSERT_TRUE(game.program->restart());
  EXPECT_EQ(vars[1502].reals, std::vector<double>{0.25});
  EXPECT_EQ(vars[1500].value_type, 0);
  EXPECT_TRUE(vars[1500].integers.empty());
}

// A key that differs in its top byte still produces a script here, but the opcode read back is not
// 1, because the bytes are descrambled with other key bytes.
TEST(LoadScript, WrongKeyDoesNotYieldTheScript) {
  w::CommandEntry cmd{1, 0xBEEF, 1234, {}, std::nullopt};
  w::MinimalGameOptions o = options_with_scripts({single(cmd)});
  o.script_key = kKey ^ 0x01000000;
  Game game(o);
  ASSERT_TRUE(game.load());
  const ScriptRecord* s = game.program->load_script(0);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->commands[0].opcode, 1);
}

}  // namespace
}  // namespace mireta::vm

namespace mireta::vm {
namespace {

// The minimal game is written to a uniquely named temporary folder and loaded from disk through a
// file reader; the folder is removed at the end.
TEST(MinimalGame, WrittenFolderLoadsFromDisk) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("mireta_vm_minimal_" + std::to_string(std::random_device{}()));
  qbn_writer::MinimalGameOptions options;
  ASSERT_TRUE(qbn_writer::write_minimal_game(folder, options));
  testing::MessageCapture cap;
  ResourceReader reader = [&](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    // Names look like "qsbin\qst00001.qbn", and the part after the first backslash names a file in
    // folder/qsbin. With no backslash, find returns npos, and npos + 1 wraps to 0, so the whole
    // name is used.
    std::string file(name.substr(name.find('\\') + 1));
    std::ifstream in(folder / "qsbin" / file, std::ios::binary);
    // A file that cannot be opened is reported as absent with nullopt.
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
  };
  auto program = load_program(reader, cap.messages, options.script_key);
  ASSERT_NE(program, nullptr) << cap.first_text();
  EXPECT_GE(program->find_label("SYSTEM_START"), 0);
  EXPECT_NE(program->load_script(0), nullptr);
  // The config loads through the same reader, with 800x600 as the size used when the file's size
  // is zero.
  EXPECT_TRUE(load_project_config(reader, {800, 600}, cap.messages));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mireta::vm
