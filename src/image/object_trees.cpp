/*
 * Tears down and builds the start-up object trees. The destructor first drops the layer references
 * of every node in the tree, then frees each child subtree of the top node; the top node is a
 * member and is not freed. create fills the trees in a fixed order (display, task, sound, menu),
 * setting each tree's base path before its nodes, and stops at the first failed creation.
 */
#include "image/object_trees.h"

namespace mireta::image {
namespace {

void release_layers(ObjectNode* node) {
  for (ObjectNode* c = node->first_child; c != nullptr; c = c->next) release_layers(c);
  // A layer counts its holders; it is deleted only when this node held the last reference, and the
  // node's pointer is cleared either way.
  if (node->layer != nullptr && --node->layer->ref_count <= 0) delete node->layer;
  node->layer = nullptr;
}

}  // namespace

ObjectTree::~ObjectTree() {
  release_layers(&top);
  ObjectNode* child = top.first_child;
  while (child != nullptr) {
    ObjectNode* next = child->next;
    free_subtree(child);
    child = next;
  }
}

bool ObjectTrees::create(std::int32_t screen_width, std::int32_t screen_height,
                         Messages& messages) {
  Layer* top_layer = new_layer(display.top);
  top_layer->image.width = screen_width;
  top_layer->image.height = screen_height;
  display.base_path = "W0";
  if (create_layer_set(display.top, "W0", screen_width, screen_height, 1, messages) == nullptr)
    return false;
  task.base_path.clear();
  if (!create_system_task(messages)) return false;
  sound.base_path = "S0";
  if (create_node(sound.top, "S0", true, 0, messages) == nullptr ||
      create_node(sound.top, "ROOT", false, 999999999, messages) == nullptr)
    return false;
  menu.base_path = "M0";
  return create_node(menu.top, "M0", true, 0, messages) != nullptr;
}

bool ObjectTrees::create_system_task(Messages& messages) {
  return create_node(task.top, "SYSTEM", false, 100, messages) != nullptr;
}

}  // namespace mireta::image
