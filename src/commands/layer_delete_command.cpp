// LAYER_DELETE: removes a layer, or a layer set with everything in it.
#include "commands/layer_command_support.h"
#include "display/compositor.h"
#include "image/layer.h"
#include "image/object_trees.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using namespace image;  // the commands work on the layer model throughout
namespace {

enum Keyword : std::size_t { kName = 0, kNumber = 1 };

}  // namespace

vm::Step cmd_layer_delete(vm::Interpreter& in) {
  if (!in.decode_arguments()) return vm::Step::kError;
  auto target = commands::layer_target(in, kName, kNumber);
  if (!target) return vm::Step::kError;
  ObjectNode* node = commands::find_target(in, *target);
  if (node == nullptr && in.quitting()) return vm::Step::kError;
  if (node == nullptr || node->layer == nullptr) return vm::Step::kNext;
  // A set a window shows stays: the window keeps drawing from it.
  for (const ObjectNode* root : in.trees().links.window_roots)
    if (root == node) return vm::Step::kNext;
  image::mark_dirty(*node);
  LayerHooks hooks;
  if (node->is_group) {
    delete_layer_subtree(*node, in.trees().links, hooks);
  } else {
    delete_layer_node(*node, in.trees().links, hooks);
  }
  return vm::Step::kNext;
}

}  // namespace mireta::commands
