// Hand-built display trees for the compositor tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/layer.h"
#include "image/object_node.h"

namespace mireta::display::test {

// A layer set with children, all owned here; pixels filled with one colour.
class Scene {
 public:
  Scene(std::int32_t w, std::int32_t h) {
    root_.name = "W0";
    root_.is_group = 1;
    root_.layer = make_layer(w, h, 0);
    root_.layer->dirty = 0;
  }
  ~Scene() {
    for (auto* l : layers_) delete l;
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  image::ObjectNode& root() { return root_; }
  image::Layer& root_layer() { return *root_.layer; }

  // Appends a child (drawn above the earlier ones) at (x, y).
  image::ObjectNode& add(image::ObjectNode& parent, const std::string& name, std::int64_t x,
                         std::int64_t y, std::int32_t w, std::int32_t h, std::uint32_t colour,
                         bool group = false) {
    auto node = std::make_unique<image::ObjectNode>();
    node->name = name;
    node->is_group = group ? 1 : 0;
    node->layer = make_layer(w, h, colour);
    node->layer->x = x;
    node->layer->y = y;
    node->order_key = static_cast<std::int64_t>(nodes_.size());
    image::ObjectNode& ref = *node;
    ref.parent = &parent;
    ref.prev = parent.last_child;
    if (parent.last_child != nullptr) parent.last_child->next = &ref;
    if (parent.first_child == nullptr) parent.first_child = &ref;
    parent.last_child = &ref;
    ++parent.child_count;
    nodes_.push_back(std::move(node));
    return ref;
  }

  // Marks the whole root for recomposition, as a first frame does.
  void mark_all() {
    image::Layer& r = root_layer();
    r.dirty = 1;
    r.needs_present = 1;
    r.dirty_rect = {0, 0, r.width() - 1, r.height() - 1};
  }

 private:
  image::Layer* make_layer(std::int32_t w, std::int32_t h, std::uint32_t colour) {
    auto* l = new image::Layer;
    l->image.width = w;
    l->image.height = h;
    l->image.pixels.assign(image::pixel_buffer_size(w, h), 0);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) l->image.set_pixel(x, y, colour);
    layers_.push_back(l);
    return l;
  }

  image::ObjectNode root_;
  std::vector<std::unique_ptr<image::ObjectNode>> nodes_;
  std::vector<image::Layer*> layers_;
};

}  // namespace mireta::display::test
