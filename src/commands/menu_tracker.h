// A pop-up menu while the player chooses from it, as a state machine:
// keys and mouse events in, the open menus with their highlighted rows and,
// at the end, the chosen command id out. It knows sizes only through the
// metrics it is given, so it runs without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/menu_model.h"

namespace mireta::commands {

struct MenuBox {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  bool contains(std::int32_t px, std::int32_t py) const {
    return px >= x && py >= y && px < x + w && py < y + h;
  }
  bool operator==(const MenuBox&) const = default;
};

// Row and column sizes in the picture's pixels.
struct MenuMetrics {
  std::int32_t row_height = 18;
  std::int32_t separator_height = 7;
  std::int32_t check_column = 18;  // left of the label
  std::int32_t arrow_column = 16;  // right of the label, for submenus
  std::int32_t accelerator_gap = 24;
  std::int32_t border = 1;
  // The width of a label as drawn (without its '&' marks).
  std::function<std::int32_t(std::string_view label)> text_width;
};

// A label split as menus draw it: the text before a tab, and after it the
// accelerator shown right-aligned.
struct MenuLabel {
  std::string text, accelerator;
};
MenuLabel split_menu_label(std::string_view label);

// A menu bar laid out as a strip along the top of a picture: one box per
// entry of the bar, left to right. Entries past the right edge are left
// out rather than drawn off the picture.
struct MenuStrip {
  std::int32_t height = 0;
  std::vector<MenuBox> items;  // one per entry shown, in the bar's order
};
MenuStrip lay_out_menu_strip(const Menu& bar, std::int32_t width, const MenuMetrics& metrics);
// The entry under (x, y), or -1.
int menu_strip_item_at(const MenuStrip& strip, std::int32_t x, std::int32_t y);

struct OpenMenu {
  int menu = 0;  // index in the set
  MenuBox box;
  std::vector<MenuBox> rows;  // one per entry
  int highlighted = -1;
};

enum class MenuKey : std::uint8_t { kUp, kDown, kLeft, kRight, kEnter, kEscape };

struct MenuInput {
  enum class Kind : std::uint8_t { kKey, kMove, kPress, kRelease, kCancel };
  Kind kind = Kind::kCancel;
  MenuKey key = MenuKey::kEscape;
  std::int32_t x = 0, y = 0;
};

class MenuTracker {
 public:
  // Opens menu `first` of the set at (x, y), kept inside the area.
  MenuTracker(const MenuSet& set, int first, std::int32_t x, std::int32_t y, std::int32_t area_w,
              std::int32_t area_h, MenuMetrics metrics);

  void feed(const MenuInput& input);
  bool done() const { return done_; }
  // The chosen entry's id; 0 when dismissed.
  std::uint32_t chosen() const { return chosen_; }
  const std::vector<OpenMenu>& open() const { return open_; }
  const MenuSet& set() const { return set_; }
  const MenuMetrics& metrics() const { return metrics_; }

 private:
  const MenuEntry& entry(const OpenMenu& m, int row) const;
  bool selectable(const OpenMenu& m, int row) const;
  void open_menu(int menu, std::int32_t x, std::int32_t y, const MenuBox* parent);
  void open_submenu_of_highlight();
  void step(int direction);
  void choose(const OpenMenu& m, int row);
  void dismiss();
  void on_key(MenuKey key);
  // The deepest open menu holding the point and its row there (-1: none).
  bool hit(std::int32_t x, std::int32_t y, std::size_t& level, int& row) const;

  const MenuSet& set_;
  MenuMetrics metrics_;
  std::int32_t area_w_, area_h_;
  std::vector<OpenMenu> open_;
  bool done_ = false;
  std::uint32_t chosen_ = 0;
};

}  // namespace mireta::commands
