/*
 * Keeps one MenuItem per menu-tree node in a map keyed by the node's address, with the node's
 * payload pointing at the record, and builds MenuSet snapshots from a subtree. build_menu_items
 * fills menus depth first: each shown group child that has text and children gets the next menu
 * index, and that menu is filled before the next sibling. build_menu_bar and build_popup clear the
 * set first and record whether the whole build fit.
 */
#include "commands/menu_model.h"

#include "image/object_node.h"

namespace mireta::commands {
namespace {

constexpr std::string_view kPopupContainerText = "MENUSET";

}  // namespace

MenuItem* MenuItems::find(const image::ObjectNode& node) {
  auto it = items_.find(&node);
  return it != items_.end() ? it->second.get() : nullptr;
}

// Any earlier record for the node is replaced and freed, so the payload always points at the
// newest record.
MenuItem& MenuItems::attach(image::ObjectNode& node, std::string text) {
  auto& slot = items_[&node];
  slot = std::make_unique<MenuItem>();
  slot->text = std::move(text);
  node.payload = slot.get();
  return *slot;
}

void MenuItems::forget_subtree(const image::ObjectNode& node) {
  for (const image::ObjectNode* c = node.first_child; c != nullptr; c = c->next) forget_subtree(*c);
  items_.erase(&node);
}

void MenuSet::clear() {
  for (Menu& m : menus) m.entries.clear();
  filled = 0;
  built = false;
}

bool build_menu_items(MenuSet& set, const image::ObjectNode& node, MenuItems& items) {
  const std::size_t b = set.filled;
  set.filled = b + 1;
  // b reaches 127 only on the 128th menu, so menus 0 to 126 can be filled; filled is raised even
  // when the build is refused.
  if (b + 1 >= kMenusPerSet) return false;
  Menu& menu = set.menus[b];
  for (const image::ObjectNode* child = node.first_child; child != nullptr; child = child->next) {
    const MenuItem* item = items.find(*child);
    if (item == nullptr || item->shown == 0) continue;
    MenuEntry e;
    e.id = static_cast<std::uint32_t>(item->command_id);
    e.grey = item->enabled == 0;
    e.checked = item->checked == 1;
    e.text = item->text;
    if (item->text.empty()) {
      e.separator = true;
      e.grey = true;
    } else if (child->is_group != 0 && child->child_count > 0) {
      e.submenu = static_cast<int>(set.filled);
    }
    menu.entries.push_back(e);
    if (e.submenu >= 0 && !build_menu_items(set, *child, items)) return false;
  }
  return true;
}

bool build_menu_bar(MenuSet& set, const image::ObjectNode& node, MenuItems& items) {
  set.clear();
  set.built = build_menu_items(set, node, items);
  return set.built;
}

bool build_popup(MenuSet& set, const image::ObjectNode& node, MenuItems& items) {
  set.clear();
  MenuEntry container;
  container.id = 1;
  container.text = std::string(kPopupContainerText);
  container.submenu = 1;
  set.menus[0].entries.push_back(container);
  set.filled = 1;
  set.built = build_menu_items(set, node, items);
  return set.built;
}

}  // namespace mireta::commands
