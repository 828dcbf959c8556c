// The engine's own box: answers from keys, mouse and pad for every kind of
// box without a display, and its layout checked on the pixels of rendered
// boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/font.h"
#include "ui/utf8.h"
#include "ui_test_support.h"

namespace mireta::ui {
namespace {

using platform::BoxButtons;
using platform::BoxIcon;
using platform::DialogAnswer;
using platform::DialogInput;
using platform::DialogKey;
using platform::DialogKind;
using platform::DialogRequest;
using platform::PadButton;
using platform::TextInputRequest;

// letter defaults to 0 for keys that carry no character. Mnemonic cases pass kOther together with
// the letter.
DialogInput key(DialogKey k, char32_t letter = 0) {
  DialogInput in;
  in.kind = DialogInput::Kind::kKey;
  in.key = k;
  in.letter = letter;
  return in;
}
DialogInput shifted(DialogKey k) {
  DialogInput in = key(k);
  in.shift = true;
  return in;
}
// Alt plus a letter is the mnemonic form used in the text entry box, where plain letters are typed
// into the field.
DialogInput alt_letter(char32_t letter) {
  DialogInput in = key(DialogKey::kOther, letter);
  in.alt = true;
  return in;
}
DialogInput pad(PadButton b) {
  DialogInput in;
  in.kind = DialogInput::Kind::kPad;
  in.pad = b;
  return in;
}
DialogInput closed() {
  DialogInput in;
  in.kind = DialogInput::Kind::kClose;
  return in;
}
DialogInput typed(const std::string& utf8) {
  DialogInput in;
  in.kind = DialogInput::Kind::kText;
  in.text = utf8;
  return in;
}

// edit_button decides whether the box has an 編集 button. With it, Enter answers kEdit, so focus
// starts on 編集. Without it, the box has 終了 alone.
DialogRequest error_dialog(bool edit) {
  DialogRequest r;
  r.kind = DialogKind::kErrorDialog;
  r.number = 101000;
  r.caption = "MIRETA Debug Info.";
  r.text = "[対象ファイル]\nmain.txt\n\n[場所]\n12 行目";
  r.edit_button = edit;
  return r;
}
DialogRequest system_box() {
  DialogRequest r;
  r.kind = DialogKind::kSystemBox;
  r.text = "ウィンドウの作成に失敗しました。";
  return r;
}
// default_button is an index into the buttons. The cases below show that an index past the end
// falls back to the first button.
DialogRequest question(BoxButtons buttons, std::size_t default_button = 0) {
  DialogRequest r;
  r.kind = DialogKind::kQuestionBox;
  r.caption = "demo";
  r.text = "終了します。よろしいですか？";
  r.buttons = buttons;
  r.icon = BoxIcon::kInformation;
  r.default_button = default_button;
  return r;
}

TEST(Dialog, KeysAndPadAnswerEveryKind) {
  const struct {
    const char* name;
    DialogRequest request;
    std::vector<DialogInput> inputs;
    DialogAnswer answer;
  } cases[] = {
      {"error: Enter on 終了", error_dialog(false), {key(DialogKey::kEnter)}, DialogAnswer::kExit},
      {"error: Enter on 編集", error_dialog(true), {key(DialogKey::kEnter)}, DialogAnswer::kEdit},
      {"error: Escape", error_dialog(true), {key(DialogKey::kEscape)}, DialogAnswer::kExit},
      {"error: X", error_dialog(true), {key(DialogKey::kOther, U'x')}, DialogAnswer::kExit},
      {"error: E", error_dialog(true), {key(DialogKey::kOther, U'E')}, DialogAnswer::kEdit},
      {"error: no 編集 to press",
       error_dialog(false),
       {key(DialogKey::kOther, U'E'), key(DialogKey::kSpace)},
       DialogAnswer::kExit},
      {"error: Tab then Enter",
       error_dialog(true),
       {key(DialogKey::kTab), key(DialogKey::kEnter)},
       DialogAnswer::kExit},
      {"error: window closed", error_dialog(true), {closed()}, DialogAnswer::kExit},
      {"system: Enter", system_box(), {key(DialogKey::kEnter)}, DialogAnswer::kOk},
      {"system: Escape", system_box(), {key(DialogKey::kEscape)}, DialogAnswer::kOk},
      {"yes/no: Enter on the default",
       question(BoxButtons::kYesNo),
       {key(DialogKey::kEnter)},
       DialogAnswer::kYes},
      {"yes/no: default No",
       question(BoxButtons::kYesNo, 1),
       {key(DialogKey::kEnter)},
       DialogAnswer::kNo},
      {"yes/no: default out of range",
       question(BoxButtons::kYesNo, 7),
       {key(DialogKey::kEnter)},
       DialogAnswer::kYes},
      {"yes/no: Right then Space",
       question(BoxButtons::kYesNo),
       {key(DialogKey::kRight), key(DialogKey::kSpace)},
       DialogAnswer::kNo},
      {"yes/no: Right wraps",
       question(BoxButtons::kYesNo),
       {key(DialogKey::kRight), key(DialogKey::kRight), key(DialogKey::kEnter)},
       DialogAnswer::kYes},
      {"yes/no: Shift+Tab",
       question(BoxButtons::kYesNo),
       {shifted(DialogKey::kTab), key(DialogKey::kEnter)},
       DialogAnswer::kNo},
      {"yes/no: Escape is No",
       question(BoxButtons::kYesNo),
       {key(DialogKey::kEscape)},
       DialogAnswer::kNo},
      {"yes/no: N",
       question(BoxButtons::kYesNo),
       {key(DialogKey::kOther, U'n')},
       DialogAnswer::kNo},
      {"yes/no: Y",
       question(BoxButtons::kYesNo, 1),
       {key(DialogKey::kOther, U'y')},
       DialogAnswer::kYes},
      {"yes/no/cancel: Escape",
       question(BoxButtons::kYesNoCancel),
       {key(DialogKey::kEscape)},
       DialogAnswer::kCancel},
      {"ok/cancel: Escape",
       question(BoxButtons::kOkCancel),
       {key(DialogKey::kEscape)},
       DialogAnswer::kCancel},
      {"ok/cancel: Left wraps",
       question(BoxButtons::kOkCancel),
       {key(DialogKey::kLeft), key(DialogKey::kEnter)},
       DialogAnswer::kCancel},
      {"ok: Escape", question(BoxButtons::kOk), {key(DialogKey::kEscape)}, DialogAnswer::kOk},
      {"pad: A", question(BoxButtons::kYesNo), {pad(PadButton::kA)}, DialogAnswer::kYes},
      {"pad: right, A",
       question(BoxButtons::kYesNo),
       {pad(PadButton::kRight), pad(PadButton::kA)},
       DialogAnswer::kNo},
      {"pad: B", question(BoxButtons::kYesNoCancel), {pad(PadButton::kB)}, DialogAnswer::kCancel},
      {"pad: Start presses the default",
       question(BoxButtons::kYesNo, 1),
       {pad(PadButton::kLeft), pad(PadButton::kStart)},
       DialogAnswer::kNo},
  };
  // Before each input, the loop asserts that the box is not yet finished. An input that answers
  // too early therefore fails the case, instead of later inputs being quietly ignored.
  for (const auto& c : cases) {
    Dialog d(c.request);
    for (const auto& in : c.inputs) {
      ASSERT_FALSE(d.finished()) << c.name;
      d.handle(in);
    }
    ASSERT_TRUE(d.finished()) << c.name;
    EXPECT_EQ(d.answer(), c.answer) << c.name;
  }
}

TEST(Dialog, KeysThatDoNotAnswer) {
  // Unmatched letters, PageDown, Home and typed text neither answer the box nor move the focus
  // away from the first button.
  Dialog d(question(BoxButtons::kYesNo));
  for (const auto& in : {key(DialogKey::kOther, U'q'), key(DialogKey::kPageDown),
                         key(DialogKey::kHome), typed("y")}) {
    d.handle(in);
  }
  EXPECT_FALSE(d.finished());
  EXPECT_EQ(d.focused_button(), 0u);
}

// With max_chars 0, the cases below accept text beyond the three characters of initial_text.
TextInputRequest text_request(bool multi_line, bool cancel, std::size_t max_chars = 0) {
  TextInputRequest r;
  r.caption = "入力";
  r.prompt = "名前を入力してください。";
  r.initial_text = "ミレタ";
  r.multi_line = multi_line;
  r.cancel_button = cancel;
  r.max_chars = max_chars;
  return r;
}

TEST(Dialog, TextEntry) {
  const struct {
    const char* name;
    TextInputRequest request;
    std::vector<DialogInput> inputs;
    bool finished;
    // nullopt stands for a box that was cancelled or closed without confirming, as the Escape,
    // close and Cancel cases show.
    std::optional<std::string> text;
  } cases[] = {
      {"Enter confirms",
       text_request(false, true),
       {typed("です"), key(DialogKey::kEnter)},
       true,
       "ミレタです"},
      {"Escape cancels",
       text_request(false, true),
       {typed("x"), key(DialogKey::kEscape)},
       true,
       std::nullopt},
      {"without Cancel Escape does nothing",
       text_request(false, false),
       {key(DialogKey::kEscape)},
       false,
       std::nullopt},
      {"closing without Cancel confirms nothing",
       text_request(false, false),
       {closed()},
       true,
       std::nullopt},
      {"letters are text, not mnemonics",
       text_request(false, true),
       {key(DialogKey::kOther, U'y'), typed("y"), key(DialogKey::kEnter)},
       true,
       "ミレタy"},
      {"the limit",
       text_request(false, true, 4),
       {typed("abc"), key(DialogKey::kEnter)},
       true,
       "ミレタa"},
      {"multi-line Enter breaks the line",
       text_request(true, true),
       {key(DialogKey::kEnter), typed("2"), key(DialogKey::kTab), key(DialogKey::kEnter)},
       true,
       "ミレタ\n2"},
      {"Tab to Cancel",
       text_request(false, true),
       {key(DialogKey::kTab), key(DialogKey::kTab), key(DialogKey::kEnter)},
       true,
       std::nullopt},
      {"pad A confirms", text_request(false, false), {pad(PadButton::kA)}, true, "ミレタ"},
  };
  // Every text box starts with focus in the field. The inputs are applied without checking whether
  // the box is finished, because some cases expect it to stay open.
  for (const auto& c : cases) {
    Dialog d(c.request);
    EXPECT_TRUE(d.field_has_focus()) << c.name;
    for (const auto& in : c.inputs) d.handle(in);
    EXPECT_EQ(d.finished(), c.finished) << c.name;
    EXPECT_EQ(d.text(), c.text) << c.name;
  }
  Dialog alt(text_request(false, true));
  alt.handle(alt_letter(U'y'));  // no button has Y: nothing happens
  EXPECT_FALSE(alt.finished());
}

// The layout at 16 px for a 640 x 480 area.
struct Rendered {
  Font font;
  Dialog dialog;
  DialogLayout layout;
  Canvas canvas;
  Rendered(const DialogRequest& r, int area_w = 640, int area_h = 480, int size = 16)
      : font(installed_fonts(), default_face(), size),
        dialog(r),
        layout(dialog.layout(font, area_w, area_h)),
        canvas(layout.box.w + 40, layout.box.h + 40) {
    draw();
  }
  void draw() {
    // The canvas is rebuilt before every draw, because blending over the previous drawing would
    // mix the old scroll position into the new one.
    canvas = Canvas(layout.box.w + 40, layout.box.h + 40);
    Canvas inner(layout.box.w, layout.box.h);
    dialog.draw(inner, font);
    // Placed at (20, 20) of a larger picture, to see anything that spills.
    for (int y = 0; y < inner.height(); ++y)
      for (int x = 0; x < inner.width(); ++x) canvas.blend(x + 20, y + 20, inner.pixel(x, y));
  }
  // x and y are box coordinates. The 20-pixel offset maps them into the larger canvas. A pixel
  // counts as ink only if its alpha is nonzero and all three channels are below 0x40.
  bool text_ink(int x, int y) const {
    const Colour p = canvas.pixel(x + 20, y + 20);
    // Dark in every channel: the text colour.
    return (p >> 24) != 0 && (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 &&
           ((p >> 16) & 0xFF) < 0x40;
  }
};

// Checks the rectangles first: the box fits the area and holds every part, buttons overlap neither
// the message, the field nor each other, and the message avoids the icon. It then checks the
// pixels. The caption is not among the parts where dark ink is allowed.
void expect_sound_layout(const Rendered& r, int area_w, int area_h, const std::string& name) {
  const DialogLayout& l = r.layout;
  EXPECT_LE(l.box.w, area_w) << name;
  EXPECT_LE(l.box.h, area_h) << name;
  for (const Rect& part : {l.caption, l.icon, l.message, l.field}) {
    EXPECT_TRUE(l.box.contains(part)) << name;
  }
  for (std::size_t i = 0; i < l.buttons.size(); ++i) {
    EXPECT_TRUE(l.box.contains(l.buttons[i])) << name;
    EXPECT_FALSE(l.buttons[i].overlaps(l.message)) << name;
    EXPECT_FALSE(l.buttons[i].overlaps(l.field)) << name;
    for (std::size_t k = i + 1; k < l.buttons.size(); ++k)
      EXPECT_FALSE(l.buttons[i].overlaps(l.buttons[k])) << name;
  }
  EXPECT_FALSE(l.message.overlaps(l.icon)) << name;
  // Nothing outside the box; the text's ink only in the message, the field
  // and the buttons.
  int message_ink = 0;
  // The range -20 to box size + 20 covers the whole canvas, including the margin kept for spills.
  for (int y = -20; y < l.box.h + 20; ++y) {
    for (int x = -20; x < l.box.w + 20; ++x) {
      const Colour p = r.canvas.pixel(x + 20, y + 20);
      if (!l.box.contains(x, y)) {
        // ASSERT stops at the first pixel outside the box, instead of reporting every spilled
        // pixel.
        ASSERT_EQ(p, 0u) << name << " spills at " << x << "," << y;
        continue;
      }
      if (!r.text_ink(x, y)) continue;
      bool in_part = l.message.contains(x, y) || l.field.contains(x, y) || l.icon.contains(x, y);
      for (const Rect& b : l.buttons) in_part = in_part || b.contains(x, y);
      EXPECT_TRUE(in_part) << name << " text ink at " << x << "," << y;
      if (l.message.contains(x, y)) ++message_ink;
    }
  }
  // More than 100 dark pixels inside the message shows that the message text was actually drawn
  // and not cut away.
  EXPECT_GT(message_ink, 100) << name;
}

TEST(DialogLayout, ShortLongAndMultiLineJapanese) {
  MIRETA_NEED_FONTS();
  std::string long_text;
  // 60 copies of a long sentence and 80 short lines are both too much for a 480-pixel area, so the
  // layout must scroll the message instead of growing past the area.
  for (int i = 0; i < 60; ++i) long_text += "パックファイル中に破損ファイルが見つかりました。";
  std::string many_lines;
  for (int i = 0; i < 40; ++i) many_lines += "[対象ファイル]\nscript.txt\n";
  const struct {
    const char* name;
    DialogRequest request;
    int area_w, area_h;
    bool scrolls;
  } cases[] = {
      {"short question", question(BoxButtons::kYesNoCancel), 640, 480, false},
      {"error with header", error_dialog(true), 640, 480, false},
      {"long text",
       [&] {
         DialogRequest r = error_dialog(false);
         r.text = long_text;
         return r;
       }(),
       640, 480, true},
      {"many lines",
       [&] {
         DialogRequest r = system_box();
         r.text = many_lines;
         return r;
       }(),
       640, 480, true},
      {"small game window", question(BoxButtons::kYesNo), 320, 240, false},
  };
  for (const auto& c : cases) {
    Rendered r(c.request, c.area_w, c.area_h);
    expect_sound_layout(r, c.area_w, c.area_h, c.name);
    // PageDown moves the first message line only when the message overflows. After scrolling, the
    // box is drawn again and checked again.
    if (c.scrolls) {
      r.dialog.handle(key(DialogKey::kPageDown));
      EXPECT_GT(r.dialog.first_message_line(), 0) << c.name;
      r.draw();
      expect_sound_layout(r, c.area_w, c.area_h, std::string(c.name) + " scrolled");
    } else {
      r.dialog.handle(key(DialogKey::kPageDown));
      EXPECT_EQ(r.dialog.first_message_line(), 0) << c.name;
    }
  }
}

TEST(DialogLayout, TextEntryFieldBetweenPromptAndButtons) {
  MIRETA_NEED_FONTS();
  for (bool multi : {false, true}) {
    Font font(installed_fonts(), default_face(), 16);
    Dialog d(text_request(multi, true));
    const DialogLayout& l = d.layout(font, 640, 480);
    ASSERT_FALSE(l.field.empty());
    EXPECT_LE(l.message.bottom(), l.field.y);
    for (const Rect& b : l.buttons) EXPECT_LE(l.field.bottom(), b.y);
    // The multi-line field is at least six font lines high; the single-line field is at least one.
    EXPECT_GE(l.field.h, (multi ? 6 : 1) * font.line_height());
  }
}

TEST(DialogLayout, ScalesWithTheWindowAndStaysReadable) {
  // The size is the scale times 16. Scales that give less than the minimum are raised to
  // kMinFontSize, a scale of 0 gives 16, and large scales are kept within Font::kMaxSize.
  EXPECT_EQ(dialog_font_size(1.0), 16);
  EXPECT_EQ(dialog_font_size(2.0), 32);
  EXPECT_EQ(dialog_font_size(0.5), Dialog::kMinFontSize);
  EXPECT_EQ(dialog_font_size(0), 16);
  EXPECT_LE(dialog_font_size(1000), Font::kMaxSize);
}

TEST(Dialog, MouseClicksTheButtonItWentDownOn) {
  MIRETA_NEED_FONTS();
  Font font(installed_fonts(), default_face(), 16);
  Dialog d(question(BoxButtons::kYesNoCancel));
  const DialogLayout& l = d.layout(font, 640, 480);
  // Places the pointer at the centre of a rectangle, using integer halves of its width and height.
  const auto at = [](DialogInput::Kind kind, const Rect& r) {
    DialogInput in;
    in.kind = kind;
    in.x = r.x + r.w / 2;
    in.y = r.y + r.h / 2;
    return in;
  };
  // Down on Yes, up on No: nothing; down and up on No: No.
  d.handle(at(DialogInput::Kind::kMouseDown, l.buttons[0]));
  // Here the mouse goes down on buttons[0] (Yes) and up on buttons[1] (No), which answers nothing.
  // Buttons are in Yes, No, Cancel order.
  d.handle(at(DialogInput::Kind::kMouseUp, l.buttons[1]));
  EXPECT_FALSE(d.finished());
  d.handle(at(DialogInput::Kind::kMouseDown, l.buttons[1]));
  d.handle(at(DialogInput::Kind::kMouseUp, l.buttons[1]));
  ASSERT_TRUE(d.finished());
  EXPECT_EQ(d.answer(), DialogAnswer::kNo);
}

}  // namespace
}  // namespace mireta::ui
