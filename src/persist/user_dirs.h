// The XDG user-dirs file (user-dirs.dirs). It is shell syntax, but it is only
// ever parsed here, never run: a value counts only when it is a quoted
// "$HOME/..." or a quoted absolute path without further expansions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mireta::persist {

// The value of `key` (e.g. "XDG_DOCUMENTS_DIR") in the file's text, with
// $HOME replaced by `home`. As in the shell, the last assignment decides;
// nullopt when the key is missing or that value is not acceptable.
std::optional<std::string> parse_user_dir(std::string_view text, std::string_view key,
                                          std::string_view home);

}  // namespace mireta::persist
