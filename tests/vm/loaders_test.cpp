// Writer -> loader round trips and the loaders' numbered failures.
#include <gtest/gtest.h>

#include "qbn_writer/expression_assembler.h"
#include "qbn_writer/qbn_writer.h"
#include "vm/command_definitions.h"
#include "vm/labels.h"
#include "vm/message_table.h"
#include "vm/program_header.h"
#include "vm/project_config.h"
#include "vm/script_file.h"
#include "vm/script_list.h"
#include "vm/variable_declarations.h"
#include "vm_test_support.h"

namespace mireta::vm {
namespace {

namespace w = qbn_writer;
using testing::MessageCapture;

// Round trip of the standard names, with slot 1 given three arguments, plus two errno texts and
// two key-map entries. Slot 17 comes back with an empty name, and entries that were not set keep
// their defaults.
TEST(CommandDefinitionsFile, RoundTripKeepsSlotsErrnoTextsAndKeyMap) {
  w::CommandFile file;
  file.definitions = w::standard_command_names();
  file.definitions[1].arguments = {{"name", 1, 0}, {"x", 0, 26}, {"body", 2, 0}};
  file.errno_texts = {"No error", "Operation not permitted"};
  file.key_map[0] = 0x0D;
  file.key_map[128] = 0x20;
  MessageCapture cap;
  auto defs = parse_command_definitions(w::write_command_file(file), cap.messages);
  ASSERT_TRUE(defs);
  EXPECT_EQ(defs->slots[14].name, "QUIT");
  EXPECT_EQ(defs->slots[17].name, "");
  ASSERT_EQ(defs->slots[1].arguments.size(), 3u);
  EXPECT_EQ(defs->slots[1].arguments[1].name, "x");
  EXPECT_EQ(defs->slots[1].arguments[1].check_code, 26);
  EXPECT_EQ(defs->slots[1].arguments[2].type, 2);
  // Only two errno texts are written, yet 37 come back, so the table returned always has that
  // fixed size here.
  ASSERT_EQ(defs->errno_texts.size(), 37u);
  EXPECT_EQ(defs->errno_texts[1], "Operation not permitted");
  EXPECT_EQ(defs->key_map[0], 0x0D);
  EXPECT_EQ(defs->key_map[128], 0x20);
  // A key-map entry left at its default reads back as its own index, e.g. 5 maps to 5.
  EXPECT_EQ(defs->key_map[5], 5);
}

// Definition counts above and below 119 both load without a shown message. A 120th definition is
// read past and ignored, and with one definition, slots 1 to 118 stay empty. key_map[7] shows the
// key map is still found after the extra definition.
TEST(CommandDefinitionsFile, CountOtherThan119) {
  w::CommandFile more;
  more.definitions = w::standard_command_names();
  more.definitions.push_back({"EXTRA", {{"a", 0, 0}}});  // slot 119: read past, ignored
  w::CommandFile fewer;
  fewer.definitions = {{"ARGS_ONLY_00", {{"a", 0, 0}}}};
  MessageCapture cap;
  auto a = parse_command_definitions(w::write_command_file(more), cap.messages);
  auto b = parse_command_definitions(w::write_command_file(fewer), cap.messages);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->key_map[7], 7);
  EXPECT_EQ(b->slots[0].arguments.size(), 1u);
  EXPECT_TRUE(b->slots[118].arguments.empty());
  // Both parses share cap, so this proves neither of them showed a message.
  EXPECT_TRUE(cap.sink.shown.empty());
}

// The second header field decides acceptance: 481 loads, while 480 fails with fatal message
// 105000.
TEST(ProgramHeaderFile, RoundTripAndVersionCheck) {
  MessageCapture ok;
  auto header = parse_program_header(w::write_program_header({0, 481, 4999, 77}), ok.messages);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->highest_variable, 4999u);
  EXPECT_EQ(header->script_count_value, 77u);

  MessageCapture old;
  EXPECT_FALSE(parse_program_header(w::write_program_header({0, 480, 4999, 0}), old.messages));
  EXPECT_EQ(old.first(), 105000u);
  EXPECT_TRUE(old.fatal());
}

// Entries are written out of number order. Names come back placed by their entry number (a.qs for
// 0, b.qs for 1), but values stay in file order (20, then 10).
TEST(ScriptListFile, NamesByNumberValuesByPosition) {
  w::ScriptListFile file;
  file.entries = {{1, "b.qs", 20, std::nullopt}, {0, "a.qs", 10, std::nullopt}};
  MessageCapture cap;
  auto list = parse_script_list(w::write_script_list(file), cap.messages);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->names, (std::vector<std::string>{"a.qs", "b.qs"}));
  EXPECT_EQ(list->values, (std::vector<std::uint32_t>{20, 10}));

  file.entries[0].number = 2;  // not below S = 2
  MessageCapture bad;
  EXPECT_FALSE(parse_script_list(w::write_script_list(file), bad.messages));
  // An entry number that is not below the entry count is rejected with 901030;
  // LoadScript.NumberNotInTheListFails expects the same number.
  EXPECT_EQ(bad.first(), 901030u);
}

// Labels are stored sorted by hash, so the test locates the label with find instead of assuming
// its written position. Command index, script number and both depths must survive, and the stored
// hash must equal murmur_hash2 of the name.
TEST(LabelFile, RoundTripKeepsFieldsInHashOrder) {
  w::LabelFile file;
  file.labels = {{"SYSTEM_START", 0, 0, 0, 0, std::nullopt},
                 {"\x83\x89\x83\x78\x83\x8b", 12, 3, 2, 1, std::nullopt}};
  MessageCapture cap;
  auto table = parse_labels(w::write_label_file(file), cap.messages);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 2u);
  std::int32_t i = table->find("\x83\x89\x83\x78\x83\x8b");
  ASSERT_GE(i, 0);
  const Label& l = (*table)[static_cast<std::size_t>(i)];
  EXPECT_EQ(l.command_index, 12u);
  EXPECT_EQ(l.script_number, 3);
  EXPECT_EQ(l.conditional_depth, 2);
  EXPECT_EQ(l.loop_depth, 1);
  EXPECT_EQ(l.hash, qbn::murmur_hash2(std::string_view("\x83\x89\x83\x78\x83\x8b")));
  // The writer's sorted_labels must put the same name at the index the loader returned, which ties
  // the loaded order to the hash sort.
  EXPECT_EQ(w::sorted_labels(file.labels)[static_cast<std::size_t>(i)].name,
            "\x83\x89\x83\x78\x83\x8b");
}

// find must compare names and not only hashes: an entry whose stored hash collides with
// SYSTEM_START is skipped when it comes first and is never returned on its own. A bucket start
// beyond the label count gives -1.
TEST(LabelFile, Lookup) {
  const std::string name = "SYSTEM_START";
  const std::uint32_t hash = qbn::murmur_hash2(std::string_view(name));
  w::LabelEntry impostor{"IMPOSTOR", 5, 0, 0, 0, hash};  // stored hash collides with SYSTEM_START
  w::LabelEntry real{name, 7, 0, 0, 0, std::nullopt};
  struct Case {
    const char* what;
    std::vector<w::LabelEntry> labels;
    std::optional<std::array<std::uint32_t, 256>> starts;
    std::string query;
    // Setting command to nullopt means find must return -1.
    std::optional<std::uint32_t> command;  // of the label found; nullopt = -1
  };
  std::array<std::uint32_t, 256> past_end{};
  // All 256 bucket starts point to 5, past the single label written.
  past_end.fill(5);
  const Case cases[] = {
      {"only label of its bucket", {real}, std::nullopt, name, 7u},
      {"same hash, other name first", {impostor, real}, std::nullopt, name, 7u},
      {"same hash, name differs", {impostor}, std::nullopt, name, std::nullopt},
      {"missing", {real}, std::nullopt, "NOPE", std::nullopt},
      {"bucket start at or past M", {real}, past_end, name, std::nullopt},
  };
  for (const Case& c : cases) {
    MessageCapture cap;
    auto table =
        parse_labels(w::write_label_file({c.labels, std::nullopt, c.starts}), cap.messages);
    ASSERT_TRUE(table) << c.what;
    std::int32_t i = table->find(c.query);
    if (!c.command) {
      EXPECT_EQ(i, -1) << c.what;
    } else {
      ASSERT_GE(i, 0) << c.what;
      EXPECT_EQ((*table)[static_cast<std::size_t>(i)].command_index, *c.command) << c.what;
    }
  }
}

// One record for each value type: 1 integer, 2 real, 3 text and 0. Fields in order are scope,
// kind, script number, index, value type, dimensions, an optional override, integer, real and text
// expression. The type-0 record still keeps its one dimension.
TEST(DeclarationFile, RoundTripOfEveryValueType) {
  w::DeclarationFile file;
  file.records = {{1, 4, 0, 1000, 1, {2, 3}, std::nullopt, -5, 0, {}},
                  {2, 0, 7, 1001, 2, {}, std::nullopt, 0, 2.5, {}},
                  {3, 0, 0, 12, 3, {9}, std::nullopt, 0, 0, w::text_expression("x")},
                  {1, 0, 0, 1002, 0, {4}, std::nullopt, 0, 0, {}}};
  MessageCapture cap;
  auto decls = parse_variable_declarations(w::write_declaration_file(file), cap.messages);
  ASSERT_TRUE(decls);
  ASSERT_EQ(decls->size(), 4u);
  EXPECT_EQ((*decls)[0].kind, 4);
  EXPECT_EQ((*decls)[0].dimensions, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ((*decls)[0].integer, -5);
  EXPECT_EQ((*decls)[1].script_number, 7);
  EXPECT_EQ((*decls)[1].real, 2.5);
  EXPECT_EQ((*decls)[2].text_expression, w::text_expression("x"));
  EXPECT_EQ((*decls)[3].value_type, 0);
  EXPECT_EQ((*decls)[3].dimensions.size(), 1u);
}

// Nine dimensions are rejected with 900070, the same number load_program gives for an index
// outside the variable table.
TEST(DeclarationFile, NineDimensionsFail) {
  w::DeclarationFile file;
  file.records = {{1, 0, 0, 1000, 1, std::vector<std::uint32_t>(9, 1), std::nullopt, 0, 0, {}}};
  MessageCapture cap;
  EXPECT_FALSE(parse_variable_declarations(w::write_declaration_file(file), cap.messages));
  EXPECT_EQ(cap.first(), 900070u);
}

// Extra order bytes are cut off: of eight image-order bytes the first five are kept, and of four
// sound-order bytes the first two. debug_mode 0x101 reads back as 1.
TEST(ConfigFile, RoundTripOfTheSwitches) {
  w::ConfigFile file;
  file.width = 800;
  file.height = 600;
  file.image_order = {2, 1, 3, 4, 5, 9, 9, 9};
  file.sound_order = {2, 1, 9, 9};
  file.frame_thread = 1;
  file.debug_mode = 0x101;  // low byte only
  file.sound_mode = 2;
  file.window_frame = 0;
  file.window_creation = 1;
  file.stored_switches = {7, 8, 9};
  file.title = "\x83\x65\x83\x58\x83\x67";
  MessageCapture cap;
  auto cfg = parse_project_config(w::write_config_file(file), {1920, 1080}, cap.messages);
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->screen_width, 800);
  EXPECT_EQ(cfg->screen_height, 600);
  EXPECT_EQ(cfg->image_order, (std::array<std::uint8_t, 5>{2, 1, 3, 4, 5}));
  EXPECT_EQ(cfg->sound_order, (std::array<std::uint8_t, 2>{2, 1}));
  EXPECT_TRUE(cfg->frame_thread);
  EXPECT_TRUE(cfg->show_on_first_frame);
  EXPECT_EQ(cfg->debug_mode, 1);
  EXPECT_EQ(cfg->sound_mode, 2);
  EXPECT_EQ(cfg->window_frame, 0);
  EXPECT_EQ(cfg->window_creation, 1);
  EXPECT_EQ(cfg->stored_switches, (std::array<std::uint32_t, 3>{7, 8, 9}));
  EXPECT_EQ(cfg->title, "\x83\x65\x83\x58\x83\x67");
  // 800 and 600 both round up to the next power of two, 1024.
  EXPECT_EQ(cfg->texture_width, 1024);
  EXPECT_EQ(cfg->texture_height, 1024);
}

// Accepted sizes are 128 to 8192 wide and 16 to 8192 high. When both are zero, the size passed in
// (1920x1080) is used, but a single zero fails. frame_thread 2 fails. The title may be up to 128
// bytes: 129 fails with 901000, while size failures give 901020.
TEST(ConfigFile, Limits) {
  struct Case {
    std::uint32_t width, height, frame_thread;
    std::string title;
    std::uint32_t message;  // 0 = accepted
    // Read only when message is 0.
    std::int32_t out_width = 0, out_height = 0;
  };
  const Case cases[] = {
      {0, 0, 0, "t", 0, 1920, 1080},
      {127, 480, 0, "t", 901020},
      {128, 480, 0, "t", 0, 128, 480},
      {8192, 480, 0, "t", 0, 8192, 480},
      {8193, 480, 0, "t", 901020},
      {640, 15, 0, "t", 901020},
      {640, 16, 0, "t", 0, 640, 16},
      {640, 8193, 0, "t", 901020},
      {0, 480, 0, "t", 901020},
      {640, 0, 0, "t", 901020},
      {640, 480, 2, "t", 901020},
      {640, 480, 0, std::string(128, 'x'), 0, 640, 480},
      {640, 480, 0, std::string(129, 'x'), 901000},
  };
  for (const Case& c : cases) {
    w::ConfigFile file;
    file.width = c.width;
    file.height = c.height;
    file.frame_thread = c.frame_thread;
    file.title = c.title;
    MessageCapture cap;
    auto cfg = parse_project_config(w::write_config_file(file), {1920, 1080}, cap.messages);
    // The cases have no names, so the size, frame_thread and title length identify a failing case.
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " ft " << c.frame_thread
                                      << " T " << c.title.size());
    if (c.message != 0) {
      EXPECT_FALSE(cfg);
      EXPECT_EQ(cap.first(), c.message);
      EXPECT_TRUE(cap.fatal());
    } else {
      ASSERT_TRUE(cfg);
      EXPECT_EQ(cfg->screen_width, c.out_width);
      EXPECT_EQ(cfg->screen_height, c.out_height);
    }
  }
}

// An empty title becomes one space. A width of 2049 needs a 4096 texture, while 256 is already a
// power of two and stays 256. The {0, 0} default is never used, because both sizes are set.
TEST(ConfigFile, EmptyTitleBecomesASpaceAndTextureSizes) {
  w::ConfigFile file;
  file.title = "";
  file.width = 2049;
  file.height = 256;
  MessageCapture cap;
  auto cfg = parse_project_config(w::write_config_file(file), {0, 0}, cap.messages);
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->title, " ");
  EXPECT_EQ(cfg->texture_width, 4096);
  EXPECT_EQ(cfg->texture_height, 256);
  // 257 rounds up to 512, and an exact power such as 2048 is kept.
  EXPECT_EQ(texture_size_for(257), 512);
  EXPECT_EQ(texture_size_for(2048), 2048);
}

// Entries, including an empty text, come back unchanged and in order. Of 300 entries only the
// first 256 are kept, so the last one is 600000 + 255.
TEST(MessageFile, RoundTripAndOnly256Kept) {
  w::MessageFile file;
  file.entries = {{500001, "\x93\xc6\x8e\xa9 %d"}, {500002, ""}};
  MessageCapture cap;
  auto table = parse_message_table(w::write_message_file(file), cap.messages);
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, file.entries);

  w::MessageFile big;
  for (std::uint32_t i = 0; i < 300; ++i) big.entries.emplace_back(600000 + i, "m");
  auto kept = parse_message_table(w::write_message_file(big), cap.messages);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 256u);
  EXPECT_EQ(kept->back().first, 600255u);
}

// The file is scrambled and parsed with the same key. Opcode 200 is not rejected; it is kept as it
// is.
TEST(ScriptFileParse, RoundTripWithKey) {
  w::ScriptFile file;
  w::CommandEntry cmd{1, 0x1234, 42, {}, std::nullopt};
  cmd.arguments.push_back(
      {5, 3, 2, w::ExpressionAssembler().int_number(7).bytes(), std::nullopt, std::nullopt});
  cmd.arguments.push_back(
      {6, 1, 0, w::ExpressionAssembler().byte_number(-1).bytes(), std::nullopt, std::nullopt});
  file.commands = {w::CommandEntry{200, 0, 41, {}, std::nullopt}, cmd};
  MessageCapture cap;
  auto script =
      parse_script_file(w::write_script_file(file, 0xA1B2C3D4), 0xA1B2C3D4, "s", cap.messages);
  ASSERT_TRUE(script);
  ASSERT_EQ(script->commands.size(), 2u);
  EXPECT_EQ(script->commands[0].opcode, 200);  // kept; runs the default handler
  EXPECT_EQ(script->commands[0].line, 41u);
  const CommandRecord& c = script->commands[1];
  EXPECT_EQ(c.opcode, 1);
  EXPECT_EQ(c.aux, 0x1234);
  EXPECT_EQ(c.line, 42u);
  EXPECT_EQ(c.argument_count, 2);
  // The first command has no arguments, so the second command's arguments start at index 0 of the
  // shared arguments array, and arguments[1] is its second one.
  EXPECT_EQ(c.first_argument, 0u);
  const ArgumentRecord& a = script->arguments[1];
  EXPECT_EQ(a.keyword, 6);
  EXPECT_EQ(a.evaluator_kind, 1);
  // expression() returns the argument's bytes inside the expression data; they must equal what the
  // assembler produced.
  auto bytes = script->expression(a);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->end()),
            w::ExpressionAssembler().byte_number(-1).bytes());
}

// 100 arguments exceed the limit and fail with 104010, and the message text names the script being
// parsed.
TEST(ScriptFileParse, MoreThan99ArgumentsRejected) {
  w::ScriptFile file;
  w::CommandEntry cmd{1, 0, 1, {}, std::nullopt};
  cmd.arguments.resize(100);
  file.commands = {cmd};
  MessageCapture cap;
  EXPECT_FALSE(
      parse_script_file(w::write_script_file(file, 7), 7, "qsbin\\qst00003.qbn", cap.messages));
  EXPECT_EQ(cap.first(), 104010u);
  EXPECT_NE(cap.first_text().find("qst00003"), std::string::npos);
}

}  // namespace
}  // namespace mireta::vm
