/*
 * Turns a path relative to a base group into a full slash-separated one, resolving "./" and "../"
 * and a leading ":" that drops the base. It also tells whether the path names a leaf or, with a
 * trailing slash, a group. Shift-JIS double-byte characters are copied whole, so their trail bytes
 * are never read as separators.
 */
#include "image/object_path.h"

#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/sjis.h"

namespace mireta::image {
namespace {

bool is_special(char c) {
  return c == '.' || c == ':' || c == '/';
}

bool has_special(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    // The trail byte is skipped untested; a lead byte at the very end is tested as a single byte.
    if (sjis::is_lead_byte(static_cast<std::uint8_t>(path[i])) && i + 1 < path.size()) {
      ++i;
    } else if (is_special(path[i])) {
      return true;
    }
  }
  return false;
}

std::string working_path(std::string_view path, std::string_view base) {
  // Needs a non-empty path. ":" or ":/" drops the base; otherwise base "W0" and path "../x" give
  // "W0/../x".
  if (path.front() == ':') {
    path.remove_prefix(path.size() >= 2 && path[1] == '/' ? 2 : 1);
    return std::string(path);
  }
  std::string w(base);
  if (!w.empty()) w += '/';
  if (path.front() == '/') path.remove_prefix(1);
  w += path;
  return w;
}

// Removes the last written element and the slashes after it, keeping the
// slash before it.
void drop_last_element(std::string& out) {
  while (!out.empty() && out.back() == '/') out.pop_back();
  // For "W0/bg/" this leaves "W0/"; with no slash, or when out is already empty, out becomes
  // empty.
  const std::size_t slash = out.rfind('/');
  out.erase(slash == std::string::npos ? 0 : slash + 1);
}

// Copies one element (up to and including its slash) from w[i]; false on a
// refused space.
bool copy_element(std::string& out, std::string_view w, std::size_t& i, bool spaces_allowed) {
  while (i < w.size()) {
    const char c = w[i];
    if (sjis::is_lead_byte(static_cast<std::uint8_t>(c)) && i + 1 < w.size()) {
      out += w.substr(i, 2);
      i += 2;
      continue;
    }
    if (c == ' ' && !spaces_allowed) return false;
    out += c;
    ++i;
    if (c == '/') break;
  }
  return true;
}

PathKind fail(std::string_view w, Messages& messages) {
  messages.show_message_args(msg::kMalformedPath, true, w);
  return PathKind::kError;
}

}  // namespace

PathKind resolve_path(std::string& out, std::string_view path, std::string_view base,
                      bool spaces_allowed, Messages& messages) {
  out.clear();
  // Without '.', ':' or '/', the base is joined directly and spaces are not checked.
  if (path.empty() || !has_special(path)) {
    if (!base.empty() && !path.empty()) {
      out.assign(base);
      out += '/';
    }
    out += path;
    return out.size() > kMaxPathBytes ? fail(out, messages) : PathKind::kLeaf;
  }
  const std::string w = working_path(path, base);
  std::size_t i = 0;
  while (i < w.size()) {
    const std::string_view rest = std::string_view(w).substr(i);
    // i is always at the start of an element, since copy_element stops after a slash; a final ".."
    // with no slash after it is kept as a name.
    if (rest.starts_with("./")) {
      i += 2;
    } else if (rest.starts_with("../")) {
      drop_last_element(out);
      i += 3;
    } else if (!copy_element(out, w, i, spaces_allowed)) {
      out.clear();
      return fail(w, messages);
    }
  }
  if (out.size() > kMaxPathBytes) return fail(w, messages);
  // A trailing slash marks a group: "W0/bg/" resolves to "W0/bg".
  if (!out.empty() && out.back() == '/') {
    out.pop_back();
    return PathKind::kGroup;
  }
  return PathKind::kLeaf;
}

}  // namespace mireta::image
