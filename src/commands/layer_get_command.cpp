// LAYER_GET: one property, a pixel or an edge of a layer into a variable.
#include <optional>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "image/layer.h"
#include "image/object_trees.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using namespace image;  // the commands work on the layer model throughout
namespace {

enum Keyword : std::size_t {
  kName = 0,
  kNumber = 1,
  kExists = 2,
  kMaskName = 10,
  kWindowColour = 23,
  kWindowAlpha = 24,
  kWindowPixel = 25,
  kLocalColour = 26,
  kEdge = 27,
  kResult = 30,
  kPointX = 31,
  kPointY = 32,
};

// The selectors in the order in which the first one given decides.
constexpr std::size_t kSelectorOrder[] = {2,  3,  4,  9,  10, 11, 5,  6,  7,  12, 13, 14, 15, 16,
                                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// Reads a plain numeric property by selector number; selectors 10 and 23 to 27 are handled by
// their callers, and any unlisted selector yields 0.
std::int64_t property(const ObjectNode& node, std::size_t selector) {
  const Layer& l = *node.layer;
  switch (selector) {
    case 2:
      // The existence selector answers 1 because the command only reaches this point for a node
      // with a layer.
      return 1;
    case 3:
      return l.visible;
    case 4:
      return l.opacity;
    case 9:
      return l.mask_threshold;
    case 11:
      return l.mask_softness;
    case 5:
      return l.x;
    case 6:
      return l.y;
    case 7:
      return node.order_key;
    case 12:
      return l.blend_mode;
    case 13:
      return l.width();
    case 14:
      return l.height();
    case 15:
      return l.x_hundredths;
    case 16:
      return l.y_hundredths;
    case 17:
      return l.scale_x;
    case 18:
      return l.scale_y;
    case 19:
      return l.gpu_value_1;
    case 20:
      return l.gpu_value_2;
    case 21:
      return l.gpu_value_3;
    case 22:
      return l.gpu_kind;
    case 28:
      return l.user_value_1;
    case 29:
      return l.user_value_2;
    default:
      return 0;
  }
}

// The pixel at a point of the layer, or nullopt outside it.
std::optional<std::uint32_t> pixel_at(const Layer& l, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= l.width() || y >= l.height()) return std::nullopt;
  return l.image.pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

// Drops the top byte, so 0x80FF0000 becomes 0xFF0000.
std::int64_t colour_of(std::uint32_t bgra) {
  return bgra & 0xFFFFFF;
}

// Keywords 23-25: the mouse in the window the selector names, moved into
// the layer by its own and every ancestor's position.
std::int64_t window_point(vm::Interpreter& in, const ObjectNode& node, std::size_t selector) {
  const vm::ValueSlots& s = in.slots();
  const std::int64_t window = s.integer(selector);
  // Only windows 0 to 3 are accepted; any other number answers -1 without reading the mouse.
  if (window < 0 || window > 3) return -1;
  std::int64_t x = 0, y = 0;
  ImageCommandServices* services = commands::services(in);
  // Without a mouse service the point starts at 0,0, and the point keywords can replace either
  // coordinate.
  if (services != nullptr && services->mouse_position)
    services->mouse_position(static_cast<int>(window), x, y);
  if (s.given(kPointX)) x = s.integer(kPointX);
  if (s.given(kPointY)) y = s.integer(kPointY);
  // Subtracts the position of the node and of each ancestor with a layer: mouse x 100 in a layer
  // at 30 inside a set at 20 gives local x 50.
  for (const ObjectNode* n = &node; n != nullptr; n = n->parent) {
    if (n->layer == nullptr) continue;
    x -= n->layer->x;
    y -= n->layer->y;
  }
  const auto pixel = pixel_at(*node.layer, x, y);
  if (!pixel) return -1;
  if (selector == kWindowColour) return colour_of(*pixel);
  // The alpha selector takes the top byte; the pixel selector returns the whole 32-bit value.
  if (selector == kWindowAlpha) return *pixel >> 24;
  return *pixel;
}

// Keyword 27: the first or last row or column holding a pixel with alpha.
std::int64_t edge(const Layer& l, std::int64_t side) {
  // Sides 1 and 2 scan rows from the top and bottom, 3 and 4 columns from the left and right; any
  // other side answers 0.
  if (side < 1 || side > 4) return 0;
  const bool rows = side <= 2, forward = side == 1 || side == 3;
  const std::int32_t outer = rows ? l.height() : l.width();
  const std::int32_t inner = rows ? l.width() : l.height();
  for (std::int32_t i = 0; i < outer; ++i) {
    // Backward scans start at the far line, so in a layer 10 high side 2 checks row 9 first.
    const std::int32_t line = forward ? i : outer - 1 - i;
    for (std::int32_t j = 0; j < inner; ++j) {
      const std::uint32_t p = rows ? l.image.pixel(j, line) : l.image.pixel(line, j);
      if ((p >> 24) != 0) return line;
    }
  }
  // -1 means no pixel had a nonzero top byte, including an empty layer.
  return -1;
}

std::optional<std::int64_t> selected_value(vm::Interpreter& in, const ObjectNode& node,
                                           std::size_t selector) {
  const vm::ValueSlots& s = in.slots();
  switch (selector) {
    case kWindowColour:
    case kWindowAlpha:
    case kWindowPixel:
      return window_point(in, node, selector);
    case kLocalColour: {
      for (std::size_t k : {kPointX, kPointY}) {
        // The local colour needs both point keywords; the message names the first one missing, and
        // nullopt makes the command fail.
        if (s.given(k)) continue;
        in.messages().show_message_args_at(msg::kPointNeedsBothKeywords, true,
                                           in.command_name(qbn::kSlotLayerGet),
                                           commands::keyword_name(in, qbn::kSlotLayerGet, k));
        return std::nullopt;
      }
      const auto pixel = pixel_at(*node.layer, s.integer(kPointX), s.integer(kPointY));
      // A point outside the layer answers -1, not a colour.
      return pixel ? colour_of(*pixel) : -1;
    }
    case kEdge:
      // The side is read from the x point keyword's slot.
      return edge(*node.layer, s.integer(kPointX));
    default:
      return property(node, selector);
  }
}

}  // namespace

vm::Step cmd_layer_get(vm::Interpreter& in) {
  if (!in.decode_arguments()) return vm::Step::kError;
  auto target = commands::layer_target(in, kName, kNumber);
  if (!target) return vm::Step::kError;
  const ObjectNode* node = commands::find_target(in, *target);
  if (node == nullptr && in.quitting()) return vm::Step::kError;
  const vm::ValueSlots& s = in.slots();
  // Without a result variable there is nowhere to put an answer, so the command does nothing after
  // the lookup.
  if (!s.given(kResult)) return vm::Step::kNext;
  if (node == nullptr || node->layer == nullptr)
    return vm::next_or_error(commands::clear_result(in, kResult));
  // Only the first selector given in kSelectorOrder is used, so giving both 3 and 5 answers the
  // visibility.
  for (std::size_t selector : kSelectorOrder) {
    if (!s.given(selector)) continue;
    if (selector == kMaskName)
      return vm::next_or_error(commands::store_text(in, kResult, node->layer->mask_name));
    const auto value = selected_value(in, *node, selector);
    if (!value) return vm::Step::kError;
    return vm::next_or_error(commands::store_number(in, kResult, *value));
  }
  // No selector given stores 0.
  return vm::next_or_error(commands::store_number(in, kResult, 0));
}

}  // namespace mireta::commands
