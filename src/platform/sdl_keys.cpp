/*
 * Maps an SDL key event to a virtual-key number in stages. Letters and digits go by keycode, so
 * the layout's label decides. F1 to F24 go by scancode offset, and every other key by a
 * front-to-back search of kByScancode on the scancode. A key matched by none of these gives 0.
 */
#include "platform/sdl_keys.h"

#include <utility>

namespace mireta::platform {
namespace {

// The first match wins. Several scancodes share a number: Return and keypad Enter both give 13,
// NONUSBACKSLASH and INTERNATIONAL1 both give 226, and INTERNATIONAL3 gives 220 like BACKSLASH.
// Keypad digits are listed here because their keycodes lie outside the SDLK_0 to SDLK_9 range
// checked first.
constexpr std::pair<SDL_Scancode, int> kByScancode[] = {{SDL_SCANCODE_BACKSPACE, 8},
                                                        {SDL_SCANCODE_TAB, 9},
                                                        {SDL_SCANCODE_RETURN, 13},
                                                        {SDL_SCANCODE_KP_ENTER, 13},
                                                        {SDL_SCANCODE_PAUSE, 19},
                                                        {SDL_SCANCODE_ESCAPE, 27},
                                                        {SDL_SCANCODE_SPACE, 32},
                                                        {SDL_SCANCODE_PAGEUP, 33},
                                                        {SDL_SCANCODE_PAGEDOWN, 34},
                                                        {SDL_SCANCODE_END, 35},
                                                        {SDL_SCANCODE_HOME, 36},
                                                        {SDL_SCANCODE_LEFT, 37},
                                                        {SDL_SCANCODE_UP, 38},
                                                        {SDL_SCANCODE_RIGHT, 39},
                                                        {SDL_SCANCODE_DOWN, 40},
                                                        {SDL_SCANCODE_PRINTSCREEN, 44},
                                                        {SDL_SCANCODE_INSERT, 45},
                                                        {SDL_SCANCODE_DELETE, 46},
                                                        {SDL_SCANCODE_KP_0, 96},
                                                        {SDL_SCANCODE_KP_1, 97},
                                                        {SDL_SCANCODE_KP_2, 98},
                                                        {SDL_SCANCODE_KP_3, 99},
                                                        {SDL_SCANCODE_KP_4, 100},
                                                        {SDL_SCANCODE_KP_5, 101},
                                                        {SDL_SCANCODE_KP_6, 102},
                                                        {SDL_SCANCODE_KP_7, 103},
                                                        {SDL_SCANCODE_KP_8, 104},
                                                        {SDL_SCANCODE_KP_9, 105},
                                                        {SDL_SCANCODE_KP_MULTIPLY, 106},
                                                        {SDL_SCANCODE_KP_PLUS, 107},
                                                        {SDL_SCANCODE_KP_MINUS, 109},
                                                        {SDL_SCANCODE_KP_PERIOD, 110},
                                                        {SDL_SCANCODE_KP_DIVIDE, 111},
                                                        {SDL_SCANCODE_NUMLOCKCLEAR, 144},
                                                        {SDL_SCANCODE_SCROLLLOCK, 145},
                                                        {SDL_SCANCODE_LSHIFT, 160},
                                                        {SDL_SCANCODE_RSHIFT, 161},
                                                        {SDL_SCANCODE_LCTRL, 162},
                                                        {SDL_SCANCODE_RCTRL, 163},
                                                        {SDL_SCANCODE_LALT, 164},
                                                        {SDL_SCANCODE_RALT, 165},
                                                        {SDL_SCANCODE_SEMICOLON, 186},
                                                        {SDL_SCANCODE_EQUALS, 187},
                                                        {SDL_SCANCODE_COMMA, 188},
                                                        {SDL_SCANCODE_MINUS, 189},
                                                        {SDL_SCANCODE_PERIOD, 190},
                                                        {SDL_SCANCODE_SLASH, 191},
                                                        {SDL_SCANCODE_GRAVE, 192},
                                                        {SDL_SCANCODE_LEFTBRACKET, 219},
                                                        {SDL_SCANCODE_BACKSLASH, 220},
                                                        {SDL_SCANCODE_RIGHTBRACKET, 221},
                                                        {SDL_SCANCODE_APOSTROPHE, 222},
                                                        {SDL_SCANCODE_NONUSBACKSLASH, 226},
                                                        {SDL_SCANCODE_INTERNATIONAL1, 226},
                                                        {SDL_SCANCODE_INTERNATIONAL3, 220}};

}  // namespace

int virtual_key(const SDL_Keysym& key) {
  // SDL's letter keycodes are lowercase; the result is uppercase: the key labelled "q" gives 'A' +
  // 16 = 'Q', 81, wherever that key sits on the board.
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
  // Only keys whose keycode is a top-row digit; any other key falls through to the scancode
  // checks.
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return '0' + (key.sym - SDLK_0);
  // F5 gives 112 + 4 = 116. F12 ends at 123 and F13 starts at 124, so the two runs join without a
  // gap. This relies on SDL numbering each run consecutively.
  if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F12)
    return 112 + (key.scancode - SDL_SCANCODE_F1);
  if (key.scancode >= SDL_SCANCODE_F13 && key.scancode <= SDL_SCANCODE_F24)
    return 124 + (key.scancode - SDL_SCANCODE_F13);
  for (const auto& [code, vk] : kByScancode) {
    if (code == key.scancode) return vk;
  }
  // Every key not matched above ends here.
  return 0;
}

}  // namespace mireta::platform
