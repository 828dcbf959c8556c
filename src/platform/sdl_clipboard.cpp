/*
 * Moves UTF-8 text through SDL's clipboard; reading copies SDL's buffer into a string, frees it,
 * and gives nothing when no text is there.
 */
#include <SDL.h>

#include "platform/clipboard.h"

namespace mireta::platform {

void SdlClipboard::set_text(std::string_view utf8) {
  SDL_SetClipboardText(std::string(utf8).c_str());
}

std::optional<std::string> SdlClipboard::text() {
  if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* raw = SDL_GetClipboardText();
  if (raw == nullptr) return std::nullopt;
  std::string out(raw);
  SDL_free(raw);
  return out;
}

}  // namespace mireta::platform
