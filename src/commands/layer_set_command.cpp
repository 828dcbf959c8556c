// LAYER_SET: finds or creates the layer, then applies its keywords in the
// command's fixed order.
#include <algorithm>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_set_steps.h"
#include "display/compositor.h"
#include "image/image_loader.h"
#include "image/object_trees.h"

namespace mireta::commands {

using namespace image;  // the commands work on the layer model throughout
namespace layer_set {
namespace {

// Index into the interpreter's switch table; 0 there makes a missing layer with no file a silent
// no-op.
constexpr std::size_t kMissingLayerSwitch = 1;  // SWITCH_SET keyword 2
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Returns -1 so a caller can return the report as its own error code.
int report(Call& c, std::uint32_t number) {
  c.in.messages().show_message_args_at(number, true, c.in.command_name(qbn::kSlotLayerSet));
  return -1;
}

// The key of a new node: keyword 6's operator on 1 (at least 1), else the number.
std::int64_t creation_key(const Call& c) {
  // With an order keyword the new node's key is that keyword's operator applied to 1, raised to at
  // least 1; otherwise the number keyword is the key.
  if (c.given(kOrder)) return std::max<std::int64_t>(1, commands::operated(c.s, kOrder, 1));
  return c.s.integer(kNumber);
}

int create_layer_set_node(Call& c) {
  if (c.given(kFile) || c.given(kShare)) return report(c, msg::kFileForLayerSet);
  // Without width, height and a key there is no set to create, so the command ends without error.
  if (!c.given(kWidth) || !c.given(kHeight) || !(c.given(kOrder) || c.given(kNumber))) return 1;
  Layer* layer = create_layer_set(
      c.in.trees().display.top, c.target.resolved, commands::saturate32(c.s.integer(kWidth)),
      commands::saturate32(c.s.integer(kHeight)), creation_key(c), c.in.messages());
  if (layer == nullptr) return -1;
  // The node is looked up again because creation returns the layer, and the later steps work on
  // the node.
  c.node =
      find_node(c.in.trees().display.top, c.target.resolved, NodeKind::kGroup, c.in.messages());
  return c.node != nullptr ? 0 : -1;
}

int create_leaf(Call& c) {
  vm::Interpreter& in = c.in;
  if (!c.given(kFile) && !c.given(kShare)) {
    // With neither a file nor a shared layer there is nothing to build; the switch decides between
    // a silent return and a message.
    if (in.settings().switches[kMissingLayerSwitch] == 0) return 1;
    in.messages().show_message_args_at(msg::kLayerMissing, true,
                                       in.command_name(qbn::kSlotLayerSet), c.target.written);
    return -1;
  }
  if (!c.given(kOrder) && !c.given(kNumber)) return report(c, msg::kNoOrderKey);
  // The shared layer is looked up first, so that a missing one leaves no
  // node without a layer behind.
  ObjectNode* shared = nullptr;
  // The share keyword is consulted only when no file is given, so a file wins when both are
  // present.
  if (!c.given(kFile)) {
    bool failed = false;
    shared = commands::find_leaf(in, c.s.text(kShare), failed);
    if (failed) return -1;
    if (shared == nullptr || shared->layer == nullptr) {
      commands::report_missing_layer(in, qbn::kSlotLayerSet, c.s.text(kShare));
      return -1;
    }
  }
  c.node =
      create_node(in.trees().display.top, c.target.resolved, false, creation_key(c), in.messages());
  if (c.node == nullptr) return -1;
  if (shared != nullptr) {
    // The new node either uses the other leaf's layer or gets a fresh layer of its own.
    share_layer(*c.node, *shared->layer);
  } else {
    new_layer(*c.node);
  }
  return 0;
}

// 0 a node with a layer to work on, 1 nothing to do, -1 error.
int find_or_create(Call& c) {
  c.node = commands::find_target(c.in, c.target);
  if (c.node == nullptr && c.in.quitting()) return -1;
  // A node that has no layer is left alone and the command ends quietly.
  if (c.node != nullptr && c.node->layer == nullptr) return 1;
  if (c.node != nullptr) {
    c.existed = true;
    if (c.given(kOrder)) {
      // The operator runs on the node's current key and the result is kept at 1 or more.
      set_order_key(*c.node,
                    std::max<std::int64_t>(1, commands::operated(c.s, kOrder, c.node->order_key)));
      c.changed = true;
    }
    return 0;
  }
  // A missing node is created by kind: a layer set from a size, a leaf from a file or a shared
  // layer.
  return c.target.is_group ? create_layer_set_node(c) : create_leaf(c);
}

// Builds a 1x1 picture holding kTransparentPixel, used when the file name is empty or no loader
// exists.
void make_transparent_picture(PixelImage& image) {
  image.pixels.assign(pixel_buffer_size(1, 1), 0);
  image.width = image.height = 1;
  image.per_pixel_alpha = 1;
  image.set_pixel(0, 0, kTransparentPixel);
}

void copy_corner(const PixelImage& from, PixelImage& to) {
  const std::int32_t w = std::min(from.width, to.width);
  const std::int32_t h = std::min(from.height, to.height);
  // Copies the overlapping top-left block, four bytes per pixel: a 10x10 source into a 4x20 target
  // copies 4 columns of 10 rows.
  for (std::int32_t y = 0; y < h; ++y) std::copy_n(from.row(y), std::size_t{4} * w, to.row(y));
}

}  // namespace

void mark_area(Call& c) {
  // A layer set marks its whole tree, a leaf only its own area.
  if (c.node->is_group) {
    mark_tree_dirty(*c.node);
  } else {
    image::mark_dirty(*c.node);
  }
}

int load_file(Call& c) {
  if (!c.given(kFile)) return 0;
  if (c.target.is_group) return report(c, msg::kFileForLayerSet);
  Layer& layer = c.layer();
  // The old area is marked before the picture changes, so what it covered is redrawn.
  image::mark_dirty(*c.node);
  // The stored file name is cleared first; after the transparent picture it stays empty, since
  // found is never filled.
  layer.image_file.clear();
  PixelImage picture;
  std::string found;
  ImageCommandServices* services = commands::services(c.in);
  if (c.s.text(kFile).empty() || services == nullptr || services->loader == nullptr) {
    make_transparent_picture(picture);
  } else if (services->loader->load_image_file(picture, c.s.text(kFile), found) != 0) {
    // A load failure sets the quit flag and leaves the old picture and the cleared name in place.
    c.in.set_quit();
    return -1;
  }
  layer.image = std::move(picture);
  set_layer_text(layer.image_file, found);
  c.changed = true;
  return 0;
}

int resize_leaf(Call& c) {
  if (!c.given(kWidth)) return 0;
  // A leaf is resized only together with a file in the same command, and only after load_file has
  // run.
  if (!c.given(kFile)) return report(c, msg::kResizeWithoutFile);
  if (!c.given(kHeight)) return report(c, msg::kResizeWithoutSize);
  const std::int64_t w = c.s.integer(kWidth), h = c.s.integer(kHeight);
  if (w <= 0 || h <= 0) return report(c, msg::kResizeWithoutSize);
  Layer& layer = c.layer();
  image::mark_dirty(*c.node);
  PixelImage sized;
  if (!allocate_pixels(sized, commands::saturate32(w), commands::saturate32(h), {},
                       c.in.messages()))
    return -1;
  sized.width = static_cast<std::int32_t>(w);
  sized.height = static_cast<std::int32_t>(h);
  sized.per_pixel_alpha = layer.image.per_pixel_alpha;
  // The new buffer starts opaque black, and the old picture is copied over its corner: 8x8 resized
  // to 16x4 keeps the top-left 8x4 and fills the rest black.
  for (std::int32_t y = 0; y < sized.height; ++y)
    for (std::int32_t x = 0; x < sized.width; ++x) sized.set_pixel(x, y, kOpaqueBlack);
  copy_corner(layer.image, sized);
  layer.image = std::move(sized);
  // Marked again after the swap, so the new size is redrawn as well as the old one.
  image::mark_dirty(*c.node);
  return 0;
}

// One of width (keyword 7) and height (keyword 8) of an existing layer set.
// The buffer is replaced only when both sides are positive; a side of 0 or
// below is kept as 0, so the stored size never exceeds the buffer.
int resize_set_side(Call& c, bool width) {
  Layer& layer = c.layer();
  mark_tree_dirty(*c.node);
  const std::int32_t value =
      std::max(0, commands::saturate32(c.s.integer(width ? kWidth : kHeight)));
  const std::int32_t w = width ? value : layer.image.width;
  const std::int32_t h = width ? layer.image.height : value;
  if (w <= 0 || h <= 0) {
    (width ? layer.image.width : layer.image.height) = value;
    return 0;
  }
  if (!allocate_pixels(layer.image, w, h, {}, c.in.messages())) return -1;
  layer.image.width = w;
  layer.image.height = h;
  layer.full_refresh = 1;
  layer.dirty = 1;
  layer.dirty_rect = {0, 0, w - 1, h - 1};
  // The new buffer is cleared to all-zero bytes across w*h pixels, then the whole area is flagged
  // for a full refresh.
  std::fill_n(layer.image.pixels.begin(), std::size_t{4} * w * h, std::uint8_t{0});
  mark_tree_dirty(*c.node);
  LayerHooks hooks;
  // Pending properties are applied across the whole display tree before the set is composed again
  // through the service.
  apply_pending_properties(c.in.trees().display.top.first_child, hooks);
  ImageCommandServices* services = commands::services(c.in);
  if (services != nullptr && services->compose_layer_set)
    return services->compose_layer_set(*c.node) == 0 ? 0 : -1;
  return 0;
}

int resize_layer_set(Call& c) {
  if (c.given(kWidth) && resize_set_side(c, true) != 0) return -1;
  // Width is applied first, so a height step in the same command builds its buffer with the width
  // just stored.
  if (c.given(kHeight) && resize_set_side(c, false) != 0) return -1;
  return 0;
}

}  // namespace layer_set

vm::Step cmd_layer_set(vm::Interpreter& in) {
  using namespace layer_set;
  if (!in.decode_arguments()) return vm::Step::kError;
  auto target = commands::layer_target(in, kName, kNumber);
  if (!target) return vm::Step::kError;
  Call c{in, in.slots(), std::move(*target)};
  // Zero means a node with a layer to work on; 1 ends the command quietly and -1 fails it.
  if (const int found = find_or_create(c); found != 0)
    return found < 0 ? vm::Step::kError : vm::Step::kNext;
  set_tint_level(c);
  // The file is loaded before the alpha copy, so the copied alpha goes into the newly loaded
  // picture and its size is the one compared.
  if (load_file(c) != 0 || take_alpha_from(c) != 0) return vm::Step::kError;
  set_mask_name(c);
  set_pending(c);
  set_position(c);
  if (c.target.is_group) {
    // Only an existing set is resized here; a new set was already created at the given size.
    if (c.existed && resize_layer_set(c) != 0) return vm::Step::kError;
  } else if (resize_leaf(c) != 0) {
    return vm::Step::kError;
  }
  set_mask_and_blend(c);
  if (set_gpu_texture(c) != 0) return vm::Step::kError;
  set_capture(c);
  set_drawing_values(c);
  request_refresh(c);
  set_user_values(c);
  // Each step only raises changed, so one final mark and one display counter bump cover them all.
  if (c.changed) {
    if (ImageCommandServices* services = commands::services(in)) ++services->display_changes;
    image::mark_dirty(*c.node);
  }
  return vm::Step::kNext;
}

}  // namespace mireta::commands
