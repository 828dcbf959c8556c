// Script-given resource names: normalisation and confinement to the game.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mireta::resource {

// Longest resource name accepted, in bytes; longer names are never found.
inline constexpr std::size_t kMaxResourceName = 259;

// Resolves "./" and "../" segments of a '/'-separated script path against an
// empty base, spaces allowed, and drops one trailing '/'. A path starting with
// ':' is taken from the top. Slashes are copied as they come, so "a//b" stays.
std::string resolve_script_path(std::string_view path);

// The lookup form of a script-given name: '\' -> '/', path resolved, ASCII
// lower-cased, '/' -> '\'. The second byte of a double-byte character is never
// examined or changed. `name` itself is not modified.
std::string normalise_resource_name(std::string_view name);

// Decides which normalised names may reach the sources. A name is refused when
// it is empty, longer than kMaxResourceName, starts with '\', has an empty,
// "." or ".." element, or holds a ':' - unless it is a drive-form name
// ("z:\...") lying inside the base folder or the save folder.
class NameConfinement {
 public:
  NameConfinement() = default;
  // Engine forms ("Z:\home\ann\game\"); relative or empty folders add nothing.
  NameConfinement(std::string_view base_folder_engine, std::string_view save_folder_engine);

  bool allows(std::string_view normalised_name) const;

  // For a name allowed through a drive-form folder: the part after that
  // folder, and which folder it was. Relative names give kRelative.
  enum class Root { kRelative, kBase, kSave };
  struct Split {
    Root root = Root::kRelative;
    std::string_view rest;
  };
  Split split(std::string_view normalised_name) const;

 private:
  std::string base_prefix_;  // lower-case engine form ending in '\', or empty
  std::string save_prefix_;
};

// True when every element of a relative '\'-separated name is a plain name:
// not empty, not "." or "..", and no ':' anywhere.
bool is_plain_relative_name(std::string_view name);

// True for an engine name that ends in a '\' separator (not a trail byte).
bool ends_with_separator(std::string_view engine_name);

}  // namespace mireta::resource
