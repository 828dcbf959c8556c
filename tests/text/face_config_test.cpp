// The player's face substitutions: the file's lines, the order of the
// effective table, and the faces it makes the fonts choose.
#include "text/face_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/encoding.h"

namespace mireta::text {
namespace {

// value() throws std::bad_optional_access when the text has no CP932 form, so a bad test name
// fails loudly.
std::string cp932(std::string_view utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// Each installed face carries the Japanese script flag.
FontEntry entry(std::string_view utf8_name) {
  FontEntry e;
  e.name = cp932(utf8_name);
  e.script_flag = kJapaneseScript;
  return e;
}

// Blank lines and '#' comments are skipped, and CRLF endings and spaces around '=' are trimmed. A
// line with no '=' and a line with an empty side get different errors. A face name that cannot be
// converted is reported and dropped, while the other lines stand.
TEST(FaceConfig, Lines) {
  const struct {
    std::string_view text;
    std::vector<std::array<std::string_view, 2>> table;  // UTF-8
    std::vector<std::string> errors;
  } cases[] = {
      {"# my faces\n\nＭＳ ゴシック = Noto Sans CJK JP\r\nメイリオ=IPAexゴシック\n",
       {{"ＭＳ ゴシック", "Noto Sans CJK JP"}, {"メイリオ", "IPAexゴシック"}},
       {}},
      // Two lines for one face: tried in the file's order.
      {"ＭＳ 明朝 = A\nＭＳ 明朝 = B", {{"ＭＳ 明朝", "A"}, {"ＭＳ 明朝", "B"}}, {}},
      // fontconfig pattern syntax is only part of a name.
      {"Font:bold = IPA明朝-Regular:style=Bold", {{"Font:bold", "IPA明朝-Regular:style=Bold"}}, {}},
      {"ＭＳ ゴシック IPAゴシック\n = IPA明朝\nＭＳ 明朝 =\n",
       {},
       {"line 1: expected key = value", "line 2: expected wanted face = installed face",
        "line 3: expected wanted face = installed face"}},
      {"顔😀 = IPA明朝\nＭＳ 明朝 = IPA明朝\n\xFF\xFE = IPA明朝\n",
       {{"ＭＳ 明朝", "IPA明朝"}},
       {"line 1: a face name that Shift-JIS cannot hold can never match",
        "line 3: a face name that Shift-JIS cannot hold can never match"}},
  };
  // The expected tables are UTF-8 and converted to CP932 before comparing, because the parser's
  // names are CP932. Errors count lines from 1.
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    const std::vector<FaceSubstitution> table = parse_face_config(c.text, errors);
    ASSERT_EQ(table.size(), c.table.size()) << "case " << &c - cases;
    for (std::size_t k = 0; k < table.size(); ++k) {
      EXPECT_EQ(table[k].wanted, cp932(c.table[k][0])) << "case " << &c - cases;
      EXPECT_EQ(table[k].installed, cp932(c.table[k][1])) << "case " << &c - cases;
    }
    EXPECT_EQ(errors, c.errors) << "case " << &c - cases;
  }
}

// The list holds three installed faces at indexes 0, 1 and 2, and find_face answers an index. With
// no player file, ＭＳ ゴシック goes to IPAゴシック through the built-in table. A player's entry is tried
// first. An entry whose face is not installed, or has a ':bold' suffix, is passed over. A name
// that is already installed is used as is.
TEST(FaceConfig, PlayerEntriesWinWhereTheirFaceIsInstalled) {
  const FontList list({entry("IPAゴシック"), entry("IPA明朝"), entry("Noto Sans CJK JP")});
  const struct {
    std::string_view file;
    std::string_view asked;
    std::size_t expected;
  } cases[] = {
      {"", "ＭＳ ゴシック", 0},
      {"ＭＳ ゴシック = Noto Sans CJK JP", "ＭＳ ゴシック", 2},
      // Not installed: the built-in substitute still stands in.
      {"ＭＳ ゴシック = Missing Face", "ＭＳ ゴシック", 0},
      {"ＭＳ ゴシック = Missing Face\nＭＳ ゴシック = IPA明朝", "ＭＳ ゴシック", 1},
      {"ＭＳ ゴシック = IPAゴシック:bold", "ＭＳ ゴシック", 0},
      // A face the built-in table does not know.
      {"ふい字 = IPA明朝", "ふい字", 1},
      // An installed face is never substituted.
      {"IPAゴシック = IPA明朝", "IPAゴシック", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    const auto table = effective_face_substitutions(parse_face_config(c.file, errors));
    EXPECT_EQ(find_face(list, cp932(c.asked), table), c.expected) << "case " << &c - cases;
  }
  std::vector<std::string> errors;
  // With both player entries pointing at Noto Sans CJK JP, the default face is index 2.
  EXPECT_EQ(
      choose_default_face(
          list, effective_face_substitutions(parse_face_config(
                    "標準ゴシック = Noto Sans CJK JP\nＭＳ ゴシック = Noto Sans CJK JP", errors))),
      2u);
}

TEST(FaceConfig, ReadFromTheConfigurationFolder) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "face_config_test";
  // With the folder removed there is no fonts.conf, so the table is the built-in one and no error
  // is reported.
  std::filesystem::remove_all(folder);
  std::vector<std::string> errors;
  EXPECT_EQ(player_face_substitutions(folder.string(), errors).size(),
            default_face_substitutions().size());
  EXPECT_TRUE(errors.empty());

  std::filesystem::create_directories(folder / "mireta");
  // The file sits at mireta/fonts.conf under the folder passed. Its good line is placed before the
  // built-in entries, and its broken line only adds an error prefixed with the file's path.
  std::ofstream(folder / "mireta/fonts.conf") << "ＭＳ ゴシック = Noto Sans CJK JP\nbroken\n";
  const auto table = player_face_substitutions(folder.string(), errors);
  ASSERT_EQ(table.size(), default_face_substitutions().size() + 1);
  EXPECT_EQ(table.front().installed, "Noto Sans CJK JP");
  EXPECT_EQ(errors, std::vector<std::string>{(folder / "mireta/fonts.conf").string() +
                                             ": line 2: expected key = value"});
}

}  // namespace
}  // namespace mireta::text
