// Sticks through SDL: the game-controller API where SDL knows a mapping for
// the device, else the plain joystick API.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/joysticks.h"

namespace mireta::platform {

// Controller buttons (bit i: SDL_GameControllerButton i pressed) as the
// joystick buttons a stick of that layout reports (A, B, X, Y, shoulders,
// back, start, stick clicks: 1-10). The d-pad is left to the hat.
std::uint32_t controller_button_bits(std::uint32_t pressed);
// The d-pad buttons of the same mask as hat bits.
std::uint8_t controller_hat(std::uint32_t pressed);

// Starts SDL's controller subsystem; nullptr when it cannot start.
std::unique_ptr<Joysticks> make_sdl_joysticks();

}  // namespace mireta::platform
