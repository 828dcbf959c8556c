// Character ranges, width and case conversion of Shift-JIS texts.
#include "vm/sjis_text.h"
#include "base/sjis.h"
#include "mathtext_support.h"

namespace mireta::vm::testing {
namespace {

using sjis_text::RangeError;

struct RangeCase {
  const char* text;  // UTF-8
  std::int64_t start, length;
  RangeError error;
  const char* expected;  // UTF-8
};

// Start counts from 1, and a start below 1, such as -7, reads from the first character. A start
// past the last character gives kStart even with length 0, and a range running past the end gives
// kLength. An empty text with start 1 reports kLength, not kStart. INT64_MAX in either field still
// yields kStart or kLength.
TEST(SjisText, CharacterRangesCountDoubleByteCharactersOnce) {
  const RangeCase cases[] = {
      {"あいうえお", 2, 2, RangeError::kNone, "いう"},
      {"あいうえお", 6, 1, RangeError::kStart, ""},
      {"あいうえお", 5, 1, RangeError::kNone, "お"},
      {"あいうえお", 5, 2, RangeError::kLength, ""},
      {"あいうえお", 2, 0, RangeError::kNone, ""},
      {"あいうえお", -7, 1, RangeError::kNone, "あ"},
      {"aソbc", 2, 2, RangeError::kNone, "ソb"},  // 0x5C trail byte
      {"表示", 2, 1, RangeError::kNone, "示"},
      {"ab", 3, 0, RangeError::kStart, ""},
      {"", 1, 1, RangeError::kLength, ""},
      {"abc", INT64_MAX, 1, RangeError::kStart, ""},
      {"abc", 1, INT64_MAX, RangeError::kLength, ""},
  };
  for (const RangeCase& c : cases) {
    const std::string text = sj(c.text);
    const auto r = sjis_text::character_range(text, c.start, c.length);
    EXPECT_EQ(r.error, c.error) << c.text << " " << c.start << " " << c.length;
    // Offsets are compared only for accepted ranges.
    if (r.error != RangeError::kNone) continue;
    // range holds byte offsets, so the slice of the CP932 bytes must equal the CP932 form of the
    // expected text.
    EXPECT_EQ(text.substr(r.range.begin, r.range.end - r.range.begin), sj(c.expected)) << c.text;
  }
}

TEST(SjisText, ALoneLeadByteAtTheEndIsOneCharacter) {
  // 0x82 is a CP932 lead byte, and here no trail byte follows it.
  const std::string text = "ab\x82";
  // The lone lead byte counts as one character, so the count is 3 and the third character spans
  // bytes 2 to 3.
  EXPECT_EQ(sjis_text::character_count(text), 3u);
  const auto r = sjis_text::character_range(text, 3, 1);
  EXPECT_EQ(r.error, RangeError::kNone);
  EXPECT_EQ(r.range.begin, 2u);
  EXPECT_EQ(r.range.end, 3u);
  EXPECT_EQ(sjis_text::character_range(text, 3, 2).error, RangeError::kLength);
  // Neither width conversion alters the lone lead byte.
  EXPECT_EQ(sjis_text::to_half_width(text), text);
  EXPECT_EQ(sjis_text::to_full_width("\x82"), "\x82");
}

struct WidthCase {
  const char* half;  // UTF-8
  const char* full;
};

TEST(SjisText, WidthConversions) {
  // Backslash widens to ￥ and tilde to ￣. Half-width voiced kana become a base kana plus a
  // separate ゛ or ゜. Kanji pass through, and tab and DEL stay as they are.
  const WidthCase to_full[] = {
      {"Az09 !~\\", "Ａｚ０９\u3000！￣￥"},
      {"ｶﾞﾊﾟｧｯｰｦﾝ｡｢｣､･ﾞﾟ", "カ゛ハ゜ァッーヲン。「」、・゛゜"},
      {"漢字ソa", "漢字ソａ"},
      {"\t\x7F", "\t\x7F"},
  };
  for (const WidthCase& c : to_full)
    EXPECT_EQ(sjis_text::to_full_width(sj(c.half)), sj(c.full)) << c.half;
  // Narrowing drops voicing, so ガ and パ give bare ｶ and ﾊ. Hiragana map to the same half-width
  // katakana as katakana do, small ヵ ヶ ゎ become full-size ｶ ｹ ﾜ, and ゝ, ヾ and kanji are kept.
  const WidthCase to_half[] = {
      {"ｶｶﾊｶｹﾜﾜｲｲｴｴｦｦﾝﾝｳ", "ガがパヵヶヮゎヰゐヱゑヲをンんヴ"},
      {"ｧｨｩｪｫｬｭｮｯ", "ぁぃぅぇぉゃゅょっ"},
      {"､｡｢｣･ｰﾞﾟ", "、。「」・ー゛゜"},
      {"Az09 !", "Ａｚ０９\u3000！"},
      {"漢表", "漢表"},
      {"ゝヾ", "ゝヾ"},
  };
  for (const WidthCase& c : to_half)
    EXPECT_EQ(sjis_text::to_half_width(sj(c.full)), sj(c.half)) << c.full;
}

TEST(SjisText, EverySingleByteFormRoundTrips) {
  for (int b = 0x20; b <= 0xDF; ++b) {
    // Bytes 0x7F through 0xA0 are left out, so the loop covers printable ASCII and 0xA1 to 0xDF.
    if (b >= 0x7F && b <= 0xA0) continue;
    const std::string one(1, static_cast<char>(b));
    const std::string full = sjis_text::to_full_width(one);
    // ASSERT stops the loop at the first byte that does not widen to two bytes.
    ASSERT_EQ(full.size(), 2u) << b;
    EXPECT_EQ(sjis_text::to_half_width(full), one) << std::hex << b;
  }
}

TEST(SjisText, FullWidthOfALongTextDoublesWithoutLoss) {
  // 40000 one-byte characters must widen to exactly 80000 bytes and narrow back unchanged.
  const std::string text(40000, 'a');
  const std::string full = sjis_text::to_full_width(text);
  EXPECT_EQ(full.size(), 80000u);
  EXPECT_EQ(sjis_text::to_half_width(full), text);
}

struct CaseCase {
  void (*convert)(std::string&);
  const char* in;
  const char* out;
};

TEST(SjisText, CaseConversions) {
  // upper_ascii and lower_ascii change only single-byte ASCII letters. The code-page variants also
  // change full-width Latin, Greek, Cyrillic and Roman numerals, and leave half-width katakana
  // alone.
  const CaseCase cases[] = {
      {sjis::upper_ascii, "abZ Ｂａα", "ABZ Ｂａα"},
      {sjis::lower_ascii, "ABz ＢＡΑ", "abz ＢＡΑ"},
      {sjis_text::upper_code_page, "aＡａαΑаАⅰｶ", "AＡＡΑΑААⅠｶ"},
      {sjis_text::lower_code_page, "AＡａΑαАаⅠ", "aａａααааⅰ"},
      // Trail bytes equal to ASCII letters: Ｂ is 0x82 0x61, Ё is 0x84 0x46.
      {sjis::upper_ascii, "ＢЁ", "ＢЁ"},
      {sjis::lower_ascii, "ＢЁ", "ＢЁ"},
      {sjis_text::lower_code_page, "ЁＢ", "ёｂ"},
  };
  for (const CaseCase& c : cases) {
    std::string text = sj(c.in);
    // The conversion works in place on the CP932 bytes.
    c.convert(text);
    EXPECT_EQ(text, sj(c.out)) << c.in;
  }
}

}  // namespace
}  // namespace mireta::vm::testing
