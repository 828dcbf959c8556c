// The installed fonts for the kit's drawing tests (skipped without any), and
// the inputs a dialog receives, built as the platform delivers them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dialog_surface.h"
#include "text/font_list.h"
#include "ui/font.h"

namespace mireta::ui {

inline const text::FontList& installed_fonts() {
  static const text::FontList list = text::FontList::enumerate(nullptr);
  return list;
}

inline std::size_t default_face() {
  return choose_ui_face(installed_fonts());
}

#define MIRETA_NEED_FONTS()                                                  \
  do {                                                                       \
    if (::mireta::ui::installed_fonts().empty()) GTEST_SKIP() << "no fonts"; \
  } while (0)

inline platform::DialogInput key(platform::DialogKey k, char32_t letter = 0) {
  platform::DialogInput in;
  in.kind = platform::DialogInput::Kind::kKey;
  in.key = k;
  in.letter = letter;
  return in;
}
inline platform::DialogInput ctrl_key(platform::DialogKey k) {
  platform::DialogInput in = key(k);
  in.ctrl = true;
  return in;
}
inline platform::DialogInput shifted(platform::DialogKey k) {
  platform::DialogInput in = key(k);
  in.shift = true;
  return in;
}
inline platform::DialogInput alt_letter(char32_t letter) {
  platform::DialogInput in = key(platform::DialogKey::kOther, letter);
  in.alt = true;
  return in;
}
inline platform::DialogInput pad(platform::PadButton b) {
  platform::DialogInput in;
  in.kind = platform::DialogInput::Kind::kPad;
  in.pad = b;
  return in;
}
inline platform::DialogInput closed() {
  platform::DialogInput in;
  in.kind = platform::DialogInput::Kind::kClose;
  return in;
}
inline platform::DialogInput typed(const std::string& utf8) {
  platform::DialogInput in;
  in.kind = platform::DialogInput::Kind::kText;
  in.text = utf8;
  return in;
}
inline platform::DialogInput composing(const std::string& utf8) {
  platform::DialogInput in;
  in.kind = platform::DialogInput::Kind::kComposition;
  in.text = utf8;
  return in;
}

}  // namespace mireta::ui
