/*
 * Registers the seven image, effect and frame-sequence handlers in the interpreter's command
 * table, each under its fixed slot number, so that dispatching one of those slots reaches the
 * matching function.
 */
#include "commands/image_commands.h"

#include "base/command_slots.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using namespace image;  // the commands work on the layer model throughout

void install_image_commands(vm::Interpreter& in) {
  in.set_handler(qbn::kSlotLayerSet, cmd_layer_set);
  in.set_handler(qbn::kSlotImageEffect, cmd_image_effect);
  in.set_handler(qbn::kSlotLayerDelete, cmd_layer_delete);
  in.set_handler(qbn::kSlotLayerGet, cmd_layer_get);
  in.set_handler(qbn::kSlotFrameSeqSet, cmd_frameseq_set);
  in.set_handler(qbn::kSlotFrameSeqRelease, cmd_frameseq_release);
  in.set_handler(qbn::kSlotFrameSeqGet, cmd_frameseq_get);
}

}  // namespace mireta::commands
