// The CPU compositor: dirty-rectangle marking, recomposition of layer sets
// from their children with the row routines, and the per-frame reset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/layer.h"
#include "image/object_node.h"
#include "image/pixel_routines.h"

namespace mireta {
class Messages;
}

namespace mireta::display {

class WorkerPool;

// What a window shows (the fields the compositor and presenter use).
struct ScreenRecord {
  std::int32_t index = 0;
  std::int32_t width = 0, height = 0;
  std::uint8_t shown = 0;
  image::ObjectNode* root = nullptr;
  std::uint8_t has_content = 0;
};

// A mask name resolved against the display tree: a parse error stops
// composition; no layer means "draw without a mask".
struct MaskLookup {
  bool parse_error = false;
  image::ObjectNode* node = nullptr;
};
using MaskResolver = std::function<MaskLookup(const std::string& mask_name)>;

using MaskTable = std::array<std::int32_t, 256>;
// Opacity per mask value k for threshold t, softness s and layer opacity a.
MaskTable build_mask_table(int threshold, int softness, int opacity);

// Clears the per-frame marks of `first`, its siblings and all descendants.
void reset_frame_rects(image::ObjectNode* first);

inline constexpr std::int64_t kEmptyLow = 999999999;
inline constexpr image::Rect64 kEmptyRect{kEmptyLow, kEmptyLow, -kEmptyLow, -kEmptyLow};

class Compositor {
 public:
  Compositor(const image::PixelRoutines& routines, WorkerPool& pool, Messages& messages,
             MaskResolver resolver = {})
      : routines_(routines), pool_(pool), messages_(messages), resolver_(std::move(resolver)) {}

  // Per frame for each window: recomposes its root when marked. Returns 0,
  // or -1 when an error stopped composition.
  int compose_window(ScreenRecord& screen);
  // Recomposes one layer set (nested: inside another set). 0 or -1.
  int compose_layer_set(image::ObjectNode& node, bool nested);

 private:
  struct Geometry {
    std::int32_t src_x, src_y, dst_x, dst_y, span_w, span_h;
  };
  // One child's rows to draw onto the set's picture, or (without a child)
  // rows to clear. A set's draws are gathered and then run together as one
  // row job: the workers are handed one job per set instead of one per
  // child.
  struct Draw {
    image::RowFn row = nullptr;
    image::MaskRowFn masked = nullptr;  // with `mask`
    const image::Layer* child = nullptr;
    const image::Layer* mask = nullptr;
    std::size_t table = 0;  // index in tables_ of the mask's opacity table
    int opacity = 256;
    Geometry g{};
  };
  // Checks one child and gathers its draw; 0, or -1 after a message.
  int draw_child(image::ObjectNode& child, const image::Rect64& area);
  bool resolve_mask(image::ObjectNode& child, image::Layer*& mask, bool& failed);
  // Runs the gathered draws onto `target` in their order and forgets them.
  void run_draws(image::Layer& target);
  // Target rows [y0, y1) of one draw.
  void draw_rows(image::Layer& target, const Draw& d, std::int32_t y0, std::int32_t y1) const;

  const image::PixelRoutines& routines_;
  WorkerPool& pool_;
  Messages& messages_;
  MaskResolver resolver_;
  std::vector<Draw> draws_;
  std::vector<MaskTable> tables_;
};

}  // namespace mireta::display
