// Source errors name the file and line; nothing is built.
#include <gtest/gtest.h>

#include "build/game_builder.h"

namespace mireta::build {
namespace {

struct Case {
  const char* script;
  // Matched as a prefix: rfind(expected, 0) == 0 holds only when the error text starts with it.
  const char* expected;  // the start of the first error line
};

const Case kCases[] = {
    {"*SYSTEM_START\nQUIT\nWAIT frames=(1\n", "main.mrs:3: expected ')'"},
    {"*SYSTEM_START\nNOT_A_COMMAND 1\nQUIT\n",
     "main.mrs:2: unknown command or variable 'NOT_A_COMMAND'"},
    {"*SYSTEM_START\nWAIT seconds=1\nQUIT\n", "main.mrs:2: 'WAIT' has no keyword 'seconds'"},
    {"*SYSTEM_START\nWAIT frames=1 frames=2\nQUIT\n", "main.mrs:2: keyword given twice"},
    {"*SYSTEM_START\nx = 1\nQUIT\n", "main.mrs:2: unknown command or variable 'x'"},
    {"*SYSTEM_START\nIF 1\nQUIT\n", "main.mrs:2: IF without its END_IF"},
    {"*SYSTEM_START\nEND_IF\nQUIT\n", "main.mrs:2: END_IF without its IF"},
    {"*SYSTEM_START\nLOOP 2\nEND_IF\nLOOP_END\nQUIT\n", "main.mrs:3: END_IF without its IF"},
    {"*SYSTEM_START\nIF 1\nELSE\nELSE\nEND_IF\nQUIT\n", "main.mrs:4: ELSE after the block's ELSE"},
    {"*SYSTEM_START\nELSE_IF 1\nQUIT\n", "main.mrs:2: ELSE_IF outside an IF block"},
    {"*SYSTEM_START\nLOOP 1 end=3\nLOOP_END\nQUIT\n", "main.mrs:2: LOOP takes only its count"},
    {"*SYSTEM_START\nQUIT\n*SYSTEM_START\nQUIT\n",
     "main.mrs:3: label 'SYSTEM_START' already defined at main.mrs:1"},
    {"*SYSTEM_START\nQUIT\n*END\n", "main.mrs:3: label 'END' has no command after it"},
    {"*START\nQUIT\n", "project.txt: no script defines the label SYSTEM_START"},
    {"GLOBAL INT a\nGLOBAL INT a\n*SYSTEM_START\nQUIT\n",
     "main.mrs:2: variable 'a' declared twice"},
    {"GLOBAL INT a = 1.5\n*SYSTEM_START\nQUIT\n", "main.mrs:1: an INT starts with an integer"},
    {"GLOBAL INT a[1,2,3,4,5,6,7,8,9]\n*SYSTEM_START\nQUIT\n", "main.mrs:1: more than 8"},
    {"*SYSTEM_START\nQUIT @aux=70000\n", "main.mrs:2: expected @aux=N"},
    {"*SYSTEM_START\nIF $1000 = 1\nEND_IF\nQUIT\n", "main.mrs:2: unexpected '='"},
    {"*SYSTEM_START\nWAIT \"\xff\"\nQUIT\n", "main.mrs:2: text has a character"},
    {"*SYSTEM_START\nWAIT #100=1\nQUIT\n", "main.mrs:2: keyword index above 99"},
};

// Each script must fail, and only the first error's text is checked.
TEST(SourceErrors, NameTheFileAndLine) {
  for (const Case& c : kCases) {
    BuildResult r = build_script(c.script);
    EXPECT_FALSE(r.ok()) << c.script;
    ASSERT_FALSE(r.errors.empty()) << c.script;
    EXPECT_EQ(r.errors.front().to_string().rfind(c.expected, 0), 0u)
        << "got: " << r.errors.front().to_string() << "\nwanted: " << c.expected;
  }
}

// The script is valid, so every error here comes from the project text.
TEST(SourceErrors, ProjectFileErrorsNameTheProjectFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"screen = 640", "project.txt:1: expected 2 number(s)"},
      {"colour = 3", "project.txt:1: unknown setting 'colour'"},
      {"\nscript \"other.mrs\"", "project.txt:2: script file 'other.mrs' not found"},
      {"LOCAL INT x", "project.txt:1: LOCAL variables are declared in their script file"},
      {"message 5 text", "project.txt:1: expected message NUMBER \"text\""},
  };
  for (const auto& [project, expected] : cases) {
    BuildResult r = build_script("*SYSTEM_START\nQUIT\n", project);
    ASSERT_FALSE(r.errors.empty()) << project;
    EXPECT_EQ(r.errors.front().to_string().rfind(expected, 0), 0u) << r.errors.front().to_string();
  }
}

TEST(SourceErrors, EveryErrorOfAFileIsReported) {
  BuildResult r = build_script("*SYSTEM_START\nWAIT x=1\nWAIT y=2\nQUIT\n");
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[1].line, 3u);
}

}  // namespace
}  // namespace mireta::build
