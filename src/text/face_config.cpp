/*
 * Reads the player's substitution file, converts each line's names to CP932 and puts them ahead of
 * the built-in table. player_face_substitutions ties reading, parsing and merging together and
 * always returns a usable table; when the file is missing or unreadable, that table is the
 * built-in one.
 */
#include "text/face_config.h"

#include "base/setting_lines.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace mireta::text {

std::vector<FaceSubstitution> parse_face_config(std::string_view text,
                                                std::vector<std::string>& errors) {
  std::vector<FaceSubstitution> table;
  read_setting_lines(text, errors, [&table](std::string_view wanted, std::string_view installed) {
    if (wanted.empty() || installed.empty())
      return std::string("expected wanted face = installed face");
    // The strict conversion is used, so a name that does not convert is rejected rather than
    // stored altered.
    std::optional<std::string> wanted_cp932 = platform::utf8_to_cp932(wanted);
    std::optional<std::string> installed_cp932 = platform::utf8_to_cp932(installed);
    if (!wanted_cp932 || !installed_cp932) {
      return std::string("a face name that Shift-JIS cannot hold can never match");
    }
    table.push_back({std::move(*wanted_cp932), std::move(*installed_cp932)});
    return std::string();
  });
  return table;
}

std::vector<FaceSubstitution> effective_face_substitutions(
    const std::vector<FaceSubstitution>& player) {
  std::vector<FaceSubstitution> table = player;
  // find_face takes the first installed match, so a player entry whose face is missing falls
  // through to a built-in entry for the same name.
  for (FaceSubstitution& s : default_face_substitutions()) table.push_back(std::move(s));
  return table;
}

std::vector<FaceSubstitution> player_face_substitutions(const std::string& config_folder,
                                                        std::vector<std::string>& errors) {
  const std::string path = platform::join_path(config_folder, kFaceConfigFile);
  platform::ReadResult file = platform::read_file(path);
  if (file.status != platform::ReadStatus::kOk) {
    // A missing file reports nothing; any other failure is reported, and the built-in table is
    // still returned.
    if (file.status != platform::ReadStatus::kNotFound) {
      errors.push_back(path + ": " +
                       (file.error != 0 ? platform::error_text(file.error) : "cannot be read"));
    }
    return effective_face_substitutions({});
  }
  std::vector<std::string> line_errors;
  const std::vector<FaceSubstitution> player = parse_face_config(
      std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
      line_errors);
  for (const std::string& e : line_errors) errors.push_back(path + ": " + e);
  return effective_face_substitutions(player);
}

}  // namespace mireta::text
