// MENU_ITEM_SET, MENU_ITEM_DELETE, MENU_ITEM_GET, POPUP_MENU, CURSOR_SET and
// TRAY_ICON_SET, and the menu bar WINDOW_SET attaches.
#include <cstdio>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/sjis.h"
#include "commands/desktop_commands.h"
#include "commands/layer_command_support.h"
#include "display/screen_modes.h"
#include "image/layer.h"
#include "image/object_path.h"
#include "image/object_trees.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using vm::Step;

namespace menu_item_set {
// Argument slot indexes of MENU_ITEM_SET, as read through in.slots().
enum Keyword : std::size_t {
  kPath = 0,
  kText = 1,
  kOrder = 2,
  kShown = 3,
  kEnabled = 4,
  kChecked = 5,
  kCommandId = 6,
};
}  // namespace menu_item_set

namespace menu_item_get {
// Argument slot indexes of MENU_ITEM_GET. kResult is where the answer is stored.
enum Keyword : std::size_t {
  kResult = 0,
  kPath = 1,
  kText = 2,
  kExists = 3,
  kOrder = 4,
  kShown = 5,
  kEnabled = 6,
  kChecked = 7,
  kCommandId = 8,
};
}  // namespace menu_item_get

namespace popup_menu {
enum Keyword : std::size_t { kPath = 0, kAction = 1 };
}

namespace cursor_set {
// Argument slot indexes of CURSOR_SET.
enum Keyword : std::size_t {
  kVisibility = 0,
  kDelay = 1,
  kRevealOnMove = 2,
  kRevealOnClick = 3,
  kRevealOnWheel = 4,
  kX = 5,
  kY = 6,
  kShape = 7,
  kHotX = 8,
  kHotY = 9,
  kLayer = 10,
};
}  // namespace cursor_set

namespace tray_icon_set {
enum Keyword : std::size_t { kAction = 0, kTip = 1, kIcon = 2, kMenu = 3 };
}

namespace {

// Indexes into desk.menu_sets: the window's menu bar, the script's pop-up and the tray icon's
// menu.
constexpr std::size_t kBarSet = 0, kPopupSet = 1, kTraySet = 2;

// "ICON ERR.\r\nレイヤサイズが %dx%d ではありません。"
constexpr std::string_view kIconSizeError =
    "ICON ERR.\r\n\x83\x8C\x83"
    "C\x83\x84\x83T\x83"
    "C\x83Y\x82\xAA %dx%d \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";
// "CURSOR CreateIconIndirect エラー"
constexpr std::string_view kCursorError = "CURSOR CreateIconIndirect \x83G\x83\x89\x81[";

// nullptr when no DesktopServices is attached. Most commands then return kNext early;
// MENU_ITEM_DELETE still changes the tree.
DesktopServices* desktop(vm::Interpreter& in) {
  return in.services().find<DesktopServices>();
}

struct MenuTarget {
  std::string resolved;
  image::NodeKind kind = image::NodeKind::kLeaf;
};

// A path of the menu tree; nullopt after the path's message.
std::optional<MenuTarget> menu_target(vm::Interpreter& in, std::string_view written) {
  // The path is resolved against the menu tree's base path. A group path looks for a group node,
  // anything else looks for a leaf.
  MenuTarget t;
  const image::PathKind kind =
      image::resolve_path(t.resolved, written, in.trees().menu.base_path, false, in.messages());
  if (kind == image::PathKind::kError) return std::nullopt;
  t.kind = kind == image::PathKind::kGroup ? image::NodeKind::kGroup : image::NodeKind::kLeaf;
  return t;
}

image::ObjectNode* find_menu_node(vm::Interpreter& in, const MenuTarget& t, image::NodeKind kind) {
  return image::find_node(in.trees().menu.top, t.resolved, kind, in.messages());
}

// The order-key rules of menu items: 32-bit values, wrapped explicitly, and
// the key never falls below 1 by a subtraction, product or quotient.
std::int32_t menu_order_key(std::uint8_t op, std::int32_t current, std::int64_t value) {
  // Only the low 32 bits of the value are used. Op 0 sets the key as given; op 1 adds and wraps,
  // e.g. 2147483647 + 1 gives -2147483648.
  const auto v = static_cast<std::int32_t>(value);
  auto wrap = [](std::int64_t x) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x));
  };
  switch (op) {
    case 0:
      return v;
    case 1:
      return wrap(std::int64_t{current} + v);
    case 2: {
      // Example: current 5 with value 10 gives -5, which is raised to 1.
      const std::int32_t r = wrap(std::int64_t{current} - v);
      return r < 1 ? 1 : r;
    }
    case 3: {
      const std::int32_t r = wrap(std::int64_t{current} * v);
      return r < 1 ? 1 : r;
    }
    case 4: {
      // Dividing by zero leaves the key unchanged. Example: current 7 divided by 2 gives 3.
      if (v == 0) return current;
      const std::int32_t r = wrap(std::int64_t{current} / v);
      return r < 1 ? 1 : r;
    }
    default:
      return current;
  }
}

std::string bounded(std::string_view text, std::size_t limit) {
  // Keeps only the length that sjis::truncate_length allows for `limit` bytes.
  return std::string(text.substr(0, sjis::truncate_length(text, limit)));
}

Step stored(vm::Interpreter& in, bool ok) {
  // A failed store becomes an error only while the interpreter is quitting; otherwise the script
  // goes on.
  return ok || !in.quitting() ? Step::kNext : Step::kError;
}

// The cursor's place in the picture: its client position less the
// picture's offset, in the picture's own pixels when it is scaled.
void popup_position(DesktopServices& desk, PopupRequest& p) {
  // The position stays (0, 0) when no mouse_in_picture callback is set.
  p.x = p.y = 0;
  if (desk.mouse_in_picture) desk.mouse_in_picture(p.x, p.y);
}

}  // namespace

Step attach_menu_bar(vm::Interpreter& in, DesktopServices& desk, std::string_view written,
                     int window) {
  MenuSet& bar = desk.menu_sets[kBarSet];
  // An empty path removes the bar and detaches it from any window.
  if (written.empty()) {
    bar.clear();
    desk.bar_window = -1;
    return Step::kNext;
  }
  const std::optional<MenuTarget> t = menu_target(in, written);
  if (!t) return Step::kError;
  // The bar may be a group or a leaf node, so kEither is used.
  image::ObjectNode* node = find_menu_node(in, *t, image::NodeKind::kEither);
  if (node == nullptr) {
    if (!in.quitting())
      in.messages().show_message_args_at(msg::kNoSuchLayer, true,
                                         in.command_name(qbn::kSlotWindowSet), written);
    return Step::kError;
  }
  // One bar set serves every window: the window that showed it before
  // loses its bar rather than keep menus rebuilt under it.
  desk.bar_window = -1;
  // The window gets the bar only when the whole build fits in the set's menus.
  if (build_menu_bar(bar, *node, desk.menu_items)) desk.bar_window = window;
  return Step::kNext;
}

Step cmd_menu_item_set(vm::Interpreter& in) {
  using namespace menu_item_set;
  if (!in.decode_arguments()) return Step::kError;
  DesktopServices* desk = desktop(in);
  if (desk == nullptr) return Step::kNext;
  const vm::ValueSlots& s = in.slots();
  const std::optional<MenuTarget> t = menu_target(in, s.text(kPath));
  if (!t) return Step::kError;
  image::ObjectNode* node = find_menu_node(in, *t, t->kind);
  // A missing node is an error only while quitting; otherwise it is created below.
  if (node == nullptr && in.quitting()) return Step::kError;
  std::optional<std::int32_t> key;
  if (s.given(kOrder)) {
    // The key is computed from the node's current key, or from 1 when the node does not exist yet.
    // Example: adding 5 to a new item gives 6.
    const std::int32_t current = node != nullptr ? static_cast<std::int32_t>(node->order_key) : 1;
    key = menu_order_key(s.op(kOrder), current, s.integer(kOrder));
    // An existing node is re-keyed at once; a new node receives the key when it is created.
    if (node != nullptr) image::set_order_key(*node, *key);
  }
  MenuItem* item = nullptr;
  // A new item needs both TEXT and an order key, or it is refused with a message.
  if (node == nullptr) {
    if (!s.given(kText)) {
      in.messages().show_message_args_at(msg::kMenuItemWithoutText, true,
                                         in.command_name(qbn::kSlotMenuItemSet), t->resolved);
      return Step::kError;
    }
    if (!key) {
      in.messages().show_message_args_at(msg::kNoOrderKey, true,
                                         in.command_name(qbn::kSlotMenuItemSet));
      return Step::kError;
    }
    node = image::create_node(in.trees().menu.top, t->resolved, t->kind == image::NodeKind::kGroup,
                              *key, in.messages());
    if (node == nullptr) return Step::kError;
    item = &desk->menu_items.attach(*node, bounded(s.text(kText), kMenuTextLimit));
  } else {
    item = desk->menu_items.find(*node);
    // An existing node without a record gets one with empty text, which builds as a separator
    // until text is set.
    if (item == nullptr) item = &desk->menu_items.attach(*node, "");
    if (s.given(kText)) item->text = bounded(s.text(kText), kMenuTextLimit);
  }
  // Only given fields change. SHOWN and CHECKED keep the low byte, and ENABLED is cut to 16 bits.
  if (s.given(kShown)) item->shown = static_cast<std::int8_t>(s.low_byte(kShown));
  if (s.given(kEnabled)) item->enabled = static_cast<std::int16_t>(s.integer(kEnabled));
  if (s.given(kChecked)) item->checked = static_cast<std::int8_t>(s.low_byte(kChecked));
  if (s.given(kCommandId)) item->command_id = s.integer(kCommandId);
  return Step::kNext;
}

Step cmd_menu_item_delete(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  DesktopServices* desk = desktop(in);
  const std::optional<MenuTarget> t = menu_target(in, in.slots().text(0));
  if (!t) return Step::kError;
  image::ObjectNode* node = find_menu_node(in, *t, t->kind);
  // Deleting a missing item is not an error unless quitting.
  if (node == nullptr) return in.quitting() ? Step::kError : Step::kNext;
  // Records are keyed by node address, so they are dropped before the nodes are freed.
  if (desk != nullptr) desk->menu_items.forget_subtree(*node);
  image::unlink_node(*node);
  image::free_subtree(node);
  return Step::kNext;
}

Step cmd_menu_item_get(vm::Interpreter& in) {
  using namespace menu_item_get;
  if (!in.decode_arguments()) return Step::kError;
  DesktopServices* desk = desktop(in);
  const vm::ValueSlots& s = in.slots();
  const std::optional<MenuTarget> t = menu_target(in, s.text(kPath));
  if (!t) return Step::kError;
  image::ObjectNode* node = find_menu_node(in, *t, t->kind);
  if (node == nullptr && in.quitting()) return Step::kError;
  const MenuItem* item =
      node != nullptr && desk != nullptr ? desk->menu_items.find(*node) : nullptr;
  // No record, because the node is missing or there are no desktop services, clears the result.
  if (item == nullptr) return stored(in, clear_result(in, kResult));
  // Only the first given selector is answered, in this order: exists, shown, enabled, order,
  // checked, command id, and text last.
  if (s.given(kExists)) return stored(in, store_number(in, kResult, 1));
  if (s.given(kShown)) return stored(in, store_number(in, kResult, item->shown));
  if (s.given(kEnabled)) return stored(in, store_number(in, kResult, item->enabled));
  if (s.given(kOrder)) return stored(in, store_number(in, kResult, node->order_key));
  if (s.given(kChecked)) return stored(in, store_number(in, kResult, item->checked));
  if (s.given(kCommandId)) return stored(in, store_number(in, kResult, item->command_id));
  if (s.given(kText)) {
    const vm::VariableReference& r = s.reference(kResult);
    // Text is stored only into a text variable; for any other type nothing is written.
    if (in.variables().value_type(r.variable) == vm::ValueType::kText)
      in.variables().set_text(r.variable, r.element, item->text);
  }
  return Step::kNext;
}

Step cmd_popup_menu(vm::Interpreter& in) {
  using namespace popup_menu;
  if (!in.decode_arguments()) return Step::kError;
  DesktopServices* desk = desktop(in);
  const vm::ValueSlots& s = in.slots();
  const std::optional<MenuTarget> t = menu_target(in, s.text(kPath));
  if (!t) return Step::kError;
  image::ObjectNode* node = find_menu_node(in, *t, image::NodeKind::kEither);
  if (node == nullptr) return in.quitting() ? Step::kError : Step::kNext;
  // Only ACTION 1 opens the menu. Other values, or no desktop services, leave things as they are
  // once the path is validated.
  if (!s.given(kAction) || s.integer(kAction) != 1 || desk == nullptr) return Step::kNext;
  build_popup(desk->menu_sets[kPopupSet], *node, desk->menu_items);
  // The request names the pop-up set, and its position is the cursor's place in the picture.
  desk->popup = PopupRequest{static_cast<int>(kPopupSet), 1};
  popup_position(*desk, desk->popup);
  return Step::kNext;
}

Step cmd_cursor_set(vm::Interpreter& in) {
  using namespace cursor_set;
  if (!in.decode_arguments()) return Step::kError;
  DesktopServices* desk = desktop(in);
  if (desk == nullptr) return Step::kNext;
  const vm::ValueSlots& s = in.slots();
  vm::EngineSettings& st = in.settings();
  input::CursorState& cursor = desk->cursor;
  // The current visibility flags from the engine settings guide request_cursor_visibility.
  const input::CursorFlags flags{st.cursor_visible, st.cursor_pending};
  if (s.given(kVisibility)) input::request_cursor_visibility(cursor, flags, s.integer(kVisibility));
  if (s.given(kDelay)) cursor.auto_hide_delay = saturate32(s.integer(kDelay));
  if (s.given(kRevealOnMove)) cursor.reveal_on_move = s.low_byte(kRevealOnMove);
  if (s.given(kRevealOnClick)) cursor.reveal_on_click = s.low_byte(kRevealOnClick);
  if (s.given(kRevealOnWheel)) cursor.reveal_on_wheel = s.low_byte(kRevealOnWheel);
  // A coordinate that is not given keeps the cursor's current one; given ones are picture
  // coordinates and are moved by the output offset. Example: client (100,50), offset (10,20), only
  // X=30 gives (40,50).
  if (s.given(kX) || s.given(kY)) {
    std::int32_t x = 0, y = 0, ox = 0, oy = 0;
    if (desk->cursor_in_client) desk->cursor_in_client(x, y);
    if (desk->output_offset) desk->output_offset(ox, oy);
    const std::int32_t gx = s.given(kX) ? saturate32(s.integer(kX)) : x - ox;
    const std::int32_t gy = s.given(kY) ? saturate32(s.integer(kY)) : y - oy;
    const int cx = s.given(kX) ? gx + ox : x, cy = s.given(kY) ? gy + oy : y;
    // Video calls run through on_main and are skipped when that callback is absent.
    if (desk->on_main)
      desk->on_main([&](display::ScreenModes& m) { m.video().warp_in_window(0, cx, cy); });
  }
  if (s.given(kShape)) {
    const std::int64_t v = s.integer(kShape);
    // Shapes 1 to 13 are used as given; any other value gives the arrow.
    const auto shape =
        v >= 1 && v <= 13 ? static_cast<platform::CursorShape>(v) : platform::CursorShape::kArrow;
    if (desk->on_main)
      desk->on_main([&](display::ScreenModes& m) { m.video().set_cursor_shape(shape); });
  }
  // The hot spot is taken as an unsigned 16-bit value, so -1 becomes 65535, and is then clamped to
  // width-1 or height-1 below.
  const std::int32_t hot_x = static_cast<std::uint16_t>(s.integer(kHotX));
  const std::int32_t hot_y = static_cast<std::uint16_t>(s.integer(kHotY));
  if (s.given(kLayer)) {
    bool failed = false;
    image::ObjectNode* node = nullptr;
    std::string resolved;
    failed = image::resolve_path(resolved, s.text(kLayer), in.trees().display.base_path, false,
                                 in.messages()) == image::PathKind::kError;
    if (failed) return Step::kError;
    node =
        image::find_node(in.trees().display.top, resolved, image::NodeKind::kEither, in.messages());
    if (node == nullptr) return in.quitting() ? Step::kError : Step::kNext;
    const image::Layer* layer = node->layer;
    bool made = false;
    // A layer without pixels makes no cursor; the hot spot is kept inside.
    if (layer != nullptr && !layer->image.pixels.empty() && layer->width() > 0 &&
        layer->height() > 0 && desk->on_main) {
      const int hx = std::min(hot_x, layer->width() - 1);
      const int hy = std::min(hot_y, layer->height() - 1);
      desk->on_main([&](display::ScreenModes& m) {
        made = m.video().set_picture_cursor(layer->image.pixels.data(), layer->width(),
                                            layer->height(), hx, hy);
      });
    }
    // The error box appears whenever no cursor was made, including when the layer has no pixels or
    // on_main is missing.
    if (!made && desk->box) desk->box(std::string(kCursorError));
  }
  return Step::kNext;
}

Step cmd_tray_icon_set(vm::Interpreter& in) {
  using namespace tray_icon_set;
  if (!in.decode_arguments()) return Step::kError;
  DesktopServices* desk = desktop(in);
  if (desk == nullptr) return Step::kNext;
  const vm::ValueSlots& s = in.slots();
  const image::Layer* icon = nullptr;
  if (s.given(kIcon)) {
    std::string resolved;
    if (image::resolve_path(resolved, s.text(kIcon), in.trees().display.base_path, false,
                            in.messages()) == image::PathKind::kError)
      return Step::kError;
    image::ObjectNode* node =
        image::find_node(in.trees().display.top, resolved, image::NodeKind::kEither, in.messages());
    // A missing icon layer ends the command before the tip or action is applied, and is an error
    // only while quitting.
    if (node == nullptr) return in.quitting() ? Step::kError : Step::kNext;
    icon = node->layer;
  }
  TrayState& tray = desk->tray;
  // The tip is cut by bounded to kTrayTipLimit bytes.
  if (s.given(kTip)) tray.tip = bounded(s.text(kTip), kTrayTipLimit);
  if (s.given(kAction)) {
    // ACTION 1 shows the icon and bumps the update count. The pixels are copied only from a
    // kTrayIconSide square layer with at least 4 bytes per pixel; a wrong size shows the box and
    // leaves the icon shown with no pixels. Any other value hides it.
    if (s.integer(kAction) == 1) {
      tray.icon.clear();
      if (icon != nullptr) {
        if (icon->width() != kTrayIconSide || icon->height() != kTrayIconSide) {
          if (desk->box) {
            char text[128];
            const std::string format(kIconSizeError);
            // The format takes the side length twice, and snprintf keeps the text within the
            // 128-byte buffer.
            std::snprintf(text, sizeof text, format.c_str(), kTrayIconSide, kTrayIconSide);
            desk->box(text);
          }
        } else if (icon->image.pixels.size() >= std::size_t{kTrayIconSide} * kTrayIconSide * 4) {
          tray.icon.assign(icon->image.pixels.begin(),
                           icon->image.pixels.begin() + kTrayIconSide * kTrayIconSide * 4);
        }
      }
      tray.shown = true;
      ++tray.updates;
    } else {
      tray.shown = false;
      tray.icon.clear();
    }
  }
  if (s.given(kMenu)) {
    const std::optional<MenuTarget> t = menu_target(in, s.text(kMenu));
    if (!t) return Step::kError;
    image::ObjectNode* node = find_menu_node(in, *t, image::NodeKind::kEither);
    if (node == nullptr) return in.quitting() ? Step::kError : Step::kNext;
    // The tray's menu set is rebuilt from the node on every call that names MENU.
    build_popup(desk->menu_sets[kTraySet], *node, desk->menu_items);
  }
  return Step::kNext;
}

void tray_notification(DesktopServices& desk, TrayNotice notice) {
  // Every notice except kOther raises the main window; only notices other than a left-button press
  // also open the tray menu at the cursor.
  if (notice == TrayNotice::kOther) return;
  if (desk.on_main) desk.on_main([](display::ScreenModes& m) { m.video().raise_main_window(); });
  if (notice == TrayNotice::kLeftDown) return;
  desk.popup = PopupRequest{static_cast<int>(kTraySet), 1};
  popup_position(desk, desk.popup);
}

void install_desktop_commands(vm::Interpreter& in, DesktopServices& services) {
  // Services are attached before the handlers, since every handler looks them up through
  // desktop().
  in.services().attach(services);
  in.set_handler(qbn::kSlotWindowSet, cmd_window_set);
  in.set_handler(qbn::kSlotWindowHide, cmd_window_hide);
  in.set_handler(qbn::kSlotWindowGet, cmd_window_get);
  in.set_handler(qbn::kSlotMenuItemSet, cmd_menu_item_set);
  in.set_handler(qbn::kSlotPopupMenu, cmd_popup_menu);
  in.set_handler(qbn::kSlotMenuItemDelete, cmd_menu_item_delete);
  in.set_handler(qbn::kSlotMenuItemGet, cmd_menu_item_get);
  in.set_handler(qbn::kSlotCursorSet, cmd_cursor_set);
  in.set_handler(qbn::kSlotTrayIconSet, cmd_tray_icon_set);
}

}  // namespace mireta::commands
