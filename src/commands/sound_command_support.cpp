/*
 * Resolves sound-channel paths for the sound commands. channel_target turns a keyword's text into
 * a path from the sound tree's top node and looks up the group or leaf node there. record_of reads
 * the sound record that a node carries as its payload.
 */
#include "commands/sound_command_support.h"

#include "commands/sound_commands.h"
#include "image/object_path.h"
#include "image/object_trees.h"
#include "vm/interpreter.h"

namespace mireta::commands {

SoundServices* sound_services(vm::Interpreter& in) {
  return in.services().find<SoundServices>();
}

std::optional<ChannelTarget> channel_target(vm::Interpreter& in, std::size_t k) {
  ChannelTarget t;
  image::ObjectTree& tree = in.trees().sound;
  const image::PathKind kind =
      image::resolve_path(t.resolved, in.slots().text(k), tree.base_path, false, in.messages());
  if (kind == image::PathKind::kError) return std::nullopt;
  t.is_group = kind == image::PathKind::kGroup;
  t.node = image::find_node(tree.top, t.resolved,
                            t.is_group ? image::NodeKind::kGroup : image::NodeKind::kLeaf,
                            in.messages());
  if (t.node == nullptr && in.quitting()) return std::nullopt;
  // A node without a record counts as no channel, so callers see a null node rather than an empty
  // one.
  if (record_of(t.node) == nullptr) t.node = nullptr;
  return t;
}

sound::SoundRecord* record_of(const image::ObjectNode* node) {
  return node != nullptr ? static_cast<sound::SoundRecord*>(node->payload) : nullptr;
}

}  // namespace mireta::commands
