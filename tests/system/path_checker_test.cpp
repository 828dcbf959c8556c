// The path checker against a scratch tree: names inside the game and save
// folders pass, every way out is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "resource/path_checker.h"

namespace mireta::resource {
namespace {

namespace fs = std::filesystem;
using Access = PathChecker::Access;

// Each test builds a fresh tree under the temp folder with a random suffix: game/Data/A.txt,
// save/s.txt and outside/secret, plus a folder link game/link and a file link game/linkfile into
// outside. TearDown removes it all.
class PathCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("mireta-paths-" + std::to_string(std::random_device{}() % 1000000));
    fs::create_directories(root / "game" / "Data");
    fs::create_directories(root / "save");
    fs::create_directories(root / "outside");
    std::ofstream(root / "game" / "Data" / "A.txt") << "a";
    std::ofstream(root / "save" / "s.txt") << "s";
    std::ofstream(root / "outside" / "secret") << "x";
    fs::create_directory_symlink(root / "outside", root / "game" / "link");
    fs::create_symlink(root / "outside" / "secret", root / "game" / "linkfile");
    // The checker gets the game folder with a trailing '/' and one save folder.
    checker = PathChecker((root / "game").string() + "/", {(root / "save").string()});
  }
  void TearDown() override { fs::remove_all(root); }

  // The engine form of a native absolute path.
  std::string drive(const fs::path& p) const {
    std::string s = "z:" + p.string();
    // Every '/' becomes '\\', so a native /tmp/x turns into z:\tmp\x.
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }

  fs::path root;
  PathChecker checker;
};

TEST_F(PathCheckerTest, RefusesEveryWayOut) {
  const struct {
    std::string name;
    Access access;
  } cases[] = {
      {"..\\outside\\secret", Access::kRead},
      {"..\\..\\..\\..\\..\\..\\etc\\passwd", Access::kRead},
      {"data\\..\\..\\outside\\secret", Access::kRead},
      {"\\etc\\passwd", Access::kRead},
      {"/etc/passwd", Access::kRead},
      {"z:\\etc\\passwd", Access::kRead},
      {drive(root / "outside" / "secret"), Access::kRead},
      {drive(root / "game" / ".." / "outside" / "secret"), Access::kRead},
      {"link\\secret", Access::kRead},
      {"linkfile", Access::kRead},
      {"c:\\windows\\win.ini", Access::kRead},
      {"data\\a.txt:stream", Access::kRead},
      {std::string("data\\a.txt\0x", 12), Access::kRead},
      {"", Access::kRead},
      {"..\\new", Access::kWrite},
      {"link\\new", Access::kWrite},
      {drive(root / "outside" / "new"), Access::kWrite},
      {"missing\\new", Access::kWrite},
      {".", Access::kWrite},
      {drive(root / "save"), Access::kWrite},
  };
  // Every case must come back empty. The embedded NUL case is 12 bytes: the 10 of "data\\a.txt",
  // then NUL and x. Writes are refused into a missing folder, onto "." and onto the save folder
  // itself, and the empty name is refused even for reading.
  for (const auto& c : cases) {
    EXPECT_FALSE(checker.native_path(c.name, c.access).has_value()) << c.name;
  }
}

// Names match without case, so data\a.txt reaches Data/A.txt. '/' and '\\' both separate, and
// "sub\\..\\data\\.\\a.txt" is folded as text before any lookup, so sub need not exist.
TEST_F(PathCheckerTest, AllowsNamesInsideTheFolders) {
  const fs::path a = root / "game" / "Data" / "A.txt";
  const struct {
    std::string name;
    Access access;
    fs::path expected;
  } cases[] = {
      {"data\\a.txt", Access::kRead, a},
      {"data/a.txt", Access::kRead, a},
      {"sub\\..\\data\\.\\a.txt", Access::kRead, a},
      {drive(a), Access::kRead, a},
      {drive(root / "save" / "s.txt"), Access::kRead, root / "save" / "s.txt"},
      {"data", Access::kRead, root / "game" / "Data"},
      {"data\\new.png", Access::kWrite, root / "game" / "Data" / "new.png"},
      {"data\\a.txt", Access::kWrite, a},
      {"linkfile", Access::kWrite, root / "game" / "linkfile"},  // the link itself is replaced
      {drive(root / "save" / "copy.txt"), Access::kWrite, root / "save" / "copy.txt"},
  };
  for (const auto& c : cases) {
    // The result is the native path, spelled with the case found on disk.
    std::optional<std::string> path = checker.native_path(c.name, c.access);
    ASSERT_TRUE(path.has_value()) << c.name;
    EXPECT_EQ(fs::path(*path), c.expected) << c.name;
  }
}

// A path listed among the dropped files may be read by exactly that name, even outside both
// folders. Writes get no such pass, and the file's folder is still refused.
TEST_F(PathCheckerTest, ReadsMayNameADroppedFileExactly) {
  const std::string dropped = (root / "outside" / "secret").string();
  const std::vector<std::string> drops{dropped};
  EXPECT_EQ(checker.native_path(drive(root / "outside" / "secret"), Access::kRead, drops), dropped);
  EXPECT_FALSE(checker.native_path(drive(root / "outside" / "secret"), Access::kWrite));
  EXPECT_FALSE(checker.native_path(drive(root / "outside"), Access::kRead, drops));
}

TEST_F(PathCheckerTest, TheSecondByteOfADoubleByteCharacterIsNoSeparator) {
  // "表" is 0x95 0x5C: its second byte is the engine's separator byte.
  fs::create_directories(root / "game" / "\xE8\xA1\xA8");
  std::ofstream(root / "game" / "\xE8\xA1\xA8" / "b.txt") << "b";
  // The CP932 bytes name a folder created under its UTF-8 name. The checker must therefore convert
  // the name and keep the byte pair whole.
  std::optional<std::string> path = checker.native_path("\x95\x5C\\b.txt", Access::kRead);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(fs::path(*path), root / "game" / "\xE8\xA1\xA8" / "b.txt");
}

// lexically_normal returns an optional. It folds dots and doubled slashes and drops a trailing
// slash, except on "/". Any ".." that would rise above the start yields nothing.
TEST(LexicallyNormal, ResolvesDotsWithoutClimbingOut) {
  EXPECT_EQ(lexically_normal("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(lexically_normal("/"), "/");
  EXPECT_EQ(lexically_normal("a//b"), "a/b");
  EXPECT_FALSE(lexically_normal("/.."));
  EXPECT_FALSE(lexically_normal("a/../.."));
}

}  // namespace
}  // namespace mireta::resource
