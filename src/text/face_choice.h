// Which face a slot starts with, and the table that stands installed faces in
// for the Windows Japanese faces games ask for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_list.h"

namespace mireta::text {

// A face name a game asks for and the installed face drawn in its place
// (both CP932).
struct FaceSubstitution {
  std::string wanted;
  std::string installed;
};

// The built-in table: the Windows Gothic and Mincho faces to the IPA faces.
std::vector<FaceSubstitution> default_face_substitutions();

// The entry named `name`; when there is none, the entry of the first
// substitution for `name` that is installed.
std::optional<std::size_t> find_face(const FontList& list, std::string_view name,
                                     const std::vector<FaceSubstitution>& substitutions);

// The face every slot starts with: the first of the preferred Japanese
// faces that is listed, then the first whose substitute is listed, then the
// first Japanese face, then entry 0.
std::size_t choose_default_face(const FontList& list,
                                const std::vector<FaceSubstitution>& substitutions);

}  // namespace mireta::text
