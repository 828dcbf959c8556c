// The compact form of expressions against evaluation from the bytes: the same
// expressions through every entry point, and whole programs run both ways,
// must give the same results, references, index lists, variables and
// messages.
#include <cmath>
#include <cstring>

#include "interp_test_support.h"
#include "qbn_writer/expression_assembler.h"
#include "vm/variables.h"

namespace mireta::vm::testing {
namespace {

using Asm = qbn_writer::ExpressionAssembler;

// One evaluator with its own variables, set up alike for both forms.
struct Side {
  // Each Side has its own table of 1100 variables, so the compact and byte runs cannot affect each
  // other.
  MessageCapture capture;
  VariableTable table{1100};
  VariableStore store{table, capture.messages};
  Evaluator ev{store, capture.messages};
  CompactScript forms;

  Side() {
    // 1000 is a 3x4 integer grid holding i*10+1 at flat index i. 1001 is five reals of 2.75, with
    // -7.5 last. 1002 is "abc", 1003 is 9 and 1004 is 0.5. Numbers from 1005 to 1099 stay
    // unassigned.
    Variable& grid = table[1000];
    grid.dimension_count = 2;
    grid.dimensions = {3, 4};
    set_whole_integer(grid, 0, capture.messages);
    for (std::size_t i = 0; i < grid.integers.size(); ++i)
      grid.integers[i] = static_cast<std::int64_t>(i * 10 + 1);
    Variable& line = table[1001];
    line.dimension_count = 1;
    line.dimensions = {5};
    set_whole_real(line, 2.75, capture.messages);
    line.reals[4] = -7.5;
    set_whole_text(table[1002], "abc", capture.messages);
    set_whole_integer(table[1003], 9, capture.messages);
    set_whole_real(table[1004], 0.5, capture.messages);
  }
};

// Everything the evaluator exposes after one call, compared field by field between the two forms.
struct Outcome {
  std::int64_t integer = 0;
  double real = 0.0;
  bool ok = false;
  VariableReference last;
  std::size_t index_count = 0;
  std::array<std::int64_t, Evaluator::kMaxIndices> index_values{};
  std::vector<std::uint32_t> messages;
};

enum class Entry { kInteger, kReal, kAlwaysReal };

Outcome evaluate(Side& side, const std::vector<std::uint8_t>& bytes, Entry entry, std::uint8_t kind,
                 bool compact) {
  Outcome out;
  // The compact site points at the forms member, which is then reset, so each call builds its
  // compact form fresh. An empty site runs from the bytes only.
  const CompactSite site = compact ? CompactSite{&side.forms, 0} : CompactSite{};
  side.forms = {};
  switch (entry) {
    case Entry::kInteger:
      out.integer = side.ev.integer(bytes, kind, site);
      break;
    case Entry::kReal:
      out.real = side.ev.real(bytes, kind, site);
      break;
    case Entry::kAlwaysReal:
      out.real = side.ev.always_real(bytes, site);
      break;
  }
  out.ok = side.ev.succeeded();
  out.last = side.ev.last_reference();
  out.index_count = side.ev.index_count();
  out.index_values = side.ev.index_values();
  // Message numbers are kept in the order shown, so order differences fail too.
  for (const auto& shown : side.capture.sink.shown) out.messages.push_back(shown.number);
  return out;
}

// Bit comparison separates -0.0 from 0.0. Any two NaNs count as equal, since NaN never equals
// itself.
bool same_real(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

struct ExpressionCase {
  const char* name;
  Asm expression;
  bool compact;  // the expression has a compact form (else it runs from the bytes)
};

// Builds an index list on v with constant indices; the reference cases pass '`' as the prefix.
Asm element(std::uint16_t v, std::initializer_list<std::int64_t> indices, char prefix = '$') {
  Asm a;
  a.index_list(v, prefix);
  for (std::int64_t i : indices) a.long_number(i);
  a.close_index();
  return a;
}

std::vector<ExpressionCase> expression_cases() {
  std::vector<ExpressionCase> cases;
  const char ops[] = {'+', '-', '*', '/', '%', '=', '!', '>',
                      '<', 'Z', 'S', 'A', 'O', '^', '&', '|'};
  // Every operator between a variable and a constant (the immediate form),
  // between two variables, and between two constants (folded).
  for (char op : ops) {
    Asm with_constant;
    // The three shapes are 9 op -4, 0.5 op 9 and 7.5 op 0. The last one covers division and modulo
    // by zero.
    with_constant.variable(1003).byte_number(-4).op(op);
    cases.push_back({"variable op constant", with_constant, true});
    Asm with_variables;
    with_variables.variable(1004).variable(1003).op(op);
    cases.push_back({"variable op variable", with_variables, true});
    Asm folded;
    folded.real_number(7.5).long_number(0).op(op);
    cases.push_back({"constant op zero", folded, true});
  }
  Asm nested;
  // (9*3)%7 + 9 gives 27%7 = 6, then 6+9 = 15.
  nested.variable(1003).byte_number(3).op('*').byte_number(7).op('%').variable(1003).op('+').op(
      'R');
  cases.push_back({"nested arithmetic", nested, true});
  Asm wrap;
  // INT64_MIN / -1 does not fit in 64 bits; both forms must give the same result.
  wrap.long_number(INT64_MIN).long_number(-1).op('/').op('R');
  cases.push_back({"wrapping division", wrap, true});
  Asm nan;
  nan.real_number(std::nan("")).real_number(1.0).op('<');
  cases.push_back({"NaN comparison", nan, true});
  Asm huge;
  huge.real_number(1e300).real_number(1e300).op('*');
  cases.push_back({"real overflow truncated", huge, true});
  cases.push_back({"element", element(1000, {2, 3}), true});
  cases.push_back({"element reference", element(1000, {1, 2}, '`'), true});
  cases.push_back({"real element", element(1001, {4}), true});
  Asm computed;
  // The indices are computed as 9-8+1 = 2 and 2.
  computed.index_list(1000)
      .variable(1003)
      .byte_number(8)
      .op('-')
      .long_number(1)
      .op('+')
      .byte_number(2);
  computed.close_index().real_number(0.25).op('+');
  cases.push_back({"computed indices in a real expression", computed, true});
  Asm inner;
  inner.index_list(1001).index_list(1000).byte_number(1).byte_number(1).close_index().byte_number(
      10);
  inner.op('/').close_index();
  cases.push_back({"index list inside an index list", inner, true});
  // The grid has two dimensions, so one index and ten indices are both wrong counts.
  cases.push_back({"too few indices", element(1000, {2}), true});
  cases.push_back({"too many indices", element(1000, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), true});
  Asm whole;
  whole.whole_variable(1000).byte_number(1).op('+');
  cases.push_back({"whole variable", whole, true});
  Asm reference;
  reference.variable(1003, '`');
  cases.push_back({"reference", reference, true});
  Asm system;
  system.variable(49).variable(10).op('+');
  cases.push_back({"system variables", system, true});
  Asm separator;
  separator.byte_number(5).op(',').byte_number(6);
  cases.push_back({"two values: the first counts", separator, true});
  cases.push_back({"empty", Asm(), false});
  // Errors: the compact form gives way and the bytes report them.
  cases.push_back({"index outside the dimension", element(1000, {3, 0}), true});
  cases.push_back({"negative index", element(1001, {-1}), true});
  Asm missing;
  // 1099 lies inside the table but Side never sets it.
  missing.variable(1099).byte_number(1).op('+');
  cases.push_back({"variable never assigned", missing, true});
  Asm beyond;
  // 5000 lies beyond the 1100-entry table.
  beyond.variable(5000);
  cases.push_back({"variable beyond the table", beyond, true});
  Asm text_variable;
  text_variable.variable(1002).byte_number(1).op('+');
  cases.push_back({"text variable in a sum", text_variable, true});
  // Texts and what only the bytes handle.
  Asm text_compare;
  text_compare.text("abc").variable(1002).op('=');
  cases.push_back({"text comparison", text_compare, false});
  Asm to_number;
  to_number.text("12.5").op('i').byte_number(2).op('*');
  cases.push_back({"text to number", to_number, false});
  Asm to_text;
  to_text.byte_number(5).op('s');
  cases.push_back({"number to text", to_text, false});
  Asm indirect;
  indirect.index_list(50).variable(1000, '`').byte_number(1).byte_number(2).close_index();
  cases.push_back({"indirect element", indirect, false});
  Asm one_operand;
  one_operand.byte_number(1).op('+');
  cases.push_back({"one operand", one_operand, false});
  Asm unclosed;
  unclosed.byte_number(1).index_list(1000).byte_number(2);
  cases.push_back({"unclosed index list", unclosed, false});
  Asm stray;
  stray.byte_number(1).close_index();
  cases.push_back({"stray close", stray, false});
  Asm eats_placeholder;
  eats_placeholder.byte_number(5).index_list(1001).op('+').byte_number(1).close_index();
  cases.push_back({"operator consumes the list's placeholder", eats_placeholder, false});
  Asm below_start;
  below_start.byte_number(5).index_list(1001).op('+').close_index();
  cases.push_back({"list closed below its start", below_start, false});
  // Hand-made records: an opcode '?' and an 'L' record whose payload is only two bytes.
  cases.push_back({"unknown opcode", Asm().raw_record('?', {}), false});
  cases.push_back({"short payload", Asm().raw_record('L', {1, 2}), false});
  return cases;
}

// For every case and each entry point and kind pair, both forms must match in every Outcome field.
// Cases with no compact form must never run compact. Cases marked compact must run compact
// whenever the bytes succeed; when they fail, the compact form may give way.
TEST(CompactForm, AgreesWithTheBytesOnEveryEntryPoint) {
  const struct {
    Entry entry;
    std::uint8_t kind;
  } entries[] = {{Entry::kInteger, 1}, {Entry::kInteger, 2}, {Entry::kInteger, 4},
                 {Entry::kReal, 1},    {Entry::kReal, 2},    {Entry::kAlwaysReal, 3}};
  for (const ExpressionCase& c : expression_cases()) {
    for (const auto& e : entries) {
      Side compact_side, byte_side;
      const Outcome a = evaluate(compact_side, c.expression.bytes(), e.entry, e.kind, true);
      // Read at once, before the byte side runs and could disturb the flag.
      const bool ran_compact = compact_side.ev.last_was_compact();
      const Outcome b = evaluate(byte_side, c.expression.bytes(), e.entry, e.kind, false);
      const std::string where = std::string(c.name) + ", kind " + std::to_string(e.kind) +
                                ", entry " + std::to_string(static_cast<int>(e.entry));
      EXPECT_EQ(a.integer, b.integer) << where;
      EXPECT_TRUE(same_real(a.real, b.real)) << where << ": " << a.real << " vs " << b.real;
      EXPECT_EQ(a.ok, b.ok) << where;
      EXPECT_EQ(a.last.variable, b.last.variable) << where;
      EXPECT_EQ(a.last.element, b.last.element) << where;
      EXPECT_EQ(a.last.whole, b.last.whole) << where;
      EXPECT_EQ(a.index_count, b.index_count) << where;
      EXPECT_EQ(a.index_values, b.index_values) << where;
      EXPECT_EQ(a.messages, b.messages) << where;
      if (!c.compact) {
        EXPECT_FALSE(ran_compact) << where;
      } else if (b.ok) {
        EXPECT_TRUE(ran_compact) << where << " ran from the bytes";
      }
    }
  }
}

// The compact form is built while 1003 holds 9 (9+1 = 10). After 1003 becomes text, the same site
// must fail with kTextMixedWithNumber as the bytes would.
TEST(CompactForm, AVariableThatBecomesTextFallsBackToTheBytes) {
  Side side;
  Asm sum;
  sum.variable(1003).byte_number(1).op('+');
  const CompactSite site{&side.forms, 0};
  EXPECT_EQ(side.ev.integer(sum.bytes(), 1, site), 10);
  EXPECT_TRUE(side.ev.last_was_compact());
  set_whole_text(side.table[1003], "x", side.capture.messages);
  side.ev.integer(sum.bytes(), 1, site);
  EXPECT_FALSE(side.ev.succeeded());
  EXPECT_EQ(side.capture.first(), msg::kTextMixedWithNumber);
}

// Called with the default site, the list closed below its start must fail with kUnknownOpcode.
TEST(CompactForm, ListClosedBelowItsStartFailsWithoutReadingPastTheStack) {
  Side side;
  Asm below_start;
  below_start.byte_number(5).index_list(1001).op('+').close_index();
  side.ev.real(below_start.bytes(), 2);
  EXPECT_FALSE(side.ev.succeeded());
  EXPECT_EQ(side.capture.first(), msg::kUnknownOpcode);
}

// Whole programs, run with and without the compact form, end with the same
// variables, messages and task position.
const char* const kPrograms[] = {
    R"(GLOBAL INT x = 0
GLOBAL INT grid[3, 4] = 2
GLOBAL REAL r[3] = 0.5
*SYSTEM_START
LOOP 50
  x = x + ($48 * 3) % 7
  grid[$48 % 3, $48 % 4] += $48
  r[$48 % 3] = r[$48 % 3] * 1.5 + $48 / 4
  IF x % 5 == 0
    x += 100
  ELSE_IF x > 300 && $48 < 40
    x -= 7
  ELSE
    r[0] /= 2
  END_IF
LOOP_END
QUIT
)",
    R"(GLOBAL INT a = 0
GLOBAL INT b = 0
GLOBAL REAL f = 0
GLOBAL STR s = ""
*SYSTEM_START
LOOP 20
  CALL "ADD" int1=$48 int2=a real1=$48 / 3 text1="n" + str($48)
  a = $60[0]
  f += $61[0]
  s = $62[0]
LOOP_END
b = a * -1 / 7
QUIT
*ADD
RETURN int1=$53[0] + $53[1] real1=$54[0] * 2 text1=$55[0] + "!"
)",
    R"(GLOBAL INT n[4] = 7
GLOBAL REAL x[2] = 7.9
GLOBAL STR t = "abc"
*SYSTEM_START
n[1] %= 0
n[2] /= -1
n[3] = -9223372036854775807 - 1
n[3] /= -1
x[1] %= 2.5
x[0] = 7 / 2
t += "def"
n[0] = n[4]
QUIT
)",
    R"(GLOBAL INT n[2] = 1
GLOBAL STR t = "abc"
*SYSTEM_START
n[0] = 5
n[1] = t + 1
QUIT
)",
    R"(GLOBAL INT n[2] = 1
*SYSTEM_START
LOOP 3
  n[0] += 1
LOOP_END
n[1] = n[$48 + 2]
QUIT
)",
};

// Each program runs in two separate engines for 3 frames. Variables are compared as JSON and
// messages by text, in order.
TEST(CompactForm, ProgramsEndAlikeInBothForms) {
  for (const char* program : kPrograms) {
    ScriptRun compact(program);
    ScriptRun bytes(program);
    ASSERT_TRUE(compact.started && bytes.started) << program;
    // Compact use is turned off before any frame, so no statement of the byte run uses it.
    bytes.in->evaluator().set_compact_enabled(false);
    compact.frames(3);
    bytes.frames(3);
    EXPECT_EQ(variables_to_json(compact.program->variables()),
              variables_to_json(bytes.program->variables()))
        << program;
    ASSERT_EQ(compact.capture.sink.shown.size(), bytes.capture.sink.shown.size()) << program;
    for (std::size_t i = 0; i < bytes.capture.sink.shown.size(); ++i)
      EXPECT_EQ(compact.capture.sink.shown[i].text, bytes.capture.sink.shown[i].text) << program;
  }
}

// A program run again in the same engine, after the program and the
// interpreter have restarted, ends as its first run did: no task, setting,
// timer, evaluator output or variable of the first run is left behind.
TEST(CompactForm, ARestartedRunEndsAsTheFirstRun) {
  std::vector<std::string> programs(std::begin(kPrograms), std::end(kPrograms));
  // This extra program touches task positions, switches, timers and declarations, which a restart
  // must reset.
  programs.emplace_back(R"(GLOBAL INT seen[3] = 0
GLOBAL INT grid[2, 2] = 4
*SYSTEM_START
WAIT 2
seen[0] = $1[2]
seen[1] = $48
seen[2] = grid[1, 1]
grid[1, 1] += 1
INT_DECLARE $1001[5] = 9
SWITCH_SET #2=0
WAIT 2
ENGINE_SET timer2=0
TASK "left" label="IDLE" order=1
WAIT 1
QUIT
*IDLE
WAIT 1000
JUMP "IDLE"
)");
  for (const std::string& program : programs) {
    for (const bool compact : {true, false}) {
      ScriptRun run(program);
      ASSERT_TRUE(run.started) << program;
      run.in->evaluator().set_compact_enabled(compact);
      // The start time is saved so each restart can rewind the clock and timer reads match the
      // first run.
      const std::uint32_t start_ms = run.host.now;
      run.frames(6);
      const std::string first_variables = variables_to_json(run.program->variables());
      const auto first_messages = run.capture.sink.shown;
      const std::uint8_t first_switch = run.in->settings().switches[1];
      const std::int32_t first_tasks = run.trees.task.top.child_count;
      // Two restarts, so leftovers from a restart itself would show on the second.
      for (int again = 0; again < 2; ++again) {
        // Messages, the quit flag and the message run are reset before restarting, so comparisons
        // cover only the new run.
        run.capture.sink.shown.clear();
        run.capture.quit = 0;
        run.capture.messages.start_new_run();
        run.host.now = start_ms;
        // The label is looked up only after the program restart, then the system task starts from
        // it.
        ASSERT_TRUE(run.in->restart() && run.program->restart()) << program;
        const std::int32_t label = run.program->find_label("SYSTEM_START");
        ASSERT_GE(label, 0);
        ASSERT_TRUE(run.in->start_system(run.program->labels()[static_cast<std::size_t>(label)]));
        run.frames(6);
        EXPECT_EQ(variables_to_json(run.program->variables()), first_variables) << program;
        ASSERT_EQ(run.capture.sink.shown.size(), first_messages.size()) << program;
        for (std::size_t i = 0; i < first_messages.size(); ++i)
          EXPECT_EQ(run.capture.sink.shown[i].text, first_messages[i].text) << program;
        EXPECT_EQ(run.in->settings().switches[1], first_switch) << program;
        // The task count must match, so the "left" task of an earlier run cannot linger.
        EXPECT_EQ(run.trees.task.top.child_count, first_tasks) << program;
      }
    }
  }
}

}  // namespace
}  // namespace mireta::vm::testing
