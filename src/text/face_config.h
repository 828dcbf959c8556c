// The player's own face substitutions, from fonts.conf in the player's
// configuration folder (beside display.conf): one line per face a game asks
// for, "wanted face = installed face", UTF-8, '#' starting a comment. The
// player's lines come before the built-in table, so they win wherever their
// face is installed. Names are only ever compared with the font list's names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/face_choice.h"

namespace mireta::text {

// Where the file lies under the configuration folder ($XDG_CONFIG_HOME).
inline constexpr std::string_view kFaceConfigFile = "mireta/fonts.conf";

// The substitutions of the file's text, in the file's order, as CP932. Each
// line that cannot be used (no '=', an empty name, a name Shift-JIS cannot
// hold) is described in `errors` and left out.
std::vector<FaceSubstitution> parse_face_config(std::string_view text,
                                                std::vector<std::string>& errors);

// The table the fonts use: the player's substitutions, then the built-in ones.
std::vector<FaceSubstitution> effective_face_substitutions(
    const std::vector<FaceSubstitution>& player);

// The effective table with the player's file read from `config_folder`
// (without the file, the built-in table). Problems with the file's lines are
// described in `errors`, each starting with the file's path.
std::vector<FaceSubstitution> player_face_substitutions(const std::string& config_folder,
                                                        std::vector<std::string>& errors);

}  // namespace mireta::text
