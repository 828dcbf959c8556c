// What the sound commands share: channel paths and their records.
#pragma once

#include <optional>
#include <string>

#include "image/object_node.h"
#include "sound/sound_record.h"

namespace mireta::vm {
class Interpreter;
}

namespace mireta::commands {

struct SoundServices;

struct ChannelTarget {
  std::string resolved;  // from the sound tree's top node
  bool is_group = false;
  image::ObjectNode* node = nullptr;  // null: no such channel
};

SoundServices* sound_services(vm::Interpreter& in);
// The channel keyword k names, resolved against the current sound folder;
// nullopt after a message.
std::optional<ChannelTarget> channel_target(vm::Interpreter& in, std::size_t k);
sound::SoundRecord* record_of(const image::ObjectNode* node);

}  // namespace mireta::commands
