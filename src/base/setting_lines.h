// The "key = value" lines of the player's configuration files: blank lines
// and lines starting with '#' are skipped, and the spaces around the key and
// the value are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mireta {

// Leading and trailing ASCII white space removed.
constexpr std::string_view trim_ascii_space(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Calls `apply(key, value)` for every setting line of `text`, in order. It
// returns an error text, empty when the line was taken; each error, and each
// line without '=', is added to `errors` as "line N: text".
template <typename Apply>
void read_setting_lines(std::string_view text, std::vector<std::string>& errors, Apply&& apply) {
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = trim_ascii_space(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    std::string error = eq == std::string_view::npos
                            ? std::string("expected key = value")
                            : std::string(apply(trim_ascii_space(line.substr(0, eq)),
                                                trim_ascii_space(line.substr(eq + 1))));
    if (!error.empty()) errors.push_back("line " + std::to_string(line_number) + ": " + error);
  }
}

}  // namespace mireta
