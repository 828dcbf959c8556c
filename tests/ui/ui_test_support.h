// The installed fonts for the kit's drawing tests (skipped without any).
#pragma once

#include <gtest/gtest.h>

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

}  // namespace mireta::ui
