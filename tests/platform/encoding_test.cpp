#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace mireta::platform {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct Pair {
  std::string cp932;
  std::string utf8;
};

TEST(Encoding, ConvertsBothWays) {
  const Pair cases[] = {
      {"qsbin\\qsc.qbn", "qsbin\\qsc.qbn"},
      {"~", "~"},
      {"\x83\x5C", "ソ"},  // trail byte 0x5C
      {"\x82\xA0\x82\xA2", "あい"},
      {"\x8C\xB4\x88\xF6", "原因"},
      {"\xB1\xB2", "ｱｲ"},  // half-width katakana are single bytes
      {"\x83\x66\x81\x5B\x83\x5E\\a.png", "データ\\a.png"},
      {"", ""},
  };
  for (const Pair& c : cases) {
    EXPECT_EQ(cp932_to_utf8(c.cp932), c.utf8) << c.utf8;
    EXPECT_EQ(utf8_to_cp932(c.utf8), c.cp932) << c.utf8;
  }
}

TEST(Encoding, InvalidCp932BytesBecomeReplacementCharacters) {
  const Pair cases[] = {
      {"a\x81", "a" + kReplacement},  // lone lead byte at the end
      {"\x81", kReplacement},         //
      {"\x81\x20"
       "b",
       kReplacement + " b"},          // lead byte with an invalid trail
      {"\xA0z", kReplacement + "z"},  // unassigned single byte
      {"\xFD\xFE\xFF", kReplacement + kReplacement + kReplacement},
      {"\x82\xA0\x85", "あ" + kReplacement},
  };
  for (const Pair& c : cases) EXPECT_EQ(cp932_to_utf8(c.cp932), c.utf8);
}

TEST(Encoding, StrictConversionRefusesWhatCp932CannotHold) {
  EXPECT_EQ(utf8_to_cp932("a\xF0\x9F\x98\x80"), std::nullopt);  // emoji
  EXPECT_EQ(utf8_to_cp932("\xFF"), std::nullopt);               // not UTF-8
  EXPECT_EQ(utf8_to_cp932("\xE3\x81"), std::nullopt);           // cut off
}

TEST(Encoding, LossyConversionReplacesEachBadCharacterOnce) {
  EXPECT_EQ(utf8_to_cp932_lossy("a\xF0\x9F\x98\x80"
                                "b"),
            "a?b");
  EXPECT_EQ(utf8_to_cp932_lossy("\xE3\x81"
                                "a"),
            "?a");  // the cut sequence keeps the 'a'
  EXPECT_EQ(utf8_to_cp932_lossy("\xFF\xFFソ"), "??\x83\x5C");
  EXPECT_EQ(utf8_to_cp932_lossy("x\xF0\x9F\x98\x80", '_'), "x_");
}

}  // namespace
}  // namespace mireta::platform
