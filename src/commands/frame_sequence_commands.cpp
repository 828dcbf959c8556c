// FRAMESEQ_SET, FRAMESEQ_RELEASE, FRAMESEQ_GET: a frame-sequence file on a
// layer, one frame shown at a time.
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "display/compositor.h"
#include "image/frame_sequence.h"
#include "image/layer.h"
#include "resource/resource_name.h"
#include "resource/resources.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using namespace image;  // the commands work on the layer model throughout
namespace {

// kResult and kCount reuse indices 2 and 3: FRAMESEQ_GET reads them, while FRAMESEQ_SET reads
// kFile and kFrame.
enum Keyword : std::size_t {
  kName = 0,
  kNumber = 1,
  kFile = 2,
  kFrame = 3,
  kResult = 2,
  kCount = 3,
};

// The layer the command names; null after a message (101250 when missing).
Layer* named_layer(vm::Interpreter& in, std::uint8_t slot, ObjectNode*& node) {
  auto target = commands::layer_target(in, kName, kNumber);
  if (!target) return nullptr;
  node = commands::find_target(in, *target);
  // A search that made the interpreter quit ends without the missing-layer message.
  if (node == nullptr && in.quitting()) return nullptr;
  // A node without a layer counts as missing too.
  if (node == nullptr || node->layer == nullptr) {
    commands::report_missing_layer(in, slot, target->written);
    return nullptr;
  }
  return node->layer;
}

// Reads and checks the file; null after a message.
std::shared_ptr<FrameSequence> read_sequence(vm::Interpreter& in, std::string_view script_name) {
  ImageCommandServices* services = commands::services(in);
  const std::string name = resource::normalise_resource_name(script_name);
  if (services == nullptr || services->resources == nullptr) {
    in.messages().show_message_args(msg::kFileNotFound, true, name);
    return nullptr;
  }
  auto bytes = services->resources->read_engine_file(name);
  // A failed read gives null with no further message from this function.
  if (!bytes) return nullptr;
  return open_frame_sequence(std::move(*bytes), name, in.messages());
}

}  // namespace

vm::Step cmd_frameseq_set(vm::Interpreter& in) {
  if (!in.decode_arguments()) return vm::Step::kError;
  const vm::ValueSlots& s = in.slots();
  // Without a name FRAMESEQ_SET does nothing.
  if (!s.given(kName)) return vm::Step::kNext;
  ObjectNode* node = nullptr;
  Layer* layer = named_layer(in, qbn::kSlotFrameSeqSet, node);
  if (layer == nullptr) return vm::Step::kError;
  if (s.given(kFile)) {
    // The old sequence is dropped before the read, so a failed read leaves the layer with none.
    layer->frame_sequence.reset();
    layer->frame_sequence = read_sequence(in, s.text(kFile));
    if (layer->frame_sequence == nullptr) return vm::Step::kError;
  }
  if (s.given(kFrame) && layer->frame_sequence != nullptr) {
    // The node is marked dirty on both sides of the frame change; a nonzero status from show_frame
    // ends the command with an error after the first mark.
    image::mark_dirty(*node);
    if (show_frame(*layer->frame_sequence, s.integer(kFrame), layer->image, in.messages()) != 0)
      return vm::Step::kError;
    image::mark_dirty(*node);
  }
  return vm::Step::kNext;
}

vm::Step cmd_frameseq_release(vm::Interpreter& in) {
  if (!in.decode_arguments()) return vm::Step::kError;
  ObjectNode* node = nullptr;
  Layer* layer = named_layer(in, qbn::kSlotFrameSeqRelease, node);
  if (layer == nullptr) return vm::Step::kError;
  // Only the sequence goes; the layer and its image stay.
  layer->frame_sequence.reset();
  return vm::Step::kNext;
}

vm::Step cmd_frameseq_get(vm::Interpreter& in) {
  if (!in.decode_arguments()) return vm::Step::kError;
  ObjectNode* node = nullptr;
  Layer* layer = named_layer(in, qbn::kSlotFrameSeqGet, node);
  if (layer == nullptr) return vm::Step::kError;
  const vm::ValueSlots& s = in.slots();
  if (!s.given(kResult)) return vm::Step::kNext;
  const FrameSequence* sequence = layer->frame_sequence.get();
  // A layer without a sequence gets its result cleared instead of a number.
  if (sequence == nullptr) return vm::next_or_error(commands::clear_result(in, kResult));
  std::int64_t value = 0;
  // The count keyword wins; otherwise the first given of keywords 4, 5 and 6 reads layout value 0,
  // 1 or 2, e.g. keyword 5 gives values[1]. With none of them the result is 0.
  if (s.given(kCount)) {
    value = sequence->count();
  } else {
    for (std::size_t i = 0; i < 3; ++i) {
      if (!s.given(kCount + 1 + i)) continue;
      value = sequence->layout.values[i];
      break;
    }
  }
  return vm::next_or_error(commands::store_number(in, kResult, value));
}

}  // namespace mireta::commands
