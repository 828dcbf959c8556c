// Damaged and truncated files: every loader fails with a message and never
// reads outside its buffer (run under ASan/UBSan in CI).
#include <gtest/gtest.h>

#include <functional>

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
using Parse = std::function<bool(std::span<const std::uint8_t>, Messages&)>;

// Adapts any loader that returns an optional-like result into the shared Parse signature, so the
// tests see only success or failure; the parsed value itself is dropped once has_value is read.
template <typename F>
Parse wrap(F f) {
  return [f](std::span<const std::uint8_t> bytes, Messages& m) { return f(bytes, m).has_value(); };
}

// One loader under test: its short name, which the CountsPastTheEnd cases also use as a prefix to
// find it, the adapted parse function, and a complete file from the writer library that the parse
// must accept.
struct Loader {
  const char* name;
  Parse parse;
  w::Bytes good;
};

w::ScriptFile sample_script() {
  w::ScriptFile file;
  w::CommandEntry cmd{54, 0, 3, {}, std::nullopt};
  cmd.arguments.push_back(
      {0, 1, 0, w::ExpressionAssembler().variable(1000).bytes(), std::nullopt, std::nullopt});
  cmd.arguments.push_back(
      {1, 1, 0, w::ExpressionAssembler().int_number(5).bytes(), std::nullopt, std::nullopt});
  file.commands = {cmd, w::jump_command("L")};
  return file;
}

// Built fresh on each call. The good files are kept small so the per-byte truncation loop stays
// short, yet most of them hold two records where the format has a count.
std::vector<Loader> loaders() {
  w::CommandFile qsc;
  // Definition "A" has one argument and "B" has none, so a cut can land inside an argument list or
  // right after an empty one.
  qsc.definitions = {{"A", {{"x", 0, 0}}}, {"B", {}}};
  w::DeclarationFile qsv;
  // One text declaration (value type 3) at index 1000 with one dimension of 2 and the expression
  // "abc", and one real declaration (value type 2) at 1001 holding 1.5.
  qsv.records = {{1, 0, 0, 1000, 3, {2}, std::nullopt, 0, 0, w::text_expression("abc")},
                 {1, 0, 0, 1001, 2, {}, std::nullopt, 0, 1.5, {}}};
  return {
      {"qsc", wrap(parse_command_definitions), w::write_command_file(qsc)},
      {"qst", wrap(parse_program_header), w::write_program_header({})},
      {"qst_list", wrap(parse_script_list),
       w::write_script_list(
           {{{0, "a.qs", 1, std::nullopt}, {1, "b.qs", 2, std::nullopt}}, std::nullopt})},
      {"qsl", wrap(parse_labels),
       w::write_label_file({{{"A", 0, 0, 0, 0, std::nullopt}}, std::nullopt, std::nullopt})},
      {"qsv", wrap(parse_variable_declarations), w::write_declaration_file(qsv)},
      {"qscfg",
       [](std::span<const std::uint8_t> b, Messages& m) {
         // The second argument is the screen size used when the file's width and height are both
         // zero, as ConfigFile.Limits shows; here only success or failure matters.
         return parse_project_config(b, {800, 600}, m).has_value();
       },
       w::write_config_file({})},
      {"qse", wrap(parse_message_table),
       w::write_message_file({{{1, "a"}, {2, "b"}}, std::nullopt})},
      {"script",
       [](std::span<const std::uint8_t> b, Messages& m) {
         // The key 9 must match the one given to write_script_file below, or the sections would be
         // descrambled into other bytes.
         return parse_script_file(b, 9, "s", m).has_value();
       },
       w::write_script_file(sample_script(), 9)},
  };
}

// Every prefix of every good file, from empty up to one byte short, must fail with the same
// message number flagged fatal, whichever loader reads it.
TEST(DamagedFiles, EveryTruncationFailsWithAMessage) {
  for (const Loader& loader : loaders()) {
    MessageCapture whole;
    // The whole file is parsed first, so a later failure can only come from the cut and not from a
    // bad sample.
    ASSERT_TRUE(loader.parse(loader.good, whole.messages)) << loader.name;
    for (std::size_t cut = 0; cut < loader.good.size(); ++cut) {
      MessageCapture cap;
      // part holds the first cut bytes; cut 0 gives an empty buffer, so each loader is also
      // checked on empty input.
      w::Bytes part(loader.good.begin(), loader.good.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(loader.parse(part, cap.messages)) << loader.name << " cut at " << cut;
      EXPECT_EQ(cap.first(), 104010u) << loader.name << " cut at " << cut;
      EXPECT_TRUE(cap.fatal());
    }
  }
}

// A count or length field set beyond what the file holds.
TEST(DamagedFiles, CountsPastTheEnd) {
  struct Case {
    const char* what;
    w::Bytes bytes;
  };
  w::CommandFile qsc_many;
  // The definitions list stays empty while the count field claims 0xFFFFFFFF entries.
  qsc_many.count = 0xFFFFFFFF;
  w::ScriptListFile list{{{0, "a.qs", 0, std::nullopt}}, std::nullopt};
  w::ScriptListFile list_count = list;
  // One entry is written but the count claims 0x40000000 of them.
  list_count.count = 0x40000000;
  w::ScriptListFile list_name = list;
  // A name length near 2^32, so an offset plus this length can wrap in 32-bit arithmetic; the
  // loader must still see that it runs past the end.
  list_name.entries[0].name_length = 0xFFFFFFF0;
  w::LabelFile labels{{{"A", 0, 0, 0, 0, std::nullopt}}, 0xFFFFFFFF, std::nullopt};
  // No records, but a count of 5.
  w::DeclarationFile decl_count{{}, 5};
  w::DeclarationFile decl_text{
      {{1, 0, 0, 1000, 3, {}, std::nullopt, 0, 0, w::text_expression("abc")}}, std::nullopt};
  w::Bytes decl_text_bytes = w::write_declaration_file(decl_text);
  // Offset 18 follows from this single record's exact layout; changing decl_text's fields can move
  // the length bytes. 0xFFFF is far more than the bytes that follow.
  decl_text_bytes[18] = 0xFF;  // u16 expression length
  decl_text_bytes[19] = 0xFF;
  // Eight dimensions are claimed but none are written, so the dimension values run past the
  // record. NineDimensionsFail covers the count limit separately.
  w::DeclarationFile decl_dims{{{1, 0, 0, 1000, 1, {}, std::uint8_t{8}, 0, 0, {}}}, std::nullopt};
  w::ConfigFile title;
  title.title_length = 100;
  // One message is written, but the count says 2.
  w::MessageFile qse{{{1, "a"}}, 2};
  w::Bytes qse_no_nul = w::write_message_file({{{1, "a"}}, std::nullopt});
  // Replaces the last byte, the NUL that ends the final text, with 'b', so that text has no
  // terminator before the end of the file.
  qse_no_nul.pop_back();
  qse_no_nul.push_back('b');
  w::ScriptFile s = sample_script();
  w::ScriptFile s_count = s, s_args = s, s_expr = s, s_lines = s, s_argcount = s;
  s_count.command_count = 3;  // 4N mismatch
  s_args.argument_size = 12 * 40;
  // The largest positive signed 32-bit value.
  s_expr.expression_size = 0x7FFFFFFF;
  s_lines.line_size = 4;
  s_argcount.commands[0].argument_count = 3;  // more argument records than the section holds
  const Case cases[] = {
      {"qsc count", w::write_command_file(qsc_many)},
      {"qst_list count", w::write_script_list(list_count)},
      {"qst_list name length", w::write_script_list(list_name)},
      {"qsl count", w::write_label_file(labels)},
      {"qsv count", w::write_declaration_file(decl_count)},
      {"qsv text length", decl_text_bytes},
      {"qsv dimensions", w::write_declaration_file(decl_dims)},
      {"qscfg title length", w::write_config_file(title)},
      {"qse count", w::write_message_file(qse)},
      {"qse text without NUL", qse_no_nul},
      {"script command count", w::write_script_file(s_count, 9)},
      {"script argument size", w::write_script_file(s_args, 9)},
      {"script expression size", w::write_script_file(s_expr, 9)},
      {"script line size", w::write_script_file(s_lines, 9)},
      {"script argument count", w::write_script_file(s_argcount, 9)},
  };
  auto all = loaders();
  // Matches a case to the loader whose name is followed by a space in the case text. For "qst_list
  // count", "qst" is a prefix, but the next character is '_', so only "qst_list" matches. If
  // nothing matches, it returns an empty Parse, which the ASSERT below catches.
  auto parser_for = [&](std::string_view what) {
    for (const Loader& l : all)
      if (what.starts_with(l.name) && what[std::string_view(l.name).size()] == ' ') return l.parse;
    return Parse();
  };
  for (const Case& c : cases) {
    Parse parse = parser_for(c.what);
    ASSERT_TRUE(parse) << c.what;
    MessageCapture cap;
    EXPECT_FALSE(parse(c.bytes, cap.messages)) << c.what;
    EXPECT_EQ(cap.first(), 104010u) << c.what;
  }
}

// An argument offset outside the expression section still lets the script load, but expression()
// yields nothing for it. resolve_labels leaves it as it is: the offset is unchanged and the length
// stays below kResolvedJumpBase, even though label L exists.
TEST(DamagedFiles, ArgumentOutsideTheExpressionSectionIsNotResolved) {
  w::ScriptFile file;
  w::CommandEntry jump = w::jump_command("L");
  jump.arguments[0].offset = 0xFFFFFFF0;
  file.commands = {jump};
  MessageCapture cap;
  auto script = parse_script_file(w::write_script_file(file, 1), 1, "s", cap.messages);
  ASSERT_TRUE(script);
  EXPECT_FALSE(script->expression(script->arguments[0]));
  // The table holds "L" under its real hash, so the bad offset is the only reason the jump stays
  // unresolved.
  LabelTable labels({}, {Label{"L", qbn::murmur_hash2(std::string_view("L")), 0, 0, 0, 0}});
  resolve_labels(*script, labels);
  EXPECT_EQ(script->arguments[0].offset, 0xFFFFFFF0u);
  EXPECT_LT(script->arguments[0].length, qbn::kResolvedJumpBase);
}

}  // namespace
}  // namespace mireta::vm
