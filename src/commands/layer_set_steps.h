// LAYER_SET's steps after the layer is found or created, in the order the
// command applies them. Each returns 0, or -1 after a message.
#pragma once

#include "commands/layer_command_support.h"
#include "image/layer.h"
#include "vm/interpreter.h"

namespace mireta::commands::layer_set {

enum Keyword : std::size_t {
  kName = 0,
  kNumber = 1,
  kShow = 2,
  kAlpha = 3,
  kX = 4,
  kY = 5,
  kOrder = 6,
  kWidth = 7,
  kHeight = 8,
  kTextureSlot = 11,
  kTexture = 12,
  kCapture = 13,
  kRefresh = 14,
  kX100 = 15,
  kY100 = 16,
  kScaleX = 17,
  kAngleX = 19,
  kAngleZ = 21,
  kOriginX = 22,
  kGpuValue3 = 26,
  kTintLevel = 27,
  kTintColour = 28,
  kFlag = 29,
  kSecondSource = 30,
  kFade = 31,
  kReuseBuffer = 32,
  kFile = 33,
  kShare = 34,
  kAlphaFrom = 35,
  kMaskLevel = 37,
  kMask = 38,
  kMaskNumber = 39,
  kMaskSoftness = 40,
  kBlend = 41,
  kUser1 = 43,
  kUser2 = 44,
};

struct Call {
  vm::Interpreter& in;
  const vm::ValueSlots& s;
  commands::LayerTarget target;
  image::ObjectNode* node = nullptr;
  bool existed = false;
  bool changed = false;

  image::Layer& layer() { return *node->layer; }
  bool given(std::size_t k) const { return s.given(k); }
};

// Marks the node's area for redrawing: the whole set for a layer set.
void mark_area(Call& c);

void set_tint_level(Call& c);      // keyword 27
int load_file(Call& c);            // keyword 33
int take_alpha_from(Call& c);      // keyword 35
void set_mask_name(Call& c);       // keywords 38, 39
void set_pending(Call& c);         // keywords 2, 3
void set_position(Call& c);        // keywords 4, 15, 5, 16
int resize_layer_set(Call& c);     // keywords 7, 8 on an existing set
int resize_leaf(Call& c);          // keywords 7, 8 with a file
void set_mask_and_blend(Call& c);  // keywords 37, 40, 41
int set_gpu_texture(Call& c);      // keywords 12, 11
void set_capture(Call& c);         // keyword 13
void set_drawing_values(Call& c);  // keywords 17-26, 28-32
void request_refresh(Call& c);     // keyword 14
void set_user_values(Call& c);     // keywords 43, 44

}  // namespace mireta::commands::layer_set
