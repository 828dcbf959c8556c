/*
 * Shows engine boxes by running a ui::Dialog on a platform dialog surface, falling back to the
 * platform's message sink when no surface opens or no font loads. show, ask_text and ask_yes_no
 * each run their box through on_main_thread, which hands the work to the installed runner or runs
 * it inline. run() redraws, centres and feeds input until the dialog finishes or the wait fails.
 * install() routes the video's yes/no questions to ask_yes_no, and the destructor unhooks them.
 */
#include "engine/dialog_boxes.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/dialog.h"
#include "ui/font.h"

namespace mireta {
namespace {

using platform::DialogAnswer;
using platform::DialogKind;
using platform::DialogRequest;

// How long the dialog waits for input before it draws again.
constexpr int kWaitMs = 100;

// The answer for a box closed before it finished: OK for a system box, Exit for every other kind.
DialogAnswer closed_answer(const DialogRequest& request) {
  return request.kind == DialogKind::kSystemBox ? DialogAnswer::kOk : DialogAnswer::kExit;
}

}  // namespace

DialogBoxes::DialogBoxes(platform::Platform& platform, FontLoader load_fonts)
    : platform_(platform), load_fonts_(std::move(load_fonts)) {
  // An empty loader is replaced by one that enumerates the installed fonts, so fonts() can always
  // call it.
  if (!load_fonts_) load_fonts_ = [] { return text::FontList::enumerate(nullptr); };
}

DialogBoxes::~DialogBoxes() {
  // Only an installed instance clears the handler, whose lambda holds this.
  if (installed_) platform_.video().set_question_handler(nullptr);
}

void DialogBoxes::install() {
  platform_.video().set_question_handler(
      [this](const std::string& caption, const std::string& text) {
        return ask_yes_no(caption, text);
      });
  installed_ = true;
}

const text::FontList& DialogBoxes::fonts() {
  // The list loads on first use and is kept even when empty, so a machine without fonts does not
  // enumerate again for each box.
  if (!fonts_) fonts_.emplace(load_fonts_());
  return *fonts_;
}

void DialogBoxes::on_main_thread(const std::function<void()>& work) {
  if (runner_) {
    runner_(work);
  } else {
    work();
  }
}

DialogRequest DialogBoxes::no_font_request(const DialogRequest& request) {
  DialogRequest ascii = request;
  ascii.caption = "MIRETA";
  // A numbered message keeps its number as six zero-padded digits: number 42 reads "Message
  // 000042".
  if (request.number != 0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Message %06u cannot be shown: no font could be loaded to draw its text.",
                  static_cast<unsigned>(request.number));
    ascii.text = text;
  } else if (request.kind == DialogKind::kQuestionBox) {
    ascii.text = "A question cannot be shown: no font could be loaded to draw its text.";
  } else {
    ascii.text = "A message cannot be shown: no font could be loaded to draw its text.";
  }
  return ascii;
}

DialogBoxes::Outcome DialogBoxes::run(ui::Dialog& dialog, const std::string& caption) {
  std::unique_ptr<platform::DialogSurface> surface = platform_.video().open_dialog_surface(caption);
  // The surface comes first: without one the fonts are never loaded.
  if (!surface) return Outcome::kNoDesktop;
  const text::FontList& list = fonts();
  if (list.empty()) return Outcome::kNoFont;
  const std::size_t face = ui::choose_ui_face(list);

  std::unique_ptr<ui::Font> font;
  std::vector<platform::DialogInput> inputs;
  while (!dialog.finished()) {
    const platform::DialogArea area = surface->area();
    const int size = ui::dialog_font_size(area.scale);
    // The font is rebuilt only when the area's scale gives a new size.
    if (!font || font->size() != size) font = std::make_unique<ui::Font>(list, face, size);
    const ui::DialogLayout& layout = dialog.layout(*font, area.width, area.height);
    // Centres the box, clamped at 0: an 800-wide area and a 300-wide box give ox 250.
    const int ox = std::max(0, (area.width - layout.box.w) / 2);
    const int oy = std::max(0, (area.height - layout.box.h) / 2);
    ui::Canvas canvas(layout.box.w, layout.box.h);
    dialog.draw(canvas, *font);
    surface->show({canvas.pixels().data(), canvas.width(), canvas.height(), ox, oy});
    // While the field has focus, text input sits at the caret in surface coordinates; otherwise it
    // is turned off.
    if (dialog.field_has_focus()) {
      const ui::Rect caret = dialog.field()->caret_rect();
      surface->set_text_input(true, caret.x + ox, caret.y + oy, caret.w, caret.h);
    } else {
      surface->set_text_input(false, 0, 0, 0, 0);
    }
    inputs.clear();
    // A failed wait ends the loop with the dialog unfinished; callers still get kAnswered and
    // check finished() themselves.
    if (!surface->wait_input(inputs, kWaitMs)) break;
    for (platform::DialogInput in : inputs) {
      // Inputs are moved into box coordinates; those queued after the one that finishes the dialog
      // are dropped.
      in.x -= ox;
      in.y -= oy;
      dialog.handle(in);
      if (dialog.finished()) break;
    }
  }
  surface->set_text_input(false, 0, 0, 0, 0);
  return Outcome::kAnswered;
}

DialogAnswer DialogBoxes::show(const DialogRequest& request) {
  DialogAnswer answer = closed_answer(request);
  bool ran = false;
  on_main_thread([&] {
    ran = true;
    ui::Dialog dialog(request);
    switch (run(dialog, request.caption)) {
      case Outcome::kAnswered:
        answer = dialog.finished() ? dialog.answer() : closed_answer(request);
        break;
      case Outcome::kNoDesktop:
        answer = platform_.message_sink().show(request);
        break;
      case Outcome::kNoFont:
        answer = platform_.message_sink().show(no_font_request(request));
        break;
    }
  });
  // The main thread is gone (the program is closing): the headless line.
  if (!ran) return platform_.message_sink().show(request);
  return answer;
}

std::optional<std::string> DialogBoxes::ask_text(const platform::TextInputRequest& request) {
  std::optional<std::string> text;
  bool ran = false;
  on_main_thread([&] {
    ran = true;
    ui::Dialog dialog(request);
    switch (run(dialog, request.caption)) {
      case Outcome::kAnswered:
        text = dialog.text();
        break;
      case Outcome::kNoDesktop:
        text = platform_.message_sink().ask_text(request);
        break;
      case Outcome::kNoFont: {
        DialogRequest note;
        note.kind = DialogKind::kSystemBox;
        // The sink gets an ASCII note built from an empty system-box request; its answer is
        // discarded and text stays empty.
        platform_.message_sink().show(no_font_request(note));
        break;
      }
    }
  });
  if (!ran) return platform_.message_sink().ask_text(request);
  return text;
}

std::optional<bool> DialogBoxes::ask_yes_no(const std::string& caption_utf8,
                                            const std::string& text_utf8) {
  DialogRequest request;
  request.kind = DialogKind::kQuestionBox;
  request.caption = caption_utf8;
  request.text = text_utf8;
  request.buttons = platform::BoxButtons::kYesNo;
  request.icon = platform::BoxIcon::kInformation;
  std::optional<bool> yes;
  on_main_thread([&] {
    ui::Dialog dialog(request);
    switch (run(dialog, caption_utf8)) {
      case Outcome::kAnswered:
        // A box closed unfinished, an absent desktop, or a no-font answer other than Yes or No all
        // leave nullopt.
        if (dialog.finished()) yes = dialog.answer() == DialogAnswer::kYes;
        break;
      case Outcome::kNoDesktop:
        break;  // no box: the caller's own default
      case Outcome::kNoFont: {
        const DialogAnswer a = platform_.message_sink().show(no_font_request(request));
        if (a == DialogAnswer::kYes || a == DialogAnswer::kNo) yes = a == DialogAnswer::kYes;
        break;
      }
    }
  });
  return yes;
}

}  // namespace mireta
