// The player's file of registry values.
#include <gtest/gtest.h>

#include "system/registry_file.h"

namespace mireta::system {
namespace {

// Comment lines are skipped. The line with no '=' and the line whose left side has no separator
// each add one error, and neither adds a value.
TEST(RegistryFile, FindsValuesByKeyPathAndName) {
  std::vector<std::string> errors;
  RegistryFile file = RegistryFile::parse(
      "# what the game looks for\n"
      "HKEY_CURRENT_USER\\Software\\Maker\\Game\\InstallPath = /opt/game\n"
      "HKEY_LOCAL_MACHINE/Software/Maker/Game/@ = default data\n"
      "no separator here\n"
      "novalue = 1\n",
      errors);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(file.find("HKEY_CURRENT_USER\\Software\\Maker\\Game", "InstallPath"), "/opt/game");
  // Lookups ignore case and a trailing '\\'. A '/' in the file separates like '\\', "@" is the
  // value found under an empty name, and a parent key does not match.
  EXPECT_EQ(file.find("hkey_current_user\\software\\maker\\game\\", "INSTALLPATH"), "/opt/game");
  EXPECT_EQ(file.find("HKEY_LOCAL_MACHINE\\Software\\Maker\\Game", ""), "default data");
  EXPECT_FALSE(file.find("HKEY_CURRENT_USER\\Software\\Maker", "InstallPath"));
  EXPECT_FALSE(file.find("HKEY_CURRENT_USER\\Software\\Maker\\Game", "Other"));
}

TEST(RegistryFile, LivesUnderTheConfigurationFolderByGameFolder) {
  // The file is named after the game folder's last component plus .conf, and the folder's trailing
  // '/' is ignored.
  EXPECT_EQ(registry_file_path("/home/ann/.config", "/games/Moths/"),
            "/home/ann/.config/mireta/registry/Moths.conf");
}

}  // namespace
}  // namespace mireta::system
