// UTF-8 to code points and back, for the texts the dialogs show and edit.
#pragma once

#include <string>
#include <string_view>

namespace mireta::ui {

// Invalid or cut-off sequences become U+FFFD; never fails.
std::u32string decode_utf8(std::string_view utf8);
// Code points that are not characters (surrogates, past U+10FFFF) become U+FFFD.
std::string encode_utf8(std::u32string_view text);

}  // namespace mireta::ui
