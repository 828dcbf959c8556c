// Virtual-key numbers for SDL key events: letters and digits by the key's
// label, every other key by its physical position (US layout).
#pragma once

#include <SDL.h>

namespace mireta::platform {

// 0 for keys without a virtual-key number.
int virtual_key(const SDL_Keysym& key);

}  // namespace mireta::platform
