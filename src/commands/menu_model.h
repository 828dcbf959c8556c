// The scripts' menus: the item record each node of the menu tree carries,
// and the menus built from the tree as snapshots (a menu bar, the script's
// pop-up menu and the tray's menu), 128 menus at most per set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mireta::image {
struct ObjectNode;
}

namespace mireta::commands {

inline constexpr std::size_t kMenuTextLimit = 260;  // bytes of an item's text
inline constexpr std::size_t kMenusPerSet = 128;

struct MenuItem {
  std::string text;  // CP932; empty: a separator
  std::int8_t shown = 1;
  std::int16_t enabled = 256;
  std::int8_t checked = 0;
  std::int64_t command_id = 0;
};

// The item records of the menu tree's nodes, owned here.
class MenuItems {
 public:
  MenuItem* find(const image::ObjectNode& node);
  MenuItem& attach(image::ObjectNode& node, std::string text);
  // Forgets the records of the node and everything below it.
  void forget_subtree(const image::ObjectNode& node);
  std::size_t size() const { return items_.size(); }

 private:
  std::unordered_map<const image::ObjectNode*, std::unique_ptr<MenuItem>> items_;
};

// One entry of a built menu.
struct MenuEntry {
  std::uint32_t id = 0;  // the item's command id, low 32 bits
  std::string text;
  bool grey = false;
  bool checked = false;
  bool separator = false;
  int submenu = -1;  // the menu of the set it opens, or -1
};

struct Menu {
  std::vector<MenuEntry> entries;
};

// The menus of one build; menu 0 is the top (a bar, or the container of a
// pop-up whose one entry opens menu 1).
struct MenuSet {
  std::array<Menu, kMenusPerSet> menus{};
  std::size_t filled = 0;  // the fill counter
  bool built = false;      // the last build finished
  void clear();
};

// Fills menu `filled` of the set with the node's shown children in sibling
// order, each group with children opening a menu of its own. false once
// the set's menus run out (the set stays partly built).
bool build_menu_items(MenuSet& set, const image::ObjectNode& node, MenuItems& items);

// Builds a bar: the node's children become the bar's entries.
bool build_menu_bar(MenuSet& set, const image::ObjectNode& node, MenuItems& items);
// Builds a pop-up: menu 0 holds the entry "MENUSET" (id 1) opening menu 1,
// which holds the node's children.
bool build_popup(MenuSet& set, const image::ObjectNode& node, MenuItems& items);

}  // namespace mireta::commands
