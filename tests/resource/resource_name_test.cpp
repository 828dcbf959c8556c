// Normalisation of script-given names and the confinement rule.
#include <gtest/gtest.h>

#include <string>

#include "resource/resource_name.h"

namespace mireta::resource {
namespace {

struct NormaliseCase {
  std::string in;
  std::string out;
};

TEST(NormaliseResourceName, Table) {
  const NormaliseCase cases[] = {
      {"a\\b\\..\\c", "a\\c"},
      {"CG/Bg01", "cg\\bg01"},
      {"./a/./b/", "a\\b"},
      {"../../x", "x"},
      {"x/..", "x\\.."},   // ".." at the very end is copied
      {"a//b", "a\\\\b"},  // slashes are copied as they come
      {"//etc/passwd", "\\etc\\passwd"},
      {"..//etc/passwd", "\\etc\\passwd"},
      {"c:\\x", "c:\\x"},
      {":cg/a.png", "cg\\a.png"},  // ':' takes the path from the top
      {"Save Data/A B.png", "save data\\a b.png"},
      {"", ""},
      {"/", ""},
      // Second byte 0x5C of a double-byte character is not a separator.
      {"\x83\x5C\\..\\X", "x"},
      {"\x83\x5C\\Y", "\x83\x5C\\y"},
      // Trail bytes in A-Z are not lowered; a final lead byte ends the name.
      {"\x82"
       "AB",
       "\x82"
       "Ab"},
      {"A/\x81", "a\\\x81"},
      // A '/' that is a second byte is kept, also at the very end.
      {"m\xFB/", "m\xFB/"},
      {"m\xFB//", "m\xFB/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalise_resource_name(c.in), c.out) << "input: " << c.in;
  }
}

TEST(NormaliseResourceName, LeavesTheCallersTextAlone) {
  const std::string name = "A\\B";
  normalise_resource_name(name);
  EXPECT_EQ(name, "A\\B");
}

struct ConfineCase {
  std::string name;
  bool allowed;
};

TEST(NameConfinement, Table) {
  NameConfinement rule("Z:\\games\\Moths\\",
                       "Z:\\home\\ann\\.local\\share\\HOLVENT_SaveData\\velvet_moths\\save\\");
  const ConfineCase cases[] = {
      {"cg\\a.png", true},
      {"a..b\\.hidden", true},
      {"\x83\x5C..", true},  // one element: a double-byte character and two dots
      {"z:\\games\\moths\\cg\\a.png", true},
      {"z:\\home\\ann\\.local\\share\\holvent_savedata\\velvet_moths\\save\\thumb.png", true},
      {"", false},
      {"\\etc\\passwd", false},
      {"\\\\server\\x", false},
      {"a\\\\b", false},
      {"a\\", false},
      {"x\\..", false},
      {".\\a", false},
      {"c:\\x", false},
      {"a:b", false},
      {"z:\\etc\\passwd", false},
      {"z:\\games\\moths", false},
      {"z:\\games\\mothsx\\a", false},
      {"z:\\games\\moths\\..\\x", false},
      {"z:\\games\\moths\\", false},
      {std::string(259, 'a'), true},
      {std::string(260, 'a'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rule.allows(c.name), c.allowed) << "name: " << c.name;
  }
}

TEST(NameConfinement, RelativeSaveFolderAddsNoRoot) {
  NameConfinement rule("Z:\\games\\moths\\", "save\\");
  EXPECT_TRUE(rule.allows("save\\s001.sd"));
  EXPECT_FALSE(rule.allows("z:\\save\\x"));
}

TEST(EndsWithSeparator, TrailByteDoesNotCount) {
  EXPECT_TRUE(ends_with_separator("Z:\\a\\"));
  EXPECT_FALSE(ends_with_separator("Z:\\a\\\x83\x5C"));
  EXPECT_FALSE(ends_with_separator(""));
}

}  // namespace
}  // namespace mireta::resource
