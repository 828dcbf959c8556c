// The four named trees (display, task, sound, menu) with their base paths.
#pragma once

#include <cstdint>
#include <string>

#include "image/layer.h"
#include "image/object_node.h"

namespace mireta {
class Messages;
}

namespace mireta::image {

struct ObjectTree {
  ObjectTree() = default;
  ObjectTree(const ObjectTree&) = delete;
  ObjectTree& operator=(const ObjectTree&) = delete;
  ~ObjectTree();

  ObjectNode top;
  std::string base_path;
};

class ObjectTrees {
 public:
  // Builds the start-up nodes: display "W0" (a layer set of the main
  // window's size, and a layer on the top node), task leaf "SYSTEM", sound
  // group "S0" with the leaf "ROOT", menu group "M0". False after a reported
  // failure.
  bool create(std::int32_t screen_width, std::int32_t screen_height, Messages& messages);
  // The start-up leaf "SYSTEM" of the task tree (part of create).
  bool create_system_task(Messages& messages);

  ObjectTree display;
  ObjectTree task;
  ObjectTree sound;
  ObjectTree menu;
  LayerLinks links;
};

}  // namespace mireta::image
