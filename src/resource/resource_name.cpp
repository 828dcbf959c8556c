#include "resource/resource_name.h"

#include <vector>

#include "base/sjis.h"

namespace mireta::resource {

namespace {

constexpr std::string_view kDrivePrefix = "z:\\";

// True when the path holds '.', ':' or '/' outside double-byte characters.
bool has_special_character(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); i += sjis::char_length(path, i)) {
    char c = path[i];
    if (c == '.' || c == ':' || c == '/') return true;
  }
  return false;
}

// The path the resolver walks: ':' marks a path from the top, otherwise one
// leading '/' is dropped (the base is empty).
std::string_view working_path(std::string_view path) {
  if (path.front() == ':') return path.substr(path.size() > 1 && path[1] == '/' ? 2 : 1);
  if (path.front() == '/') return path.substr(1);
  return path;
}

// Writes resolved elements; remembers where each element starts so that
// "../" never has to scan backwards through double-byte characters.
class PathBuilder {
 public:
  void slash() {
    out_.push_back('/');
    ends_with_slash_ = true;
  }
  void element(std::string_view text) {
    starts_.push_back(out_.size());
    out_.append(text);
    ends_with_slash_ = false;
  }
  // Removes the last element and the slashes after it; past the start, empties.
  void parent() {
    if (starts_.empty()) {
      out_.clear();
    } else {
      out_.resize(starts_.back());
      starts_.pop_back();
    }
    // An element always follows a separator or the start.
    ends_with_slash_ = !out_.empty();
  }
  // The result without one trailing separator (a '/' that is the second
  // byte of a double-byte character is not one).
  std::string take() {
    if (ends_with_slash_) out_.pop_back();
    return std::move(out_);
  }

 private:
  std::string out_;
  std::vector<std::size_t> starts_;
  bool ends_with_slash_ = false;
};

std::size_t element_end(std::string_view path, std::size_t i) {
  while (i < path.size() && path[i] != '/') i += sjis::char_length(path, i);
  return i;
}

// Splits at '\' outside double-byte characters and checks each element.
bool elements_are_plain(std::string_view name) {
  std::size_t start = 0;
  for (std::size_t i = 0;; i += sjis::char_length(name, i)) {
    if (i < name.size() && name[i] == ':') return false;
    if (i < name.size() && name[i] != '\\') continue;
    std::string_view element = name.substr(start, i - start);
    if (element.empty() || element == "." || element == "..") return false;
    if (i >= name.size()) return true;
    start = i + 1;
  }
}

std::string lower_prefix(std::string_view folder_engine) {
  if (!sjis::equal_ignoring_ascii_case(folder_engine.substr(0, kDrivePrefix.size()), kDrivePrefix))
    return {};
  std::string prefix = sjis::to_lower_ascii(folder_engine);
  if (!ends_with_separator(prefix)) prefix.push_back('\\');
  return prefix;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string resolve_script_path(std::string_view path) {
  if (!has_special_character(path)) return std::string(path);
  std::string_view work = working_path(path);
  PathBuilder builder;
  std::size_t i = 0;
  while (i < work.size()) {
    if (work[i] == '/') {
      builder.slash();
      ++i;
    } else if (work.substr(i, 2) == "./") {
      i += 2;
    } else if (work.substr(i, 3) == "../") {
      builder.parent();
      i += 3;
    } else {
      std::size_t end = element_end(work, i);
      builder.element(work.substr(i, end - i));
      i = end;
    }
  }
  return builder.take();
}

std::string normalise_resource_name(std::string_view name) {
  std::string slashed = sjis::replace_single_byte(name, '\\', '/');
  std::string resolved = resolve_script_path(slashed);
  return sjis::replace_single_byte(sjis::to_lower_ascii(resolved), '/', '\\');
}

bool is_plain_relative_name(std::string_view name) {
  return elements_are_plain(name);
}

bool ends_with_separator(std::string_view engine_name) {
  bool last_is_separator = false;
  for (std::size_t i = 0; i < engine_name.size(); i += sjis::char_length(engine_name, i)) {
    last_is_separator = engine_name[i] == '\\';
  }
  return last_is_separator;
}

NameConfinement::NameConfinement(std::string_view base_folder_engine,
                                 std::string_view save_folder_engine)
    : base_prefix_(lower_prefix(base_folder_engine)),
      save_prefix_(lower_prefix(save_folder_engine)) {}

NameConfinement::Split NameConfinement::split(std::string_view name) const {
  // The longer prefix first, so a save folder inside the game folder wins.
  bool save_first = save_prefix_.size() > base_prefix_.size();
  const std::string& first = save_first ? save_prefix_ : base_prefix_;
  const std::string& second = save_first ? base_prefix_ : save_prefix_;
  Root first_root = save_first ? Root::kSave : Root::kBase;
  Root second_root = save_first ? Root::kBase : Root::kSave;
  if (starts_with(name, first)) return {first_root, name.substr(first.size())};
  if (starts_with(name, second)) return {second_root, name.substr(second.size())};
  return {Root::kRelative, name};
}

bool NameConfinement::allows(std::string_view name) const {
  if (name.empty() || name.size() > kMaxResourceName) return false;
  Split parts = split(name);
  return elements_are_plain(parts.rest);
}

}  // namespace mireta::resource
