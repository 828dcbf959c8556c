/*
 * Lays out menus from MenuMetrics and runs the pop-up menu as a state machine that never touches a
 * display. The constructor opens the first menu, and feed then takes keys and pointer events.
 * open_ is a stack of OpenMenu records running from the root to the deepest submenu, each with its
 * box, one row box per entry and a highlighted row. Opening a submenu pushes onto the stack and
 * backing out pops it. Choosing or dismissing sets done_, after which feed ignores input. The
 * strip helpers lay out and hit-test a menu bar in the same pixel units.
 */
#include "commands/menu_tracker.h"

#include <algorithm>

namespace mireta::commands {

// Splits at the first tab only. With no tab, substr(0, npos) keeps the whole label and the
// accelerator stays empty; "&Open", a tab and "Ctrl+O" gives text "&Open" and accelerator
// "Ctrl+O".
MenuLabel split_menu_label(std::string_view label) {
  MenuLabel out;
  const std::size_t tab = label.find('\t');
  out.text = std::string(label.substr(0, tab));
  if (tab != std::string_view::npos) out.accelerator = std::string(label.substr(tab + 1));
  return out;
}

// Places items edge to edge from x = 0, padding each by half the check column on both sides: with
// check_column 18, a 30-pixel label makes an item 48 wide. Separators get only the padding. The
// first item that would pass width ends the strip, and later entries are left out even if they are
// narrower.
MenuStrip lay_out_menu_strip(const Menu& bar, std::int32_t width, const MenuMetrics& metrics) {
  MenuStrip strip;
  strip.height = metrics.row_height + 2 * metrics.border;
  const std::int32_t pad = metrics.check_column / 2;
  std::int32_t x = 0;
  for (const MenuEntry& e : bar.entries) {
    std::int32_t w = 2 * pad;
    if (!e.separator && metrics.text_width) w += metrics.text_width(split_menu_label(e.text).text);
    if (x + w > width) break;
    strip.items.push_back({x, 0, w, strip.height});
    x += w;
  }
  return strip;
}

// Returns the first item containing the point; items do not overlap, since each starts where the
// last ended.
int menu_strip_item_at(const MenuStrip& strip, std::int32_t x, std::int32_t y) {
  for (std::size_t i = 0; i < strip.items.size(); ++i)
    if (strip.items[i].contains(x, y)) return static_cast<int>(i);
  return -1;
}

MenuTracker::MenuTracker(const MenuSet& set, int first, std::int32_t x, std::int32_t y,
                         std::int32_t area_w, std::int32_t area_h, MenuMetrics metrics)
    : set_(set), metrics_(std::move(metrics)), area_w_(area_w), area_h_(area_h) {
  // Ends tracking at once, with chosen id 0 and open_ empty, when the first menu is out of range
  // or has no entries; feed then ignores all input.
  if (first < 0 || static_cast<std::size_t>(first) >= kMenusPerSet ||
      set_.menus[static_cast<std::size_t>(first)].entries.empty()) {
    dismiss();
    return;
  }
  open_menu(first, x, y, nullptr);
}

// Requires row to index the menu's entries; rows holds one box per entry, so any row that passes
// selectable qualifies.
const MenuEntry& MenuTracker::entry(const OpenMenu& m, int row) const {
  return set_.menus[static_cast<std::size_t>(m.menu)].entries[static_cast<std::size_t>(row)];
}

// Treats every row that is not a separator as selectable, grey ones included; choose and
// open_submenu_of_highlight refuse grey entries themselves.
bool MenuTracker::selectable(const OpenMenu& m, int row) const {
  return row >= 0 && row < static_cast<int>(m.rows.size()) && !entry(m, row).separator;
}

// Sizes the menu in two passes. The first sums row and separator heights and finds the widest
// label and the widest accelerator; the second lays the row boxes downward from the top border.
// With the default metrics, a 60-pixel label and a 40-pixel accelerator give a width of 2 + 18 +
// 60 + 24 + 40 + 16 = 160.
void MenuTracker::open_menu(int menu, std::int32_t x, std::int32_t y, const MenuBox* parent) {
  OpenMenu m;
  m.menu = menu;
  const Menu& entries = set_.menus[static_cast<std::size_t>(menu)];
  std::int32_t label_w = 0, accel_w = 0, height = 2 * metrics_.border;
  for (const MenuEntry& e : entries.entries) {
    if (e.separator) {
      height += metrics_.separator_height;
      continue;
    }
    const MenuLabel label = split_menu_label(e.text);
    if (metrics_.text_width) {
      label_w = std::max(label_w, metrics_.text_width(label.text));
      if (!label.accelerator.empty())
        accel_w = std::max(accel_w, metrics_.text_width(label.accelerator));
    }
    height += metrics_.row_height;
  }
  std::int32_t width = 2 * metrics_.border + metrics_.check_column + label_w +
                       (accel_w > 0 ? metrics_.accelerator_gap + accel_w : 0) +
                       metrics_.arrow_column;
  // Never wider or taller than the area: labels are then cut when drawn.
  width = std::min(width, std::max<std::int32_t>(area_w_, 1));
  // Flips a submenu that would pass the right edge to the parent's left side. The clamp that
  // follows still keeps it in the area, so it can overlap the parent when neither side has room.
  if (parent != nullptr && x + width > area_w_) x = parent->x - width;
  x = std::clamp<std::int32_t>(x, 0, std::max<std::int32_t>(0, area_w_ - width));
  // Clamps the box inside the area; when the box is larger than the area, the upper bound becomes
  // 0 and the box sits at the edge.
  y = std::clamp<std::int32_t>(y, 0, std::max<std::int32_t>(0, area_h_ - height));
  m.box = {x, y, width, height};
  std::int32_t top = y + metrics_.border;
  for (const MenuEntry& e : entries.entries) {
    const std::int32_t h = e.separator ? metrics_.separator_height : metrics_.row_height;
    m.rows.push_back({x + metrics_.border, top, width - 2 * metrics_.border, h});
    top += h;
  }
  open_.push_back(std::move(m));
}

void MenuTracker::open_submenu_of_highlight() {
  const OpenMenu& m = open_.back();
  if (!selectable(m, m.highlighted)) return;
  const MenuEntry& e = entry(m, m.highlighted);
  // Opens no submenu for grey entries, indexes outside the set or menus without entries.
  if (e.submenu < 0 || e.grey || static_cast<std::size_t>(e.submenu) >= kMenusPerSet ||
      set_.menus[static_cast<std::size_t>(e.submenu)].entries.empty())
    return;
  const MenuBox row = m.rows[static_cast<std::size_t>(m.highlighted)];
  const MenuBox parent = m.box;
  // Opens the submenu at the parent's right edge, raised by the border so that its first row lines
  // up with the highlighted row.
  open_menu(e.submenu, parent.x + parent.w, row.y - metrics_.border, &parent);
}

// Moves the highlight in the given direction, wrapping around and skipping separators. With no
// highlight yet, Down starts at the first row and Up at the last. Adding n keeps the modulo
// non-negative: with n = 5, row 0 and direction -1 give (0 - 1 + 5) % 5 = 4. At most n rows are
// tried, so a menu of only separators keeps its highlight.
void MenuTracker::step(int direction) {
  OpenMenu& m = open_.back();
  const int n = static_cast<int>(m.rows.size());
  int row = m.highlighted;
  for (int tries = 0; tries < n; ++tries) {
    row = row < 0 ? (direction > 0 ? 0 : n - 1) : (row + direction + n) % n;
    if (selectable(m, row)) {
      m.highlighted = row;
      return;
    }
  }
}

// Ends tracking only for ordinary, enabled entries; separators, grey entries and submenu rows are
// ignored.
void MenuTracker::choose(const OpenMenu& m, int row) {
  const MenuEntry& e = entry(m, row);
  if (e.separator || e.grey || e.submenu >= 0) return;
  chosen_ = e.id;
  done_ = true;
}

// Marks dismissal only through done_ and the 0 id; the open menus stay as they are.
void MenuTracker::dismiss() {
  chosen_ = 0;
  done_ = true;
}

void MenuTracker::on_key(MenuKey key) {
  // Takes depth before acting, so that after Right or Enter a larger stack shows a submenu really
  // opened and its first selectable row can be highlighted.
  const std::size_t depth = open_.size();
  OpenMenu& m = open_.back();
  switch (key) {
    case MenuKey::kUp:
      step(-1);
      break;
    case MenuKey::kDown:
      step(1);
      break;
    case MenuKey::kRight:
      open_submenu_of_highlight();
      if (open_.size() > depth) step(1);  // the first row of the new menu
      break;
    case MenuKey::kLeft:
      // Never closes the root menu with Left; only Escape at the root dismisses tracking.
      if (open_.size() > 1) open_.pop_back();
      break;
    case MenuKey::kEnter:
      if (!selectable(m, m.highlighted)) break;
      if (entry(m, m.highlighted).submenu >= 0) {
        open_submenu_of_highlight();
        if (open_.size() > depth) step(1);
      } else {
        choose(m, m.highlighted);
      }
      break;
    case MenuKey::kEscape:
      if (open_.size() > 1)
        open_.pop_back();
      else
        dismiss();
      break;
  }
}

// Searches from the deepest menu upward, so a submenu overlapping its parent wins. A point inside
// a box but on its border gives row -1.
bool MenuTracker::hit(std::int32_t x, std::int32_t y, std::size_t& level, int& row) const {
  for (std::size_t l = open_.size(); l-- > 0;) {
    if (!open_[l].box.contains(x, y)) continue;
    level = l;
    row = -1;
    for (std::size_t r = 0; r < open_[l].rows.size(); ++r)
      if (open_[l].rows[r].contains(x, y)) row = static_cast<int>(r);
    return true;
  }
  return false;
}

void MenuTracker::feed(const MenuInput& input) {
  if (done_) return;
  using Kind = MenuInput::Kind;
  std::size_t level = 0;
  int row = -1;
  switch (input.kind) {
    case Kind::kKey:
      on_key(input.key);
      break;
    case Kind::kMove:
      if (!hit(input.x, input.y, level, row)) break;
      // Moving over a shallower menu closes every menu deeper than it. The row under the pointer
      // is then highlighted and its submenu opens at once; pointing at a separator or the border
      // clears the highlight. A move outside all menus changes nothing.
      open_.resize(level + 1);
      open_.back().highlighted = selectable(open_.back(), row) ? row : -1;
      if (open_.back().highlighted >= 0) open_submenu_of_highlight();
      break;
    case Kind::kPress:
      // Dismisses on a press outside every open menu; a press inside changes nothing, because
      // choosing waits for the release.
      if (!hit(input.x, input.y, level, row)) dismiss();
      break;
    case Kind::kRelease:
      // Chooses the row under a release; a release over a separator, over a border or outside
      // leaves tracking running.
      if (hit(input.x, input.y, level, row) && selectable(open_[level], row))
        choose(open_[level], row);
      break;
    case Kind::kCancel:
      dismiss();
      break;
  }
}

}  // namespace mireta::commands
