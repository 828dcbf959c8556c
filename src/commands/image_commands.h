// The layer commands (LAYER_SET, LAYER_DELETE, LAYER_GET) and the
// frame-sequence commands, and what they use beyond the interpreter.
#pragma once

#include <cstdint>
#include <functional>

#include "image/picture_effects.h"

namespace mireta::resource {
class Resources;
}
namespace mireta::vm {
class Interpreter;
enum class Step : std::uint8_t;
}  // namespace mireta::vm

namespace mireta::image {
class ImageLoader;
struct ObjectNode;
struct PixelRoutines;
}  // namespace mireta::image
namespace mireta::display {
class WorkerPool;
}
namespace mireta::text {
class Fonts;
}

namespace mireta::commands {

// Handed to the interpreter by the engine; members left empty make the
// commands do without (no loader: pictures load as the missing picture).
struct ImageCommandServices {
  image::ImageLoader* loader = nullptr;
  const resource::Resources* resources = nullptr;
  // Recomposes a layer set at once (after it was resized); 0 or -1.
  std::function<int(image::ObjectNode&)> compose_layer_set;
  // The mouse position in window `window` (0-3) in game coordinates.
  std::function<bool(int window, std::int64_t& x, std::int64_t& y)> mouse_position;
  bool gpu_active = false;
  // IMAGE_EFFECT: the row routines (none: the plain set), the pixel workers
  // (none: the resize filters run on the calling thread) and the fonts of
  // its text operation (none: no text is drawn).
  const image::PixelRoutines* routines = nullptr;
  std::function<display::WorkerPool*()> workers;
  text::Fonts* fonts = nullptr;
  // Kept between IMAGE_EFFECT calls: the text operation's font slot and the
  // swirl's distance table.
  std::size_t image_text_slot = 0;
  image::SwirlTable swirl;
  // Counts the commands that changed the display.
  std::uint64_t display_changes = 0;
};

vm::Step cmd_layer_set(vm::Interpreter& in);
vm::Step cmd_layer_delete(vm::Interpreter& in);
vm::Step cmd_layer_get(vm::Interpreter& in);
vm::Step cmd_frameseq_set(vm::Interpreter& in);
vm::Step cmd_frameseq_release(vm::Interpreter& in);
vm::Step cmd_frameseq_get(vm::Interpreter& in);
vm::Step cmd_image_effect(vm::Interpreter& in);

// Puts the seven handlers into the interpreter's command table.
void install_image_commands(vm::Interpreter& in);

}  // namespace mireta::commands
