// WINDOW_SET, WINDOW_HIDE and WINDOW_GET: the four windows as scripts shape
// them. Every change to a window runs on the main thread through the window
// code; the steps of WINDOW_SET run in a fixed order whatever the order of
// the keywords in the script.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/sjis.h"
#include "commands/desktop_commands.h"
#include "commands/layer_command_support.h"
#include "display/screen_modes.h"
#include "display/window_composer.h"
#include "image/layer.h"
#include "image/object_path.h"
#include "image/object_trees.h"
#include "input/window_shape.h"
#include "platform/encoding.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using vm::Step;

// Marks the layer for a full refresh and presents it. dirty_rect uses inclusive corners: for a
// 640×480 layer it is {0, 0, 639, 479}. A node without a layer is left alone.
void refresh_whole(image::ObjectNode& node) {
  image::Layer* layer = node.layer;
  if (layer == nullptr) return;
  layer->full_refresh = 1;
  layer->dirty = 1;
  layer->needs_present = 1;
  layer->dirty_rect = {0, 0, layer->width() - 1, layer->height() - 1};
}

namespace window_set {
// Slot positions only; apply_window_set runs the steps in its own fixed order, not in this numeric
// order.
enum Keyword : std::size_t {
  kWindow = 0,
  kTitle = 1,
  kAlpha = 2,
  kShown = 3,
  kX = 4,
  kY = 5,
  kStacking = 6,
  kWidth = 7,
  kHeight = 8,
  kFitWidth = 9,
  kFitHeight = 10,
  kForeground = 11,
  kMaximiseBox = 12,
  kScreenMode = 13,
  kShowState = 14,
  kMaximise = 15,
  kAllowMaximise = 16,
  kAllowMinimise = 17,
  kCloseState = 18,
  kFlash = 19,
  kFlashInterval = 20,
  kLayerSet = 21,
  kMenuBar = 22,
  kShape = 23,
  kDragLayer = 24,
  kSizingBorder = 25,
};
}  // namespace window_set

namespace window_get {
// Slot 9 is absent. cmd_window_get answers only the first query keyword it finds, in the order it
// checks them, and always writes to kResult.
enum Keyword : std::size_t {
  kWindow = 0,
  kResult = 1,
  kExists = 2,
  kAlpha = 3,
  kShown = 4,
  kActive = 5,
  kTitle = 6,
  kX = 7,
  kY = 8,
  kWidth = 10,
  kHeight = 11,
  kClientWidth = 12,
  kClientHeight = 13,
  kMonitor = 14,
  kFullScreen = 15,
  kMaximised = 16,
  kMinimised = 17,
};
}  // namespace window_get

namespace {

constexpr std::size_t kTitleLimit = 259;
// Window indices run from 0 (the main window) to 3.
constexpr int kLastWindow = 3;
// The main window refuses a close state above this value.
constexpr std::uint8_t kMainCloseStateLimit = 2;
// Stacking value 3 places a window behind the main window; the main window itself refuses it.
constexpr std::int64_t kBehindMain = 3;

// "サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。"
constexpr std::string_view kEmptyLayerSet =
    "\x83T\x83"
    "C\x83Y\x82\xAA 0x0 \x82\xCC\x83\x8C\x83"
    "C\x83\x84\x83Z\x83\x62\x83g\x82\xF0\x95\\\x8E\xA6\x91\xCE\x8F\xDB\x82\xC9\x8Ew\x92\xE8\x82"
    "\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xCD\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";

// One command's context, shared by the WINDOW_SET steps: the interpreter, the desktop services,
// the command's slot (used to name the command in messages) and the window index.
struct Call {
  vm::Interpreter& in;
  DesktopServices& desk;
  std::uint8_t slot;
  int index = 0;

  const vm::ValueSlots& s() const { return in.slots(); }
  // Without desk.on_main the work is skipped silently, so variables that lambdas were meant to
  // fill keep their initial values.
  void main(const std::function<void(display::ScreenModes&)>& work) const {
    if (desk.on_main) desk.on_main(work);
  }
  void video(const std::function<void(platform::Video&)>& work) const {
    main([&](display::ScreenModes& m) { work(m.video()); });
  }
  // Shows message `number` with the command name, the keyword's name and its integer value, then
  // fails the command.
  Step refuse(std::uint32_t number, std::size_t k) const {
    in.messages().show_message_args_at(number, true, in.command_name(slot),
                                       keyword_name(in, slot, k), s().integer(k));
    return Step::kError;
  }
};

DesktopServices* desktop(vm::Interpreter& in) {
  // Null when no DesktopServices is registered with the interpreter.
  return in.services().find<DesktopServices>();
}

// The window index of keyword 0, checked in full (not only its low bits).
std::optional<int> window_index(vm::Interpreter& in, std::uint8_t slot, std::size_t k) {
  // A missing keyword means window 0. A value such as 4 or -1 shows the out-of-range message with
  // bounds 0–3 and gives nullopt.
  const std::int64_t v = in.slots().given(k) ? in.slots().integer(k) : 0;
  if (v < 0 || v > kLastWindow) {
    in.messages().show_message_args_at(msg::kArgumentOutOfRange, true, in.command_name(slot),
                                       keyword_name(in, slot, k), v, 0, kLastWindow);
    return std::nullopt;
  }
  return static_cast<int>(v);
}

// Facts of the window code read on the main thread.
struct WindowFacts {
  bool created = false;
  bool full_screen = false;
  bool maximised = false;
  display::Size game;
  display::Size desktop;
};

WindowFacts facts(const Call& c) {
  WindowFacts f;
  // Preset so the main window counts as existing even when on_main is absent and the lambda never
  // runs.
  f.created = c.index == 0;
  c.main([&](display::ScreenModes& m) {
    f.created = c.index == 0 || m.window(c.index).created;
    f.full_screen = m.full_screen();
    f.maximised = m.maximised();
    f.game = m.window(c.index).game;
    f.desktop = m.desktop();
  });
  return f;
}

std::string bounded_title(std::string_view title) {
  // An empty title becomes a single space; a longer one is cut to 259 bytes on a character
  // boundary.
  if (title.empty()) return " ";
  return std::string(title.substr(0, sjis::truncate_length(title, kTitleLimit)));
}

// Marks a window's layer set for a whole recomposition.

// Steps 1-4: the size, and the window itself when it does not exist yet.
// false after the window could not be made (message or not).
bool size_and_create(Call& c, WindowFacts& f, Step& result) {
  using namespace window_set;
  const vm::ValueSlots& s = c.s();
  // Width and height are honoured only in a window that is neither full screen nor maximised.
  const bool free_size = !f.full_screen && !f.maximised;
  std::optional<std::int32_t> width, height;
  if (free_size && s.given(kWidth)) width = saturate32(s.integer(kWidth));
  if (free_size && s.given(kHeight)) height = saturate32(s.integer(kHeight));
  // A fit keeps the window's aspect; a game size of 0 has none.
  if (f.created && free_size && f.game.w > 0 && f.game.h > 0) {
    if (s.given(kFitWidth)) {
      const std::int64_t cw = std::min<std::int64_t>(s.integer(kFitWidth), f.desktop.w);
      const std::int64_t ch = cw * f.game.h / f.game.w;
      c.video([&](platform::Video& v) {
        v.resize_client(c.index, static_cast<int>(cw), static_cast<int>(ch));
      });
    }
    if (s.given(kFitHeight)) {
      const std::int64_t ch = std::min<std::int64_t>(s.integer(kFitHeight), f.desktop.h);
      const std::int64_t cw = ch * f.game.w / f.game.h;
      c.video([&](platform::Video& v) {
        v.resize_client(c.index, static_cast<int>(cw), static_cast<int>(ch));
      });
    }
  }
  // For an existing window, width and height change the game size. The client is resized only when
  // both dimensions are positive, and an unchanged size does nothing.
  if (f.created) {
    if (!width && !height) return true;
    display::Size game = f.game;
    if (width) game.w = *width;
    if (height) game.h = *height;
    if (game == f.game) return true;
    c.main([&](display::ScreenModes& m) {
      m.window(c.index).game = game;
      if (game.w > 0 && game.h > 0) m.video().resize_client(c.index, game.w, game.h);
    });
    f.game = game;
    return true;
  }
  // From here the window does not exist yet. Its position resets to 0,0, missing dimensions
  // default to 128×128, and a title is required.
  WindowScriptState& ws = c.desk.windows[static_cast<std::size_t>(c.index)];
  ws.window_x = ws.window_y = 0;
  const display::Size game{width.value_or(128), height.value_or(128)};
  if (!s.given(kTitle)) {
    c.in.messages().show_message_args_at(msg::kWindowNeedsTitle, true, c.in.command_name(c.slot));
    result = Step::kError;
    return false;
  }
  const std::string title = bounded_title(s.text(kTitle));
  bool made = false;
  c.main([&](display::ScreenModes& m) {
    // Windows other than the main window are shown as soon as they are made.
    made = m.create_window(c.index, title, game);
    if (made && c.index > 0) m.video().show_window(c.index, true);
  });
  if (!made) {
    result = Step::kError;
    return false;
  }
  // The script state is reset only after a successful creation, and the composer's shown flag is
  // set for windows above 0.
  ws = WindowScriptState{};
  if (c.desk.composer != nullptr && c.index > 0) c.desk.composer->screen(c.index).shown = 1;
  f.created = true;
  f.game = game;
  return true;
}

// Step 12: the layer set the window shows.
Step show_layer_set(Call& c) {
  using namespace window_set;
  // The written path is resolved against the display tree's base path. The previous root loses its
  // window-root flag before the new group is looked up.
  std::string resolved;
  const std::string_view written = c.s().text(kLayerSet);
  if (image::resolve_path(resolved, written, c.in.trees().display.base_path, false,
                          c.in.messages()) == image::PathKind::kError)
    return Step::kError;
  image::LayerLinks& links = c.in.trees().links;
  image::ObjectNode*& root = links.window_roots[static_cast<std::size_t>(c.index)];
  if (root != nullptr && root->layer != nullptr) root->layer->is_window_root = 0;
  image::ObjectNode* node = image::find_node(c.in.trees().display.top, resolved,
                                             image::NodeKind::kGroup, c.in.messages());
  if (node == nullptr) {
    if (!c.in.quitting()) report_missing_layer(c.in, c.slot, written);
    return Step::kError;
  }
  root = node;
  if (node->layer != nullptr) node->layer->is_window_root = 1;
  image::mark_dirty(*node);
  // A layer set of size 0×0 shows the box message, clears the window's root and its composer view,
  // and makes the interpreter quit.
  if (node->layer == nullptr || node->layer->width() == 0 || node->layer->height() == 0) {
    if (c.desk.box) c.desk.box(std::string(kEmptyLayerSet));
    root = nullptr;
    if (c.desk.composer != nullptr) c.desk.composer->show(c.index, nullptr);
    c.in.set_quit();
    return Step::kError;
  }
  if (c.desk.composer != nullptr) {
    c.desk.composer->show(c.index, node);
    c.desk.composer->screen(c.index).shown = 1;
  }
  refresh_whole(*node);
  return Step::kNext;
}

// A leaf of the display tree named by keyword k; null after a message.
image::ObjectNode* named_leaf(Call& c, std::size_t k) {
  bool failed = false;
  // When find_leaf reports failure itself (`failed`), no second message is shown here.
  image::ObjectNode* node = find_leaf(c.in, c.s().text(k), failed);
  if (node == nullptr && !failed) report_missing_layer(c.in, c.slot, c.s().text(k));
  return node;
}

// Step 14: the main window's shape from the layer's non-black pixels.
// 1 when it cannot be made; the window keeps its shape.
int set_window_shape(Call& c, const image::Layer& layer) {
  // Returns -1 when the layer has no pixels, when the runs cannot be built, or when the region is
  // not applied, and 0 otherwise. The region always goes to window 0, whatever c.index is.
  std::vector<platform::ShapeRect> rects;
  if (layer.image.pixels.empty() ||
      !input::build_shape_runs(layer.image.pixels.data(), layer.width(), layer.height(), rects))
    return -1;
  bool applied = false;
  c.video([&](platform::Video& v) { applied = v.apply_window_region(0, rects); });
  return applied ? 0 : -1;
}

Step attach_bar(Call& c, std::string_view written);

// Steps run in this order: size/create, title, alpha, shown, position, stacking,
// maximise/minimise/close, flash, layer set, menu bar, shape, drag layer, maximise box,
// foreground, screen mode, show state, maximise and sizing border. A step that errs or waits
// returns at once; earlier steps stay applied and later ones are skipped.
Step apply_window_set(Call& c) {
  using namespace window_set;
  const vm::ValueSlots& s = c.s();
  WindowFacts f = facts(c);
  Step result = Step::kNext;
  if (!size_and_create(c, f, result)) return result;
  WindowScriptState& ws = c.desk.windows[static_cast<std::size_t>(c.index)];
  // Also runs right after creation, where the title was already passed to create_window.
  if (s.given(kTitle)) {
    const std::string title = bounded_title(s.text(kTitle));
    c.main([&](display::ScreenModes& m) {
      m.window(c.index).title = title;
      m.video().set_title(c.index, platform::cp932_to_utf8(title));
    });
  }
  // Alpha is only stored in the script state, where WINDOW_GET reads it back.
  if (s.given(kAlpha)) ws.window_alpha = saturate32(s.integer(kAlpha));
  if (s.given(kShown) && c.desk.composer != nullptr) {
    std::uint8_t& shown = c.desk.composer->screen(c.index).shown;
    // Only a change of the low byte reaches the video code. The byte is read as signed, so 128–255
    // hide the window; 255, for example, is -1.
    const std::uint8_t value = s.low_byte(kShown);
    if (value != shown) {
      shown = value;
      c.video(
          [&](platform::Video& v) { v.show_window(c.index, static_cast<std::int8_t>(value) > 0); });
    }
  }
  // Either coordinate moves the window; the other keeps its stored value.
  if (s.given(kX) || s.given(kY)) {
    if (s.given(kX)) ws.window_x = saturate32(s.integer(kX));
    if (s.given(kY)) ws.window_y = saturate32(s.integer(kY));
    c.video([&](platform::Video& v) { v.move_window(c.index, ws.window_x, ws.window_y); });
  }
  if (s.given(kStacking)) {
    const std::int64_t v = s.integer(kStacking);
    // Stacking 1 makes the window topmost. Every other value first clears topmost, then 0 raises
    // the window to the top, 2 sends it to the bottom and 3 puts it behind the main window.
    if (c.index == 0 && v == kBehindMain) return c.refuse(msg::kWindowValueRefused, kStacking);
    c.video([&](platform::Video& video) {
      using platform::Stacking;
      if (v == 1) {
        video.set_stacking(c.index, Stacking::kTopmost);
        return;
      }
      video.set_stacking(c.index, Stacking::kNotTopmost);
      if (v == 0) video.set_stacking(c.index, Stacking::kTop);
      if (v == 2) video.set_stacking(c.index, Stacking::kBottom);
      if (v == kBehindMain) video.set_stacking(c.index, Stacking::kBehindMain);
    });
  }
  if (s.given(kAllowMaximise) || s.given(kAllowMinimise) || s.given(kCloseState)) {
    // A close state above 2 on the main window still applies the maximise/minimise permissions,
    // leaves the close state unchanged, then refuses the command.
    if (c.index == 0 && s.given(kCloseState) && s.low_byte(kCloseState) > kMainCloseStateLimit) {
      c.main([&](display::ScreenModes& m) {
        if (s.given(kAllowMaximise)) m.window(0).allow_maximise = s.low_byte(kAllowMaximise);
        if (s.given(kAllowMinimise)) m.window(0).allow_minimise = s.low_byte(kAllowMinimise);
      });
      return c.refuse(msg::kWindowValueRefused, kCloseState);
    }
    c.main([&](display::ScreenModes& m) {
      display::WindowState& w = m.window(c.index);
      if (s.given(kAllowMaximise)) w.allow_maximise = s.low_byte(kAllowMaximise);
      if (s.given(kAllowMinimise)) w.allow_minimise = s.low_byte(kAllowMinimise);
      if (s.given(kCloseState)) w.close_state = s.low_byte(kCloseState);
    });
  }
  if (s.given(kFlash) && s.integer(kFlash) > 0)
    c.video([&](platform::Video& v) { v.flash_window(c.index); });
  if (s.given(kLayerSet)) {
    const Step step = show_layer_set(c);
    if (step != Step::kNext) return step;
  }
  if (s.given(kMenuBar)) {
    const Step step = attach_bar(c, s.text(kMenuBar));
    if (step != Step::kNext) return step;
  }
  if (s.given(kShape)) {
    image::ObjectNode* node = named_leaf(c, kShape);
    if (node == nullptr) return Step::kError;
    // A missing layer or a shape that cannot be applied ends the turn with kWait rather than an
    // error.
    if (node->layer == nullptr || set_window_shape(c, *node->layer) != 0) return Step::kWait;
  }
  if (s.given(kDragLayer)) {
    image::ObjectNode* node = named_leaf(c, kDragLayer);
    if (node == nullptr) return Step::kError;
    // test_drag_press reads this node on mouse presses.
    c.in.trees().links.drag_layer = node;
  }
  // The maximise box: the window code's permission decides what maximising does.
  if (s.given(kMaximiseBox) && !f.full_screen)
    c.main([&](display::ScreenModes& m) {
      // Skipped in full screen; 1 allows maximising and any other value forbids it.
      m.window(c.index).allow_maximise = s.integer(kMaximiseBox) == 1 ? 1 : 0;
    });
  if (s.given(kForeground) && s.integer(kForeground) == 1)
    c.video([&](platform::Video& v) { v.activate_window(c.index); });
  // Main window only. A result of 1 from set_screen_mode triggers a full refresh of the main
  // window's root.
  if (s.given(kScreenMode) && c.index == 0) {
    int changed = 0;
    c.main([&](display::ScreenModes& m) { changed = m.set_screen_mode(s.low_byte(kScreenMode)); });
    image::ObjectNode* root = c.in.trees().links.window_roots[0];
    if (changed == 1 && root != nullptr) refresh_whole(*root);
  }
  if (s.given(kShowState)) {
    // 0 restores and repaints, 2 minimises, any other positive value minimises and hides, and
    // negative values do nothing.
    const std::int64_t v = s.integer(kShowState);
    c.main([&](display::ScreenModes& m) {
      platform::Video& video = m.video();
      if (v == 0) {
        video.restore_window(c.index);
        m.request_repaint(c.index);
      } else if (v == 2) {
        video.minimise_window(c.index);
      } else if (v > 0) {
        video.minimise_window(c.index);
        video.show_window(c.index, false);
      }
    });
  }
  if (s.given(kMaximise)) {
    // Toggles on the screen modes' maximised state, whatever the window index.
    c.main([&](display::ScreenModes& m) {
      if (!m.maximised())
        m.video().maximise_window(c.index);
      else
        m.video().restore_window(c.index);
    });
  }
  if (s.given(kSizingBorder) && !f.full_screen) {
    const bool on = s.integer(kSizingBorder) != 0;
    c.video([&](platform::Video& v) { v.set_resizable(c.index, on); });
  }
  return Step::kNext;
}

}  // namespace

// Defined with the menu commands.
Step attach_menu_bar(vm::Interpreter& in, DesktopServices& desk, std::string_view written,
                     int window);

namespace {
Step attach_bar(Call& c, std::string_view written) {
  return attach_menu_bar(c.in, c.desk, written, c.index);
}
}  // namespace

Step cmd_window_set(vm::Interpreter& in) {
  // The index is checked before services, so a bad index is an error even without a desktop.
  if (!in.decode_arguments()) return Step::kError;
  DesktopServices* desk = desktop(in);
  const std::optional<int> index = window_index(in, qbn::kSlotWindowSet, window_set::kWindow);
  if (!index) return Step::kError;
  if (desk == nullptr) return Step::kNext;
  Call c{in, *desk, qbn::kSlotWindowSet, *index};
  return apply_window_set(c);
}

Step cmd_window_hide(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  constexpr std::size_t kWindow = 0;
  // Without a window keyword the command does nothing.
  if (!in.slots().given(kWindow)) return Step::kNext;
  const std::optional<int> index = window_index(in, qbn::kSlotWindowHide, kWindow);
  if (!index) return Step::kError;
  DesktopServices* desk = desktop(in);
  Call c{in, *desk, qbn::kSlotWindowHide, *index};
  // Window 0 is always refused, and the message names the keyword's value.
  if (*index == 0) return c.refuse(msg::kMainWindowCannotHide, kWindow);
  if (desk != nullptr) c.video([&](platform::Video& v) { v.show_window(c.index, false); });
  return Step::kNext;
}

Step cmd_window_get(vm::Interpreter& in) {
  using namespace window_get;
  if (!in.decode_arguments()) return Step::kError;
  const std::optional<int> index = window_index(in, qbn::kSlotWindowGet, kWindow);
  if (!index) return Step::kError;
  DesktopServices* desk = desktop(in);
  if (desk == nullptr) return Step::kNext;
  Call c{in, *desk, qbn::kSlotWindowGet, *index};
  const vm::ValueSlots& s = in.slots();
  WindowFacts f = facts(c);
  // A window that does not exist gets its result cleared. The command fails only when clearing
  // fails while the interpreter is quitting; `number` uses the same rule.
  if (!f.created) return clear_result(in, kResult) || !in.quitting() ? Step::kNext : Step::kError;
  WindowScriptState& ws = desk->windows[static_cast<std::size_t>(c.index)];
  auto number = [&](std::int64_t v) {
    return store_number(in, kResult, v) || !in.quitting() ? Step::kNext : Step::kError;
  };
  if (s.given(kExists)) return number(1);
  if (s.given(kAlpha)) return number(ws.window_alpha);
  if (s.given(kShown))
    return number(desk->composer != nullptr ? desk->composer->screen(c.index).shown : 1);
  if (s.given(kActive)) {
    std::uint8_t active = 0;
    c.main([&](display::ScreenModes& m) { active = m.window(c.index).active; });
    return number(active);
  }
  if (s.given(kTitle)) {
    const vm::VariableReference& r = s.reference(kResult);
    // A title is written only into a text variable; any other target is left alone.
    if (in.variables().value_type(r.variable) != vm::ValueType::kText) return Step::kNext;
    std::string title;
    c.main([&](display::ScreenModes& m) { title = m.window(c.index).title; });
    in.variables().set_text(r.variable, r.element, title);
    return Step::kNext;
  }
  if (s.given(kX) || s.given(kY)) {
    // The position is read from the video code, starting from the stored values. Only the
    // coordinate asked for is written back to the script state.
    int x = ws.window_x, y = ws.window_y;
    c.video([&](platform::Video& v) { v.window_position(c.index, x, y); });
    if (s.given(kX)) {
      ws.window_x = x;
      return number(x);
    }
    ws.window_y = y;
    return number(y);
  }
  if (s.given(kWidth)) return number(f.game.w);
  if (s.given(kHeight)) return number(f.game.h);
  if (s.given(kClientWidth) || s.given(kClientHeight)) {
    // The game size is the answer unless view_size changes w and h.
    int w = f.game.w, h = f.game.h;
    c.video([&](platform::Video& v) { v.view_size(c.index, w, h); });
    return number(s.given(kClientWidth) ? w : h);
  }
  if (s.given(kFullScreen)) return number(f.full_screen ? 1 : 0);
  if (s.given(kMaximised)) return number(f.maximised ? 1 : 0);
  if (s.given(kMonitor)) {
    int monitor = 0;
    c.main([&](display::ScreenModes& m) { monitor = m.display_index(); });
    return number(monitor);
  }
  if (s.given(kMinimised)) {
    bool minimised = false;
    c.video([&](platform::Video& v) { minimised = v.window_minimised(c.index); });
    return number(minimised ? 1 : 0);
  }
  return Step::kNext;
}

// Adds the x and y of each layer from the drag layer up to, but not including, the tree's root.
// For example, a drag layer at 10,5 inside a group at 100,50 gives 110,55. On a hit, drag_request
// stores window + 1, so window 0 is stored as 1.
void test_drag_press(vm::Interpreter& in, DesktopServices& desk, int window, std::int32_t mouse_x,
                     std::int32_t mouse_y) {
  const image::ObjectNode* node = in.trees().links.drag_layer;
  if (node == nullptr || node->layer == nullptr || node->layer->image.pixels.empty()) return;
  std::int64_t x0 = 0, y0 = 0;
  for (const image::ObjectNode* n = node; n != nullptr && n->parent != nullptr; n = n->parent) {
    if (n->layer == nullptr) continue;
    x0 += n->layer->x;
    y0 += n->layer->y;
  }
  if (input::drag_hit(mouse_x, mouse_y, x0, y0, node->layer->width(), node->layer->height(),
                      node->layer->image.pixels.data()))
    desk.drag_request = static_cast<std::uint8_t>(window + 1);
}

}  // namespace mireta::commands
