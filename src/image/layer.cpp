/*
 * Manages the layers attached to display nodes. A layer can be shared by several nodes, so
 * ref_count decides when it is freed. Deleting a node first clears every LayerLinks entry that
 * names it and recomputes its layer's root and message flags. Dirty marking records changed areas
 * up the parent chain for recomposition, and apply_pending_properties turns queued visibility and
 * opacity changes into dirty marks.
 */
#include "image/layer.h"

#include <algorithm>

#include "base/messages.h"

namespace mireta::image {
namespace {

void release_layer(Layer* layer, const LayerHooks& hooks) {
  if (hooks.release_gpu) hooks.release_gpu(*layer);
  layer->gpu_kind = 0;
  delete layer;
}

bool window_root_elsewhere(const LayerLinks& links, const Layer* layer) {
  return std::any_of(links.window_roots.begin(), links.window_roots.end(),
                     [layer](const ObjectNode* n) { return n != nullptr && n->layer == layer; });
}

// The links are cleared before the flags are recomputed, so the node being deleted no longer
// counts as a window root or message target of its layer.
void clear_links_to(ObjectNode& node, LayerLinks& links) {
  Layer* layer = node.layer;
  for (ObjectNode*& root : links.window_roots) {
    if (root == &node) root = nullptr;
  }
  if (links.message_target == &node) links.message_target = nullptr;
  if (links.capture_layer == &node) links.capture_layer = nullptr;
  if (links.drag_layer == &node) links.drag_layer = nullptr;
  if (layer == nullptr) return;
  // Another node sharing the layer may still be a root or the message target.
  layer->is_window_root = window_root_elsewhere(links, layer) ? 1 : 0;
  const bool message_elsewhere =
      links.message_target != nullptr && links.message_target->layer == layer;
  layer->is_message_layer = message_elsewhere ? 1 : 0;
}

}  // namespace

void widen(Rect64& r, const Rect64& by) {
  r.x0 = std::min(r.x0, by.x0);
  r.y0 = std::min(r.y0, by.y0);
  r.x1 = std::max(r.x1, by.x1);
  r.y1 = std::max(r.y1, by.y1);
}

bool set_layer_text(std::string& field, std::string_view value) {
  if (value.size() > kLayerTextLimit) return false;
  field.assign(value);
  return true;
}

Layer* new_layer(ObjectNode& node) {
  node.layer = new Layer;
  return node.layer;
}

void share_layer(ObjectNode& node, Layer& layer, const LayerHooks& hooks) {
  // Example: a node that already holds a layer with count 1 takes it to 2 and back to 1, so
  // nothing is freed.
  ++layer.ref_count;  // first, so sharing a node's own layer keeps it
  Layer* previous = node.layer;
  node.layer = &layer;
  if (previous != nullptr && --previous->ref_count <= 0) release_layer(previous, hooks);
}

void delete_layer_node(ObjectNode& node, LayerLinks& links, const LayerHooks& hooks) {
  // Runs while node.layer is still set, since clear_links_to needs it to recompute the layer's
  // flags.
  clear_links_to(node, links);
  unlink_node(node);
  if (Layer* layer = node.layer; layer != nullptr && --layer->ref_count <= 0) {
    release_layer(layer, hooks);
  }
  node.layer = nullptr;
  delete &node;
}

void delete_layer_subtree(ObjectNode& group, LayerLinks& links, const LayerHooks& hooks) {
  ObjectNode* child = group.first_child;
  while (child != nullptr) {
    // The next sibling is saved first, because the call below frees the child.
    ObjectNode* next = child->next;
    if (child->is_group) {
      delete_layer_subtree(*child, links, hooks);
    } else {
      delete_layer_node(*child, links, hooks);
    }
    child = next;
  }
  delete_layer_node(group, links, hooks);
}

Layer* create_layer_set(ObjectNode& top, std::string_view path, std::int32_t width,
                        std::int32_t height, std::int64_t order_key, Messages& messages) {
  ObjectNode* node = create_node(top, path, true, order_key, messages);
  if (node == nullptr) return nullptr;
  Layer* layer = new_layer(*node);
  if (!allocate_pixels(layer->image, width, height, {}, messages)) return nullptr;
  layer->image.width = width;
  layer->image.height = height;
  // The whole new picture is zeroed and becomes the dirty area, e.g. {0, 0, 639, 479} for 640 x
  // 480.
  std::fill_n(layer->image.pixels.begin(), std::size_t{4} * width * height, std::uint8_t{0});
  layer->full_refresh = 1;
  layer->dirty = 1;
  layer->dirty_rect = {0, 0, width - 1, height - 1};
  mark_tree_dirty(*node);
  return layer;
}

void mark_dirty(ObjectNode& node) {
  // Each step pairs a node with its parent and records the node's layer rectangle, in the parent's
  // coordinates, on the parent's layer. The walk continues to the top, so each ancestor receives
  // the area of the node just below it.
  for (ObjectNode* c = &node; c->parent != nullptr; c = c->parent) {
    ObjectNode* p = c->parent;
    if (c->layer == nullptr || p->layer == nullptr) continue;
    const Layer& cl = *c->layer;
    Layer& pl = *p->layer;
    // Skips a rectangle lying wholly right of, below, left of or above the parent's picture.
    // Example: a 30 x 40 layer at (10, 20) gives {10, 20, 39, 59}.
    if (cl.x >= pl.width() || cl.y >= pl.height()) continue;
    const Rect64 area{cl.x, cl.y, cl.x + cl.width() - 1, cl.y + cl.height() - 1};
    if (area.x1 < 0 || area.y1 < 0) continue;
    pl.needs_present = 1;
    // An existing dirty rectangle grows to include the area. Otherwise a new one starts, and
    // dirty_count counts it.
    if (pl.dirty) {
      widen(pl.dirty_rect, area);
    } else {
      pl.dirty_rect = area;
      pl.dirty = 1;
      ++pl.dirty_count;
    }
  }
}

void mark_tree_dirty(ObjectNode& node) {
  // Stops at the first node without a layer. A layer with no dirty marks yet gets a rectangle from
  // (0, 0) to its own far corner: a 10 x 10 layer at (5, 5) gives {0, 0, 14, 14}.
  for (ObjectNode* n = &node; n != nullptr && n->layer != nullptr; n = n->parent) {
    Layer& l = *n->layer;
    l.needs_present = 1;
    const Rect64 area{l.x, l.y, l.x + l.width() - 1, l.y + l.height() - 1};
    if (l.dirty_count == 0) {
      l.dirty_rect = {0, 0, area.x1, area.y1};
    } else {
      widen(l.dirty_rect, area);
    }
    l.dirty = 1;
    ++l.dirty_count;
  }
}

void apply_pending_properties(ObjectNode* first, const LayerHooks& hooks) {
  for (ObjectNode* n = first; n != nullptr; n = n->next) {
    if (Layer* l = n->layer; l != nullptr) {
      bool changed = false;
      // The pending flags are cleared whether or not the value differs. Only a real change calls
      // display_changed and marks the node dirty.
      if (l->pending_visible_set) {
        l->pending_visible_set = 0;
        changed |= l->pending_visible != l->visible;
        l->visible = l->pending_visible;
      }
      if (l->pending_opacity_set) {
        l->pending_opacity_set = 0;
        changed |= l->pending_opacity != l->opacity;
        l->opacity = l->pending_opacity;
      }
      if (changed) {
        if (hooks.display_changed) hooks.display_changed();
        mark_dirty(*n);
      }
    }
    if (n->is_group) apply_pending_properties(n->first_child, hooks);
  }
}

}  // namespace mireta::image
