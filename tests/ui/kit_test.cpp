// The widget kit: UTF-8, mnemonics, Japanese line breaking, the canvas's
// clip, the edit field's editing, and text drawn with the installed fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/edit_field.h"
#include "ui/font.h"
#include "ui/line_break.h"
#include "ui/text_run.h"
#include "ui/utf8.h"
#include "ui/widgets.h"
#include "ui_test_support.h"

namespace mireta::ui {
namespace {

using platform::DialogInput;
using platform::DialogKey;

TEST(Utf8, DecodesAndEncodes) {
  const struct {
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"abc", U"abc"},
      {"終了します", U"終了します"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},                // not a lead byte
      {"\xE3\x81", U"\uFFFD"},      // cut off
      {"\xC0\xAF", U"\uFFFD"},      // overlong
      {"\xED\xA0\x80", U"\uFFFD"},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8(c.bytes), c.expected) << c.bytes;
  }
  EXPECT_EQ(encode_utf8(U"はい(Y) \U0001F600"), "はい(Y) \xF0\x9F\x98\x80");
  // A lone surrogate cannot be encoded, so it is written as the three UTF-8 bytes of U+FFFD.
  EXPECT_EQ(encode_utf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(Mnemonic, ParsesTheMarkedLetter) {
  const struct {
    std::u32string label;
    std::u32string text;
    std::size_t index;
    char32_t key;
  } cases[] = {
      {U"編集(&E)", U"編集(E)", 3, U'E'},
      {U"終了(&x)", U"終了(x)", 3, U'X'},
      {U"&Save && quit", U"Save & quit", 0, U'S'},
      {U"a && b", U"a & b", Mnemonic::npos, 0},
      {U"OK", U"OK", Mnemonic::npos, 0},
      {U"end&", U"end", Mnemonic::npos, 0},
      {U"&A&B", U"AB", 0, U'A'},  // only the first mark counts
  };
  for (const auto& c : cases) {
    const Mnemonic m = parse_mnemonic(c.label);
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.index, c.index);
    EXPECT_EQ(m.key, c.key);
  }
  // Matching ignores case. A label with no mark matches no letter.
  EXPECT_TRUE(mnemonic_matches(parse_mnemonic(U"はい(&Y)"), U'y'));
  EXPECT_FALSE(mnemonic_matches(parse_mnemonic(U"OK"), U'O'));
}

// Every character is 10 wide, so a line of width w holds w / 10 characters. This keeps the
// expected lines easy to count.
int ten(char32_t) {
  return 10;
}

TEST(LineBreak, ExactCases) {
  const struct {
    std::u32string text;
    int width;
    std::vector<std::u32string> lines;
  } cases[] = {
      {U"あいうえお、かきく", 50, {U"あいうえ", U"お、かきく"}},
      {U"あいう「えお」", 40, {U"あいう", U"「えお」"}},
      {U"ですよー。はい", 40, {U"です", U"よー。は", U"い"}},
      {U"hello world foo", 60, {U"hello", U"world", U"foo"}},
      {U"abcdefghij", 30, {U"abc", U"def", U"ghi", U"j"}},
      {U"a\r\nb\n\nc", 100, {U"a", U"b", U"", U"c"}},
      {U"", 100, {U""}},
      {U"終了します。よろしいですか？", 1000, {U"終了します。よろしいですか？"}},
      {U"ab。", 5, {U"a", U"b", U"。"}},  // a line narrower than one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap_text(c.text, c.width, ten), c.lines) << encode_utf8(c.text);
  }
}

// A property test over widths 40 to 200. Every line is non-empty and fits, no line after the first
// starts with a forbidden character, no line before the last ends with one, and the lines join
// back into the text, which has no spaces.
TEST(LineBreak, RulesHoldForEveryWidth) {
  const std::u32string texts[] = {
      U"パックファイル中に破損ファイルが見つかりました。（ファイル「データ」）、"
      U"ご確認ください。ちょっと待ってね。",
      U"マウスによる画面四隅への移動を検出しました。強制的に終了します。よろしいですか？",
  };
  for (const auto& text : texts) {
    for (int width = 40; width <= 200; width += 10) {
      const auto lines = wrap_text(text, width, ten);
      std::u32string joined;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        ASSERT_FALSE(line.empty());
        EXPECT_LE(static_cast<int>(line.size()) * 10, width) << encode_utf8(line);
        if (i > 0) {
          EXPECT_FALSE(cannot_start_line(line.front())) << encode_utf8(line);
        }
        if (i + 1 < lines.size()) {
          EXPECT_FALSE(cannot_end_line(line.back())) << encode_utf8(line);
        }
        joined += line;
      }
      EXPECT_EQ(joined, text) << "width " << width;  // nothing lost but spaces
    }
  }
}

TEST(Canvas, DrawsOnlyInsideTheClip) {
  Canvas c(20, 10);
  // The clip is {x, y, w, h}, so it covers x 5 to 14 and y 2 to 6. The fill, disc and line all
  // reach well past it, and each must be cut to it.
  c.set_clip({5, 2, 10, 5});
  c.fill({-100, -100, 1000, 1000}, rgb(0xFF0000));
  c.disc({0, 0, 40, 40}, rgb(0x00FF00));
  c.line(-5, -5, 50, 50, 3, rgb(0x0000FF));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 15 && y >= 2 && y < 7;
      EXPECT_EQ(c.pixel(x, y) != 0, inside) << x << "," << y;
    }
  }
  // Reads outside the canvas return 0 rather than touching memory.
  EXPECT_EQ(c.pixel(-1, 0), 0u);
  EXPECT_EQ(c.pixel(20, 0), 0u);
}

TEST(Canvas, BlendsStraightAlpha) {
  Canvas c(2, 1);
  c.set({0, 0, 2, 1}, rgb(0x000000));
  // White at alpha 128 over opaque black keeps the result opaque and gives a channel value near
  // 128, which is straight-alpha blending. Blending at 255 over a transparent pixel gives exactly
  // the source colour.
  c.fill({0, 0, 1, 1}, with_alpha(0xFFFFFF, 128));
  const Colour p = c.pixel(0, 0);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 1);
  c.set({1, 0, 1, 1}, 0);
  c.blend(1, 0, rgb(0x204060), 255);
  EXPECT_EQ(c.pixel(1, 0), rgb(0x204060));
}

// Unlike the helper of the same name in the dialog test, this one takes a Ctrl flag rather than a
// letter. Both sit in anonymous namespaces, so the two do not clash.
DialogInput key(DialogKey k, bool ctrl = false) {
  DialogInput in;
  in.kind = DialogInput::Kind::kKey;
  in.key = k;
  in.ctrl = ctrl;
  return in;
}
DialogInput typed(const std::string& utf8) {
  DialogInput in;
  in.kind = DialogInput::Kind::kText;
  in.text = utf8;
  return in;
}
DialogInput composing(const std::string& utf8) {
  DialogInput in;
  in.kind = DialogInput::Kind::kComposition;
  in.text = utf8;
  return in;
}

TEST(EditField, Editing) {
  const struct {
    const char* name;
    bool multi_line;
    std::size_t max_chars;
    std::vector<DialogInput> inputs;
    std::u32string text;
    std::size_t caret;
  } cases[] = {
      {"typing", false, 0, {typed("ab"), typed("日本")}, U"ab日本", 4},
      {"limit", false, 3, {typed("abcdef"), typed("g")}, U"abc", 3},
      {"backspace at start",
       false,
       0,
       {typed("ab"), key(DialogKey::kHome), key(DialogKey::kBackspace)},
       U"ab",
       0},
      {"backspace and delete",
       false,
       0,
       {typed("abcd"), key(DialogKey::kLeft), key(DialogKey::kLeft), key(DialogKey::kBackspace),
        key(DialogKey::kDelete)},
       U"ad",
       1},
      {"end", false, 0, {typed("abc"), key(DialogKey::kHome), key(DialogKey::kEnd)}, U"abc", 3},
      {"right at end", false, 0, {typed("a"), key(DialogKey::kRight)}, U"a", 1},
      {"one line keeps the first line", false, 0, {typed("ab\ncd")}, U"ab", 2},
      {"controls dropped", false, 0, {typed("a\x01\tb")}, U"a b", 3},
      {"enter breaks lines",
       true,
       0,
       {typed("ab"), key(DialogKey::kEnter), typed("c")},
       U"ab\nc",
       4},
      {"crlf is one break", true, 0, {typed("a\r\nb")}, U"a\nb", 3},
      {"up and down",
       true,
       0,
       {typed("abc\nd\nefg"), key(DialogKey::kUp), key(DialogKey::kUp)},
       U"abc\nd\nefg",
       3},
      {"down from the first line",
       true,
       0,
       {typed("abc\ndef"), key(DialogKey::kHome, true), key(DialogKey::kRight),
        key(DialogKey::kDown)},
       U"abc\ndef",
       5},
      {"composition is not text",
       false,
       0,
       {typed("a"), composing("に"), key(DialogKey::kBackspace)},
       U"a",
       1},
      {"committed composition", false, 0, {composing("に"), typed("日")}, U"日", 1},
      {"line break counts to the limit", true, 2, {typed("a\nbc")}, U"a\n", 2},
  };
  for (const auto& c : cases) {
    EditField field(c.multi_line, c.max_chars);
    for (const auto& in : c.inputs) field.handle(in);
    EXPECT_EQ(field.text(), c.text) << c.name;
    EXPECT_EQ(field.caret(), c.caret) << c.name;
  }
}

TEST(EditField, LeavesDialogKeysAlone) {
  // A single-line field returns false for Enter, Tab, Escape and Up, which leaves them to the
  // dialog. A multi-line field takes Enter, but not Ctrl+Enter.
  EditField one(false, 0);
  EXPECT_FALSE(one.handle(key(DialogKey::kEnter)));
  EXPECT_FALSE(one.handle(key(DialogKey::kTab)));
  EXPECT_FALSE(one.handle(key(DialogKey::kEscape)));
  EXPECT_FALSE(one.handle(key(DialogKey::kUp)));
  EditField many(true, 0);
  EXPECT_TRUE(many.handle(key(DialogKey::kEnter)));
  EXPECT_FALSE(many.handle(key(DialogKey::kEnter, true)));  // Ctrl+Enter confirms
}

TEST(Font, MeasuresAndDrawsInsideTheClip) {
  MIRETA_NEED_FONTS();
  Font font(installed_fonts(), default_face(), 16);
  // The i-versus-W check only holds for proportional faces, so it is skipped for fixed-pitch
  // faces.
  if (installed_fonts()[default_face()].pitch_class == text::kProportionalPitch) {
    EXPECT_LT(font.advance(U'i'), font.advance(U'W'));
  }
  EXPECT_GE(font.advance(U'あ'), 12);
  EXPECT_EQ(font.advance(U'\n'), 0);
  EXPECT_TRUE(font.has_ink(U'終'));

  Canvas c(200, 40);
  const Rect clip{10, 5, 60, 20};
  c.set_clip(clip);
  // Drawing starts at x 0, left of the clip, and runs far past its right edge. Every inked pixel
  // must still fall inside the clip.
  draw_text(c, font, 0, 8, U"終了します。よろしいですか？", rgb(0x000000));
  int inked = 0;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if (c.pixel(x, y) == 0) continue;
      ++inked;
      EXPECT_TRUE(clip.contains(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(inked, 50);
}

TEST(Font, EllipsisFitsTheWidth) {
  MIRETA_NEED_FONTS();
  Font font(installed_fonts(), default_face(), 14);
  const std::u32string text = U"パックファイル中に破損ファイルが見つかりました。";
  for (int width : {0, 5, 40, 100, 1000}) {
    const std::u32string cut = fit_with_ellipsis(font, text, width);
    EXPECT_LE(font.measure(cut), width);
    // At small widths the cut may be empty. The ellipsis is only required when text was actually
    // removed and something is left.
    if (font.measure(text) > width && !cut.empty()) {
      EXPECT_EQ(cut.back(), kEllipsis);
    }
  }
  EXPECT_EQ(fit_with_ellipsis(font, text, 1000), text);
}

TEST(Font, MnemonicIsUnderlinedUnderItsLetter) {
  MIRETA_NEED_FONTS();
  Font font(installed_fonts(), default_face(), 16);
  const Mnemonic m = parse_mnemonic(U"終了(&X)");
  Canvas c(200, 30);
  draw_mnemonic(c, font, 0, 0, m, rgb(0x000000));
  // left is the width of the text before the marked letter. Here that is "終了(", because index is
  // 3.
  const int left = font.measure(std::u32string_view(m.text).substr(0, m.index));
  const int right = left + font.advance(U'X');
  // The underline: a row below the letters that is inked only under X.
  const int row = font.size() - std::max(1, font.size() / 10);
  EXPECT_NE(c.pixel(left + (right - left) / 2, row), 0u);
  EXPECT_EQ(c.pixel(left / 2, row), 0u);
}

TEST(WrappedLabel, ScrollStaysInRange) {
  MIRETA_NEED_FONTS();
  Font font(installed_fonts(), default_face(), 12);
  WrappedLabel label;
  label.set_text(U"一\n二\n三\n四\n五\n六\n七\n八");
  label.layout(font, 100);
  ASSERT_EQ(label.lines().size(), 8u);
  // Eight lines with three visible give a last first line of 8 − 3 = 5. Scrolling by ±100 clamps
  // to 5 and to 0.
  const int height = 3 * font.line_height();
  EXPECT_TRUE(label.scrolls(font, height));
  label.scroll_by(100, font, height);
  EXPECT_EQ(label.first_line(), 5);
  label.scroll_by(-100, font, height);
  EXPECT_EQ(label.first_line(), 0);
  EXPECT_FALSE(label.scrolls(font, 8 * font.line_height()));
}

TEST(Widgets, IconsAndButtonsStayInTheirRectangles) {
  MIRETA_NEED_FONTS();
  Font font(installed_fonts(), default_face(), 16);
  const Metrics m = Metrics::for_font_size(16);
  const Theme theme;
  for (auto icon :
       {platform::BoxIcon::kInformation, platform::BoxIcon::kWarning, platform::BoxIcon::kError}) {
    Canvas c(64, 64);
    const Rect r{16, 16, 32, 32};
    draw_icon(c, r, icon);
    int inked = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (c.pixel(x, y) == 0) continue;
        ++inked;
        EXPECT_TRUE(r.contains(x, y));
      }
    }
    EXPECT_GT(inked, 300);
  }
  Canvas c(300, 60);
  // The 40-pixel button is narrower than its label. Every inked pixel must still stay inside b.
  const Rect b{20, 10, 40, 30};  // narrower than its label: cut, not spilled
  draw_button(c, b, font, parse_mnemonic(U"キャンセルします"), {true, true, false, false}, m,
              theme);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 300; ++x) {
      if (c.pixel(x, y) != 0) {
        EXPECT_TRUE(b.contains(x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace mireta::ui
