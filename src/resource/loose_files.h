// Loose files below the game's base folder (and, for drive-form names, the
// save folder). Engine names become native paths only here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "resource/path_checker.h"
#include "resource/resource_name.h"

namespace mireta::resource {

class LooseFiles {
 public:
  LooseFiles() = default;
  // Native absolute folders; the save folder may be empty when it lies in the base folder.
  LooseFiles(std::string base_folder_native, std::string save_folder_native,
             NameConfinement confinement);

  // The native path of an existing regular file for a name the confinement
  // allows; names it refuses are never looked for on the disk, and a file
  // whose real path (links resolved) lies outside both folders is not found.
  std::optional<std::string> find(std::string_view normalised_name) const;

  const NameConfinement& confinement() const { return confinement_; }

 private:
  std::string base_;
  std::string save_;
  NameConfinement confinement_;
  PathChecker checker_;
};

// A native relative path whose components are all plain names ('/'-separated,
// none empty, "." or ".."), checked again after the conversion from CP932.
bool is_plain_native_relative(std::string_view native);

}  // namespace mireta::resource
