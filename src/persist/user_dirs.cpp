#include "persist/user_dirs.h"

namespace mireta::persist {

namespace {

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The text between double quotes with the shell's escapes inside them
// undone. nullopt for an unquoted value, a stray quote, or a '$' or '`'
// that a shell would expand.
std::optional<std::string> unquote(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  std::string_view inner = value.substr(1, value.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == '\\' && i + 1 < inner.size() &&
        std::string_view("$`\"\\").find(inner[i + 1]) != std::string_view::npos) {
      out.push_back(inner[++i]);
      continue;
    }
    if (c == '"' || c == '`' || c == '\0') return std::nullopt;
    // Only a leading $HOME is expanded; it is kept as a marker byte here.
    if (c == '$') {
      if (i != 0 || inner.substr(0, 5) != "$HOME" || (inner.size() > 5 && inner[5] != '/'))
        return std::nullopt;
      out.push_back('\0');
      i += 4;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> expand(std::string_view raw_value, std::string_view home) {
  auto value = unquote(trim_right(raw_value));
  if (!value) return std::nullopt;
  if (!value->empty() && value->front() == '\0') {
    if (home.empty()) return std::nullopt;
    return std::string(home) + value->substr(1);
  }
  if (value->empty() || value->front() != '/') return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> parse_user_dir(std::string_view text, std::string_view key,
                                          std::string_view home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trim_left(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.substr(0, key.size()) != key || line.substr(key.size(), 1) != "=") continue;
    found = expand(line.substr(key.size() + 1), home);
  }
  return found;
}

}  // namespace mireta::persist
