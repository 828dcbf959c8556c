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

// Telling a name left in CP932 from UTF-8: the CP932 forms of Japanese
// names are not well-formed UTF-8.
TEST(Encoding, RecognisesWellFormedUtf8) {
  const struct {
    std::string text;
    bool utf8;
  } cases[] = {
      {"plain.txt", true},         {"データ", true},    {"\xF0\x9F\x8E\xAE", true},
      {"\x83\x66\x81\x5B", false}, {"\xB1\xB2", false}, {"\xC0\xAF", false},  // overlong '/'
      {"\xED\xA0\x80", false},     {"\xE3\x83", false},  // a surrogate; cut short
  };
  for (const auto& c : cases) EXPECT_EQ(is_utf8(c.text), c.utf8) << c.text;
  Cp932Decoder decoder;
  EXPECT_EQ(decoder.to_utf8("\x83\x66\x81\x5B\x83\x5E"), "データ");
  EXPECT_EQ(decoder.to_utf8("\x83\x5C.txt"), "ソ.txt");  // the same converter again
  EXPECT_EQ(decoder.to_utf8("\x83"), std::nullopt);
}

}  // namespace
}  // namespace mireta::platform
