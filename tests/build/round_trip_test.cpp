// source -> compiled -> dump -> compiled gives the same bytes, for every
// construct of the text form; every built game loads through the runtime.
#include <gtest/gtest.h>

#include "build/dumper.h"
#include "build_test_support.h"

namespace mireta::build::testing {
namespace {

// Each case pairs a label, shown through SCOPED_TRACE, with the game source it builds.
struct Case {
  const char* what;
  GameSource source;
};

// The project text defaults to empty, which several cases rely on when they need only a script.
GameSource one(const char* script, const char* project = "") {
  return GameSource{project, {{"main.mrs", script}}};
}

// Each case covers one group of text-form constructs, including edge values such as the lowest
// 64-bit integer, 1e300, -0.0, non-ASCII text and quotes nested inside strings.
const Case kCases[] = {
    {"labels and plain commands", one("*SYSTEM_START\nWAIT 1\n*NEXT\nWAIT frames=2 ms=30\nQUIT\n")},
    {"keywords by index, kinds, operators and aux",
     one("*SYSTEM_START\nLAYER_SET \"bg\" #4=10 x100+=3 y:real=1.5 alpha:text=2 file=\"cg/a\"\n"
         "WAIT #1=5 @aux=7\nSLOT_17 #3=1\nQUIT 1\n")},
    {"every assignment operator",
     one("GLOBAL INT v\nGLOBAL INT a[4]\n*SYSTEM_START\nv = 1\nv += 2\nv -= 3\nv *= 4\nv /= 5\n"
         "v %= 6\nv &= 7\nv |= 8\nv ^= 9\na[] = 0\na[v] = v\n#v = 1\n`v = 2\n"
         "LET target=v value:real=1\nLET target:real/=v value=2\nQUIT\n")},
    {"every operator and operand",
     one("GLOBAL INT i\nGLOBAL REAL r\nGLOBAL STR s\nGLOBAL INT m[3, 4]\n*SYSTEM_START\n"
         "i = 1 + 2 * 3 - 4 / 5 % 6\ni = (1 + 2) * -(3)\ni = -i\ni = 1 == 2 != 3 < 4 <= 5\n"
         "i = 1 > 2 >= 3 & 4 | 5 ^ 6 && 7 || 8\ni = m[1, 2] + m[i, m[0, 0]]\ni = #m[2, 3]\n"
         "i = (1, 2)\ns = str(i) + \"x\" + 'y\"z' + \"\\n\\t\"\ni = num(s) + num(\"0x1f\")\n"
         "r = 1.5 * r - -0.25 + 1e300\ni = -9223372036854775808 + 9223372036854775807\n"
         "i = 300 + 70000 + 5000000000\ns = \"日本語のテキスト\"\nQUIT\n")},
    {"blocks nested in every way",
     one("*SYSTEM_START\nLOOP 3\n  IF $1000 == 1\n    LOOP -1\n      IF 1\n        LOOP_BREAK 2\n"
         "      ELSE_IF 2\n        LOOP_CONTINUE\n      ELSE_IF 3\n      ELSE\n        IF_EXIT\n"
         "      END_IF\n    LOOP_END\n  ELSE\n    IF_REPEAT count=1\n  END_IF\n*IN_LOOP\n"
         "LOOP_END\nIF 0\nELSE\nEND_IF\nIF 1\nELSE_IF 0\nEND_IF\nQUIT\n")},
    {"calls, returns and jumps",
     one("*SYSTEM_START\nCALL \"SUB\" int1=1 int16=2 real1=1.5 real3:int=2 text2=\"t\"\n"
         "CALL \"SUB\"\nJUMP \"END\"\n*SUB\nRETURN int1=5 real16=2.0 text1=\"r\"\n*END\n"
         "JUMP \"L\" + str(1)\n")},
    {"declaration commands",
     one("GLOBAL INT g\n*SYSTEM_START\nINT_DECLARE g[3, 4] = 5\nREAL_DECLARE g[2] = 1.5\n"
         "STR_DECLARE g = \"x\"\nINT_DECLARE g\nINT_DECLARE variable=g value:real=1\nQUIT\n")},
    {"project settings, messages and declarations",
     GameSource{
         "title = \"ミレタ\"\nscreen = 800 600\nshow_on_first_frame = 0\n"
         "image_order = 5 4 3 2 1 0 0 0\nsound_order = 2 1 0 0\nframe_thread = 1\n"
         "debug = 1\nsound = 2\nwindow_frame = 0\nwindow_creation = 0\n"
         "stored_switches = 1 2 3\nhighest_variable = 5000\nvariable_count = 9\n"
         "script \"a.mrs\" 7\nscript \"b.mrs\"\nmessage 900001 \"メッセージ\"\n"
         "message 5 'say \"hi\"'\nGLOBAL INT $1200 a = -5 kind=3\n"
         "SYSTEM REAL $999 sys[2] = 0.5\nGLOBAL STR t[2, 2] = \"a\" + \"b\"\n",
         {{"a.mrs", "LOCAL INT x = 1\nGLOBAL INT late\n*SYSTEM_START\nx = late\nJUMP \"B\"\n"},
          {"b.mrs", "LOCAL STR y\nLOCAL REAL z[3] = -0.0\n*B\ny = \"q\"\nz[1] = 2\nQUIT\n"}}}},
    {"without the standard system variables",
     one("*SYSTEM_START\nQUIT\n", "standard_system_variables = 0\nSYSTEM INT $144[1024]\n")},
    {"message text kept as its characters, and the text commands",
     one("GLOBAL STR s\n*SYSTEM_START\nMESSAGE_TEXT \"こんにちは、world「！？」\"\n"
         "MESSAGE_TEXT 'say \"hi\"'\nMESSAGE_VALUE value:text=s\n"
         "MESSAGE_VALUE 1.5\nMESSAGE_SETUP layer=\"box\" advance_key2=32 wait=1 auto_page=0\n"
         "MESSAGE_END\nMESSAGE_GET result=s x=1\nFONT_SET slot=2 face=\"ＭＳ ゴシック\" size_x+=4\n"
         "FONT_GET result=s name=1 font=1\nQUIT\n")},
    {"line directives and long gaps",
     one("*SYSTEM_START\nLINE 500\nWAIT 1\nLINE 20\nWAIT 2\n\n\n\n\nQUIT\n")},
};

TEST(RoundTrip, DumpedGamesRebuildToTheSameBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case runs build, dump and rebuild with kTestKey; the rebuilt files must equal the first
    // build's files exactly.
    BuildResult first = build_game(c.source, {kTestKey});
    ASSERT_TRUE(first.ok()) << first.error_text();
    std::string error;
    std::optional<GameSource> dumped = dump_game(first.game->files, kTestKey, error);
    ASSERT_TRUE(dumped) << error;
    BuildResult second = build_game(*dumped, {kTestKey});
    // On failure, the dumped project and first script are printed so the text the dump produced
    // can be read.
    ASSERT_TRUE(second.ok()) << second.error_text() << dumped->project << "\n----\n"
                             << dumped->scripts[0].text;
    for (const auto& [name, bytes] : first.game->files)
      EXPECT_EQ(second.game->files[name], bytes) << name << "\n" << dumped->scripts[0].text;
    EXPECT_EQ(second.game->files.size(), first.game->files.size());

    // The first build must also load: it must yield a program and a script for every index below
    // scripts().count(), with no fatal message captured.
    LoadedGame loaded(*first.game);
    ASSERT_TRUE(loaded.program) << loaded.capture.first_text();
    for (std::uint32_t n = 0; n < loaded.program->scripts().count(); ++n)
      EXPECT_NE(loaded.script(n), nullptr) << loaded.capture.first_text();
    EXPECT_FALSE(loaded.capture.fatal()) << loaded.capture.first_text();
  }
}

TEST(RoundTrip, SingleFilesDumpWithoutTheRestOfTheGame) {
  // Here the script and project are built separately, and each file is then dumped alone with
  // dump_file, without the rest of the game.
  BuildResult r = build_script("*SYSTEM_START\nIF 1\nWAIT 1\nEND_IF\nQUIT\n",
                               "message 7 \"seven\"\ntitle = \"T\"", {kTestKey});
  ASSERT_TRUE(r.ok()) << r.error_text();
  // Each dump only has to contain this text. For example, the script dump indents WAIT inside IF,
  // and with no declarations qst.qbn shows highest_variable 1999 and variable_count 0.
  const std::pair<const char*, const char*> expected[] = {
      {"qst00000.qbn", "IF 1\n  WAIT 1\nEND_IF\nQUIT\n"},
      {"qse.qbn", "message 7 \"seven\"\n"},
      {"qst_list.qbn", "script \"main.mrs\" 0\n"},
      {"qst.qbn", "highest_variable = 1999\nvariable_count = 0\n"},
  };
  for (const auto& [file, text] : expected) {
    std::string error;
    std::optional<std::string> dumped =
        dump_file(file, r.game->files["qsbin\\" + std::string(file)], kTestKey, error);
    ASSERT_TRUE(dumped) << file << ": " << error;
    EXPECT_NE(dumped->find(text), std::string::npos) << file << ":\n" << *dumped;
  }
  std::string error;
  // These four files only have to dump without error; their text is not checked.
  for (const char* file : {"qsc.qbn", "qsl.qbn", "qsv.qbn", "qscfg.qbn"})
    EXPECT_TRUE(dump_file(file, r.game->files["qsbin\\" + std::string(file)], kTestKey, error))
        << file << ": " << error;
  // The name decides how bytes are read, so an unknown name fails even with valid qsc.qbn bytes.
  EXPECT_FALSE(dump_file("notes.txt", r.game->files["qsbin\\qsc.qbn"], kTestKey, error));
}

TEST(RoundTrip, DamagedFilesAreReportedNotPrinted) {
  BuiltGame game = build_ok("*SYSTEM_START\nQUIT\n");
  std::string error;
  for (const char* file : {"qsc.qbn", "qst00000.qbn", "qsl.qbn", "qsv.qbn", "qscfg.qbn"}) {
    qbn_writer::Bytes bytes = game.files["qsbin\\" + std::string(file)];
    // Each file is cut to half its length, e.g. 100 bytes to 50, which must make it unreadable.
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(dump_file(file, bytes, kTestKey, error)) << file;
    // The damaged file is put into a copy of the game, so only that one file is bad and the error
    // must name it.
    std::map<std::string, qbn_writer::Bytes> files = game.files;
    files["qsbin\\" + std::string(file)] = bytes;
    EXPECT_FALSE(dump_game(files, kTestKey, error)) << file;
    EXPECT_NE(error.find(file), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace mireta::build::testing
