/*
 * Tests the platform file helpers. Engine paths (CP932 bytes, backslashes, a Z: drive) convert to
 * native UTF-8 paths and back. Relative paths resolve case-insensitively against folders whose
 * names may be UTF-8 or raw CP932. The checked file operations are covered: path probing,
 * appending, reading, atomic write and copy, writability probes, folder helpers, lexical absolute
 * paths and bounds-checked random access. Each test builds its files inside a TempFolder.
 * Permission cases are skipped or cut short when running as root, since root bypasses them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "temp_folder.h"

namespace mireta::platform {
namespace {

using mireta::testing::TempFolder;
namespace fs = std::filesystem;

// Copies the string's bytes so they can be compared with read results.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// Setup writes go through the atomic writer. ASSERT here returns only from this helper, so a
// failure is recorded with the path while the calling test keeps running.
void write_text(const std::string& path, const std::string& text) {
  ASSERT_TRUE(write_file_atomic(path, bytes_of(text))) << path;
}

// Backslashes become slashes only where they stand alone as separators, and CP932 text is decoded
// to UTF-8 first. Only the Z: drive turns into the root; other drive letters stay as text.
TEST(EnginePaths, EngineNamesBecomeNativePaths) {
  const struct {
    std::string engine;
    std::string native;
  } cases[] = {
      {"qsbin\\qsc.qbn", "qsbin/qsc.qbn"},
      {"\x83\x5C\\a", "ソ/a"},              // 0x5C as a trail byte is no separator
      {"Z:\\home\\ann\\x", "/home/ann/x"},  // the drive form is the root
      {"z:\\", "/"},
      {"C:\\x", "C:/x"},              // only the pseudo drive maps
      {"a\\\x81", "a/\xEF\xBF\xBD"},  // lone lead byte at the end
      {"\x81\\b", "―b"},              // 0x81 0x5C is one character, not a separator
      {"", ""},
  };
  // The expected native path labels any failing row.
  for (const auto& c : cases) EXPECT_EQ(engine_to_native(c.engine), c.native) << c.native;
}

// Absolute native paths get the Z: prefix and backslashes, and their UTF-8 text is encoded back to
// CP932, with '?' for characters CP932 lacks. Relative paths only swap separators. The second loop
// checks that representable absolute paths survive the round trip unchanged.
TEST(EnginePaths, AbsoluteNativeFoldersGetTheDriveForm) {
  const struct {
    std::string native;
    std::string engine;
  } cases[] = {
      {"/home/ann/x", "Z:\\home\\ann\\x"},
      {"/home/ソ/", "Z:\\home\\\x83\x5C\\"},
      {"/", "Z:\\"},
      {"/x/\xF0\x9F\x98\x80.png", "Z:\\x\\?.png"},  // not in CP932
      {"rel/a", "rel\\a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(native_to_engine(c.native), c.engine) << c.native;
  }
  for (const std::string path : {"/home/ann/x", "/home/ソ/データ", "/"}) {
    EXPECT_EQ(engine_to_native(native_to_engine(path)), path);
  }
}

// A tree with mixed-case names, two files that differ only in case, and a UTF-8 folder name.
class ResolvePath : public ::testing::Test {
 protected:
  // Runs before each TEST_F; an ASSERT failure here stops that test before its body.
  void SetUp() override {
    ASSERT_TRUE(make_directories(dir / "QSBIN"));
    ASSERT_TRUE(make_directories(dir / "cg"));
    ASSERT_TRUE(make_directories(dir / "データ"));
    write_text(dir / "QSBIN/QSC.QBN", "q");
    write_text(dir / "cg/Bg01.png", "b");
    write_text(dir / "cg/same.txt", "lower");
    write_text(dir / "cg/SAME.TXT", "upper");
    write_text(dir / "データ/ソ.txt", "s");
  }
  TempFolder dir;
};

// Each component is matched separately, and empty and "." components are skipped. An exact name
// beats other cases. Among several case-insensitive matches the byte-wise smallest wins, so
// SAME.TXT beats same.txt. A missing file, a missing folder, or a file used as a folder gives
// nullopt.
TEST_F(ResolvePath, MatchesEachComponentIgnoringAsciiCase) {
  const struct {
    std::string relative;
    std::optional<std::string> found;
  } cases[] = {
      {"QSBIN/QSC.QBN", "QSBIN/QSC.QBN"},
      {"qsbin/qsc.qbn", "QSBIN/QSC.QBN"},
      {"Qsbin//./Qsc.Qbn", "QSBIN/QSC.QBN"},
      {"CG/BG01.PNG", "cg/Bg01.png"},
      {"cg/same.txt", "cg/same.txt"},  // an exact name wins over another case
      {"cg/SAME.TXT", "cg/SAME.TXT"},
      {"cg/Same.Txt", "cg/SAME.TXT"},  // several matches: the smallest name
      {"qsbin", "QSBIN"},
      {"データ/ソ.TXT", "データ/ソ.txt"},
      {"cg/missing.png", std::nullopt},
      {"nothing/bg01.png", std::nullopt},
      {"qsbin/qsc.qbn/x", std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = resolve_path(dir.path(), c.relative);
    if (c.found) {
      EXPECT_EQ(found, dir / *c.found) << c.relative;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.relative;
    }
  }
}

// Converting the engine name at the disk boundary yields the UTF-8 path, which resolves against
// the UTF-8 folder.
TEST_F(ResolvePath, FindsEngineNamesConvertedAtTheDisk) {
  std::string engine = "\x83\x66\x81\x5B\x83\x5E\\\x83\x5C.txt";  // データ\ソ.txt
  EXPECT_EQ(resolve_path(dir.path(), engine_to_native(engine)), dir / "データ/ソ.txt");
}

// Names as an unpacking tool leaves them from a Windows archive: the CP932
// bytes, not UTF-8. "データ" and "ソ" (whose second byte is a backslash).
constexpr const char* kDataCp932 = "\x83\x66\x81\x5B\x83\x5E";
// Spelt as raw bytes so they can be joined into on-disk names.
constexpr const char* kSoCp932 = "\x83\x5C";

// Each component is tried in UTF-8 and in its CP932 spelling, case-insensitively in both.
// path_in_folder returns the existing spelling of a file, or the UTF-8 path when nothing exists
// yet.
TEST(ResolvePathCp932, FindsNamesSpeltInEitherEncodingPerComponent) {
  TempFolder dir;
  const std::string data = kDataCp932;
  const std::string so = kSoCp932;
  ASSERT_TRUE(make_directories(dir / data));
  ASSERT_TRUE(make_directories(dir / "画像"));
  ASSERT_TRUE(make_directories(dir / "Both"));
  write_text(dir / (data + "/" + so + ".txt"), "raw in raw");
  write_text(dir / (data + "/Upper.TXT"), "ascii in raw");
  write_text(dir / ("画像/" + so + ".png"), "raw in utf8");
  write_text(dir / "Both/ソ.txt", "utf8");
  write_text(dir / ("Both/" + so + ".txt"), "raw");
  write_text(dir / ("Both/" + so + "2.TXT"), "raw, other case");
  const struct {
    std::string relative;
    std::optional<std::string> found;
  } cases[] = {
      {"データ/ソ.txt", data + "/" + so + ".txt"},
      {"データ/upper.txt", data + "/Upper.TXT"},
      {"画像/ソ.png", "画像/" + so + ".png"},
      {"画像/ソ.PNG", "画像/" + so + ".png"},  // case ignored for the CP932 spelling too
      {"both/ソ.txt", "Both/ソ.txt"},          // UTF-8 first when both are there
      {"Both/ソ2.txt", "Both/" + so + "2.TXT"},
      {"データ/ゾ.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = resolve_path(dir.path(), c.relative);
    if (c.found) {
      EXPECT_EQ(found, dir / *c.found) << c.relative;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.relative;
    }
  }
  EXPECT_EQ(path_in_folder(dir.path(), "データ/ソ.txt"), dir / (data + "/" + so + ".txt"));
  EXPECT_EQ(path_in_folder(dir.path(), "新しい.sd"), dir / "新しい.sd");  // a new file: UTF-8
}

// check_path reports the kind of entry and an errno value: 0 for an existing folder, ENOENT for a
// missing path, and kOther for a device such as /dev/null. A folder with every permission removed
// reports EACCES.
TEST(CheckPath, TellsWhatLiesThere) {
  TempFolder dir;
  write_text(dir / "f", "x");
  EXPECT_EQ(check_path(dir / "f").kind, PathKind::kFile);
  EXPECT_EQ(check_path(dir.path()).kind, PathKind::kFolder);
  EXPECT_EQ(check_path(dir.path()).error, 0);
  const PathCheck missing = check_path(dir / "none");
  EXPECT_EQ(missing.kind, PathKind::kMissing);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(check_path("/dev/null").kind, PathKind::kOther);
  if (running_as_root()) return;  // root lists any folder
  ASSERT_TRUE(make_directories(dir / "closed"));
  fs::permissions(dir / "closed", fs::perms::none);
  EXPECT_EQ(check_path(dir / "closed").error, EACCES);
}

// open_append reports error 0 on success. Two handles on one file each write at the current end,
// so lines land in call order after the existing text. A missing parent folder gives nullptr with
// ENOENT.
TEST(AppendFile, EachWriteGoesToTheEndAndEarlierTextStays) {
  TempFolder dir;
  write_text(dir / "log", "before\n");
  int error = -1;
  auto file = open_append(dir / "log", error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(file->append("one\n"));
  auto second = open_append(dir / "log", error);  // another run's log in the same file
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->append("two\n"));
  EXPECT_TRUE(file->append("three\n"));
  const ReadResult read = read_file(dir / "log");
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "before\none\ntwo\nthree\n");
  EXPECT_EQ(open_append(dir / "no/such/folder/log", error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

// A missing file, a path running through a regular file, and a folder all count as kNotFound. An
// empty file is kOk with no bytes.
TEST(ReadFile, ReportsEachOutcome) {
  TempFolder dir;
  write_text(dir / "empty", "");
  write_text(dir / "text", "hello");
  ASSERT_TRUE(make_directories(dir / "folder"));

  ReadResult missing = read_file(dir / "missing");
  EXPECT_EQ(missing.status, ReadStatus::kNotFound);
  EXPECT_EQ(read_file(dir / "text/below").status, ReadStatus::kNotFound);
  EXPECT_EQ(read_file(dir / "folder").status, ReadStatus::kNotFound);

  ReadResult empty = read_file(dir / "empty");
  EXPECT_EQ(empty.status, ReadStatus::kOk);
  EXPECT_TRUE(empty.bytes.empty());

  ReadResult text = read_file(dir / "text");
  EXPECT_EQ(text.status, ReadStatus::kOk);
  EXPECT_EQ(text.bytes, bytes_of("hello"));
}

// With no permissions the file exists but cannot be opened, which gives kOpenFailed rather than
// kNotFound.
TEST(ReadFile, UnreadableFileIsAnOpenFailure) {
  if (running_as_root()) GTEST_SKIP() << "root reads anything";
  TempFolder dir;
  write_text(dir / "secret", "x");
  fs::permissions(dir / "secret", fs::perms::none);
  EXPECT_EQ(read_file(dir / "secret").status, ReadStatus::kOpenFailed);
}

// The shorter second write leaves no tail of the first, and only the target remains in the folder.
TEST(WriteFileAtomic, ReplacesContentAndLeavesNoTemporaryFile) {
  TempFolder dir;
  write_text(dir / "save.sd", "first version, longer");
  write_text(dir / "save.sd", "second");
  EXPECT_EQ(read_file(dir / "save.sd").bytes, bytes_of("second"));
  EXPECT_EQ(list_directory(dir.path()), std::vector<std::string>{"save.sd"});
}

// A non-empty folder as the target and a missing parent folder both fail, without leaving extra
// files or touching the folder.
TEST(WriteFileAtomic, FailureLeavesNoTemporaryFile) {
  TempFolder dir;
  ASSERT_TRUE(make_directories(dir / "taken/inside"));  // a folder cannot be replaced by a file
  EXPECT_FALSE(write_file_atomic(dir / "taken", bytes_of("x")));
  EXPECT_FALSE(write_file_atomic(dir / "no/such/folder/file", bytes_of("x")));
  EXPECT_EQ(list_directory(dir.path()), std::vector<std::string>{"taken"});
  EXPECT_TRUE(is_directory(dir / "taken/inside"));
}

// Each failed copy (missing source, folder as source, folder as target) keeps the earlier target
// content and adds no files. The listing comes back sorted.
TEST(CopyFileAtomic, ReplacesTheTargetWholeOrNotAtAll) {
  TempFolder dir;
  write_text(dir / "from", "new content");
  write_text(dir / "to", "old");
  EXPECT_TRUE(copy_file_atomic(dir / "from", dir / "to"));
  EXPECT_EQ(read_file(dir / "to").bytes, bytes_of("new content"));
  ASSERT_TRUE(make_directories(dir / "folder"));
  EXPECT_FALSE(copy_file_atomic(dir / "missing", dir / "to"));
  EXPECT_FALSE(copy_file_atomic(dir / "folder", dir / "to"));
  EXPECT_FALSE(copy_file_atomic(dir / "from", dir / "folder"));
  EXPECT_EQ(read_file(dir / "to").bytes, bytes_of("new content"));
  EXPECT_EQ(list_directory(dir.path()), (std::vector<std::string>{"folder", "from", "to"}));
}

// A successful probe leaves nothing behind in the folder. A missing folder and a folder limited to
// owner read and execute both report false.
TEST(ProbeWritable, TellsWritableFoldersApart) {
  TempFolder dir;
  EXPECT_TRUE(probe_writable(dir.path()));
  EXPECT_TRUE(list_directory(dir.path()).empty());
  EXPECT_FALSE(probe_writable(dir / "missing"));
  if (running_as_root()) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_TRUE(make_directories(dir / "locked"));
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(probe_writable(dir / "locked"));
}

// make_directories succeeds when the folder already exists and fails when a file lies on the path.
// The listing sorts by bytes, so "Z" comes before "b". file_size is nullopt for a folder, and
// removing an already-missing file still returns true.
TEST(Folders, MakeListAndRemove) {
  TempFolder dir;
  EXPECT_TRUE(make_directories(dir / "a/b/c"));
  EXPECT_TRUE(make_directories(dir / "a/b/c"));  // already there
  EXPECT_TRUE(is_directory(dir / "a/b/c"));
  write_text(dir / "a/file", "x");
  EXPECT_FALSE(make_directories(dir / "a/file/d"));
  write_text(dir / "a/Z", "z");
  EXPECT_EQ(list_directory(dir / "a"), (std::vector<std::string>{"Z", "b", "file"}));
  EXPECT_EQ(file_size(dir / "a/file"), 1u);
  EXPECT_EQ(file_size(dir / "a/b"), std::nullopt);
  EXPECT_TRUE(is_regular_file(dir / "a/file"));
  EXPECT_FALSE(is_regular_file(dir / "a/b"));
  EXPECT_TRUE(remove_file(dir / "a/file"));
  EXPECT_TRUE(remove_file(dir / "a/file"));  // already gone
  EXPECT_FALSE(is_regular_file(dir / "a/file"));
}

// Resolves "." and "..", collapses repeated slashes and drops a trailing slash; ".." at the root
// stays at the root. Relative input is joined to the current folder without x having to exist.
TEST(AbsolutePath, NormalisesLexically) {
  EXPECT_EQ(absolute_path("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(absolute_path("/../x"), "/x");
  EXPECT_EQ(absolute_path("//a//b"), "/a/b");
  EXPECT_EQ(absolute_path("/"), "/");
  EXPECT_EQ(absolute_path("x/y/.."), fs::current_path().string() + "/x");
}

// The same checks run through the base interface on the file-backed and in-memory implementations.
// read_at fills the whole span or fails, so 3 bytes at offset 8 of 10 fail rather than come back
// short. An empty span at offset 10 (the size) succeeds. A missing path or a folder gives nullptr.
TEST(RandomAccess, ReadsOnlyWithinTheFile) {
  TempFolder dir;
  write_text(dir / "data", "0123456789");
  auto file = open_random_access(dir / "data");
  ASSERT_NE(file, nullptr);
  MemoryFile memory(bytes_of("0123456789"));
  for (const RandomAccessFile* f : {static_cast<const RandomAccessFile*>(file.get()),
                                    static_cast<const RandomAccessFile*>(&memory)}) {
    EXPECT_EQ(f->size(), 10u);
    std::vector<std::uint8_t> out(3);
    EXPECT_TRUE(f->read_at(7, out));
    EXPECT_EQ(out, bytes_of("789"));
    EXPECT_FALSE(f->read_at(8, out));
    EXPECT_FALSE(f->read_at(~std::uint64_t{0} - 1, out));  // offset + size overflows
    EXPECT_TRUE(f->read_at(10, std::span<std::uint8_t>()));
  }
  EXPECT_EQ(open_random_access(dir / "missing"), nullptr);
  EXPECT_EQ(open_random_access(dir.path()), nullptr);
}

}  // namespace
}  // namespace mireta::platform
