// The layer record carried by every display node, shared by reference count,
// and the display-tree operations that create, mark and delete layers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "image/object_node.h"
#include "image/pixel_image.h"

namespace mireta {
class Messages;
}

namespace mireta::image {

inline constexpr std::size_t kLayerTextLimit = 260;

struct FrameSequence;  // frame_sequence.h

struct Rect64 {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Grows r to hold `by` as well.
void widen(Rect64& r, const Rect64& by);

struct Layer {
  std::uint8_t is_window_root = 0;
  std::uint8_t is_message_layer = 0;
  std::int32_t dirty_count = 0;
  Rect64 present_rect;
  Rect64 dirty_rect;
  std::uint8_t dirty = 0;
  std::uint8_t full_refresh = 0;
  std::uint8_t needs_present = 0;
  std::uint8_t drawn = 0;
  std::string mask_name;
  std::int64_t ref_count = 1;
  std::int64_t user_value_1 = 0, user_value_2 = 0;
  std::int64_t x = 0, y = 0;
  PixelImage image;  // width, height, per_pixel_alpha, pixels, gif_frames
  std::int16_t opacity = 256;
  std::int16_t mask_threshold = 256;
  std::int16_t mask_softness = 0;
  std::uint8_t blend_mode = 0;
  std::uint8_t visible = 1;
  std::uint8_t pending_visible = 0;
  std::uint8_t pending_visible_set = 0;
  std::int16_t pending_opacity = 0;
  std::uint8_t pending_opacity_set = 0;
  std::uint8_t reuse_buffer = 0;
  std::shared_ptr<FrameSequence> frame_sequence;  // attached by the frame-sequence commands
  std::uint8_t gpu_kind = 0;
  std::int64_t x_hundredths = 0, y_hundredths = 0;
  std::int64_t scale_x = 10000, scale_y = 10000;
  std::int64_t origin_x = 0, origin_y = 0;
  std::int64_t gpu_value_1 = 0, gpu_value_2 = 0, gpu_value_3 = 0;
  float angle_x = 0, angle_y = 0, angle_z = 0;
  std::int32_t tint_level = 128;
  std::int32_t tint_colour = 0x808080;
  std::uint8_t user_flag = 0;
  std::string second_source_name;
  std::int16_t fade_level = 0;
  std::string image_file;
  std::array<float, 3> gpu_factors = {1.0f, 1.0f, 1.0f};
  std::uint8_t gpu_flag = 1;

  std::int32_t width() const { return image.width; }
  std::int32_t height() const { return image.height; }
};

// Stores `value` in one of the layer's name fields; false (unchanged) when
// it is longer than 260 bytes.
bool set_layer_text(std::string& field, std::string_view value);

// Links held elsewhere that name display nodes; deleting a node clears them.
struct LayerLinks {
  std::array<ObjectNode*, 4> window_roots{};  // the layer set each window shows
  ObjectNode* message_target = nullptr;       // message-text layer
  ObjectNode* capture_layer = nullptr;        // GPU capture designation
  ObjectNode* drag_layer = nullptr;           // windows are moved by dragging it
};

// Calls out of the layer code; any may be left empty.
struct LayerHooks {
  std::function<void(Layer&)> release_gpu;  // before a layer is freed
  std::function<void()> display_changed;
};

Layer* new_layer(ObjectNode& node);
// The node's previous layer is released when no other node keeps it.
void share_layer(ObjectNode& node, Layer& layer, const LayerHooks& hooks = {});

// Unlinks and frees a display leaf; the layer is freed when no node keeps it.
void delete_layer_node(ObjectNode& node, LayerLinks& links, const LayerHooks& hooks);
// Deletes every descendant, deepest first in each branch, then the group.
void delete_layer_subtree(ObjectNode& group, LayerLinks& links, const LayerHooks& hooks);

// A group node with a cleared picture of width x height, marked for a full redraw.
Layer* create_layer_set(ObjectNode& top, std::string_view path, std::int32_t width,
                        std::int32_t height, std::int64_t order_key, Messages& messages);

// Records the area the node's layer covers in each layer set above it: every
// change of a layer's picture or area is reported here.
void mark_dirty(ObjectNode& node);
// Marks the node's layer and each ancestor's for recomposition.
void mark_tree_dirty(ObjectNode& node);

// Applies the pending visibility and opacity of `first` and its siblings
// (and their descendants).
void apply_pending_properties(ObjectNode* first, const LayerHooks& hooks);

}  // namespace mireta::image
