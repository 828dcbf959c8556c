// The trial order of the four sources, the extension fallback, confinement
// against real folders, and the outcomes of reads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "platform/temp_folder.h"
#include "resource/resources.h"

namespace mireta::resource {
namespace {

// Byte-for-byte conversions between text and the byte vectors the resource calls take and fill; no
// encoding change happens in either direction.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}
std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Pack entries held in memory; remembers every name it was asked for.
class FakePacks final : public PackSource {
 public:
  // Mimics a pack source's answers: -2 when the pack cannot be opened, 0 when the name is absent,
  // 2 when found. The name is recorded before any of these, so tests can check which names reached
  // the packs even when opening fails.
  int locate(std::string_view name, ResourceHandle& handle) const override {
    asked.emplace_back(name);
    if (open_fails) return -2;
    auto it = entries.find(std::string(name));
    if (it == entries.end()) return 0;
    // The entry is identified by its position in the sorted map, which read turns back into an
    // iterator; entries must not change between locate and read or the position points elsewhere.
    handle.pack_entry = static_cast<std::int32_t>(std::distance(entries.begin(), it));
    handle.kind = file_kind_from_name(name);
    return 2;
  }
  // Takes pack_entry as locate set it, without checking it, and fills data and size with the
  // stored text.
  int read(ResourceHandle& handle, std::string_view) const override {
    auto it = std::next(entries.begin(), handle.pack_entry);
    handle.data = bytes_of(it->second);
    handle.size = static_cast<std::int32_t>(handle.data.size());
    return 0;
  }
  std::map<std::string, std::string> entries;
  bool open_fails = false;
  // mutable because locate is const yet must record every name it is asked for.
  mutable std::vector<std::string> asked;
};

class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override { rebuild(save.path()); }

  // The third folder is the save folder in engine form with a trailing backslash. packs keeps a
  // raw pointer taken before the move, since the unique_ptr is empty afterwards.
  void rebuild(const std::string& save_native) {
    resources = std::make_unique<Resources>(
        messages,
        ResourceFolders{game.path(), save_native, platform::native_to_engine(save_native) + "\\"});
    auto fake = std::make_unique<FakePacks>();
    packs = fake.get();
    resources->set_pack_source(std::move(fake));
  }

  static void write(const std::string& path, std::string_view content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Missing parent folders are made first, and binary mode keeps the content's bytes exactly as
    // given.
    std::ofstream(path, std::ios::binary) << content;
  }
  void write_game(const std::string& relative, std::string_view content) {
    write(game / relative, content);
  }

  // Locates and reads; "" with the source when it was found, else the answer.
  std::string read_named(std::string_view name, int* source = nullptr) {
    ResourceHandle handle;
    int answer = resources->locate_resource(name, handle, true);
    if (source) *source = answer;
    // A non-positive answer returns empty text, which is what the table row for a name found
    // nowhere expects as its content.
    if (answer <= 0) return {};
    EXPECT_EQ(resources->read_resource(handle, name), 0);
    return text_of(handle.data);
  }

  std::vector<std::uint32_t> message_numbers() const {
    std::vector<std::uint32_t> out;
    for (const auto& shown : sink.shown) out.push_back(shown.number);
    return out;
  }

  testing::TempFolder game;
  testing::TempFolder save;
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  // Declared after sink and quit, which it is built from, and before resources, which is built
  // from it; members are built in declaration order.
  Messages messages{sink, quit};
  std::unique_ptr<Resources> resources;
  FakePacks* packs = nullptr;
};

// expected uses locate_resource's source codes as the rows show them: 1 loose file, 2 pack, 3
// compiler file, 4 cache, 0 nowhere.
struct TrialCase {
  const char* label;
  // appended switches on appended pack mode, in which the pack is tried before the loose file.
  bool appended;
  bool in_cache, in_compiler, loose, in_pack;
  int expected;  // the answer of locate_resource
  const char* content;
};

TEST_F(LookupTest, TrialOrder) {
  // Together the rows fix the order: cache first, then compiler files, then loose files before the
  // pack, except in appended mode where the pack comes before loose files.
  const TrialCase cases[] = {
      {"loose beats pack", false, false, false, true, true, 1, "loose"},
      {"appended: pack beats loose", true, false, false, true, true, 2, "pack"},
      {"cache beats pack", false, true, false, false, true, 4, "cache"},
      {"appended: cache beats pack", true, true, false, true, true, 4, "cache"},
      {"compiler file beats loose", false, false, true, true, true, 3, "compiler"},
      {"pack alone", false, false, false, false, true, 2, "pack"},
      {"appended: loose alone", true, false, false, true, false, 1, "loose"},
      {"nowhere", false, false, false, false, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh game folder per row keeps loose files written by earlier rows out of later ones.
    testing::TempFolder fresh_game;
    resources =
        std::make_unique<Resources>(messages, ResourceFolders{fresh_game.path(), "", "save\\"});
    auto fake = std::make_unique<FakePacks>();
    if (c.in_pack) fake->entries["cg\\a.png"] = "pack";
    resources->set_pack_source(std::move(fake));
    resources->set_appended_pack_mode(c.appended);
    // Added in upper case while the lookup uses lower case, so the cache rows only pass if the
    // cache matches names without regard to case.
    if (c.in_cache) resources->cache().add(2, "CG\\A.PNG", bytes_of("cache"), FileKind::kPng);
    if (c.in_compiler) resources->compiler_files().add("cg\\a.png", bytes_of("compiler"));
    if (c.loose) write(fresh_game / "cg/a.png", "loose");
    // -9 is outside every expected answer, so a read_named that never set it fails the check.
    int answer = -9;
    EXPECT_EQ(read_named("cg\\a.png", &answer), c.content);
    EXPECT_EQ(answer, c.expected);
  }
}

// In normal mode the loose file is found before the pack is consulted, so the failing pack goes
// unnoticed. In appended mode the pack goes first and its -2 stops the lookup;
// locate_with_fallback reports the same failure as -1.
TEST_F(LookupTest, PackThatCannotBeOpenedEndsTheSearch) {
  packs->open_fails = true;
  write_game("a.png", "loose");
  int answer = 0;
  EXPECT_EQ(read_named("a.png", &answer), "loose");  // loose comes first
  EXPECT_EQ(answer, 1);
  resources->set_appended_pack_mode(true);
  ResourceHandle handle;
  EXPECT_EQ(resources->locate_resource("a.png", handle, true), -2);  // no retry with the loose file
  std::string found;
  EXPECT_EQ(resources->locate_with_fallback("A", handle, ResourceClass::kImage, found), -1);
}

// The third argument of locate_resource decides whether a loose file's kind comes from its
// extension; with false it is kOther. A compiler file stays kOther even with true.
TEST_F(LookupTest, KindComesFromTheSource) {
  write_game("bgm/x.ogg", "o");
  resources->compiler_files().add("qsbin\\qsc.qbn", bytes_of("c"));
  ResourceHandle handle;
  ASSERT_EQ(resources->locate_resource("bgm\\x.ogg", handle, true), 1);
  EXPECT_EQ(handle.kind, FileKind::kOgg);
  ASSERT_EQ(resources->locate_resource("bgm\\x.ogg", handle, false), 1);
  EXPECT_EQ(handle.kind, FileKind::kOther);
  ASSERT_EQ(resources->locate_resource("qsbin\\qsc.qbn", handle, true), 3);
  EXPECT_EQ(handle.kind, FileKind::kOther);
}

// Trace: "CG/Bg01" becomes "cg\bg01"; png, tried first, is asked of the pack and missing; bmp is
// next and found loose, so the pack is never asked for bmp and the answer is 0.
TEST_F(LookupTest, ImageFallbackWalksTheConfiguredOrder) {
  const std::uint8_t image_codes[] = {1, 2, 3, 4, 5};
  const std::uint8_t sound_codes[] = {1, 2};
  resources->set_extension_order(extension_order_from_codes(image_codes, sound_codes));
  write_game("cg/bg01.bmp", "bmp");
  ResourceHandle handle;
  std::string found;
  ASSERT_EQ(resources->locate_with_fallback("CG/Bg01", handle, ResourceClass::kImage, found), 0);
  EXPECT_EQ(found, "cg\\bg01.bmp");
  EXPECT_EQ(handle.kind, FileKind::kBmp);
  EXPECT_EQ(packs->asked, (std::vector<std::string>{"cg\\bg01.png"}));  // png was tried first
}

// A name already ending in an image extension is only lowercased, with no extensions tried;
// locate_with_fallback answers 1 when nothing is found and 0 when found.
TEST_F(LookupTest, NameWithImageExtensionIsLookedUpUnchanged) {
  ResourceHandle handle;
  std::string found;
  EXPECT_EQ(resources->locate_with_fallback("X.PNG", handle, ResourceClass::kImage, found), 1);
  EXPECT_EQ(packs->asked, (std::vector<std::string>{"x.png"}));
  write_game("x.png", "p");
  ASSERT_EQ(resources->locate_with_fallback("X.PNG", handle, ResourceClass::kImage, found), 0);
  EXPECT_EQ(found, "x.png");
  EXPECT_EQ(handle.kind, FileKind::kPng);
}

// With sound codes 1 then 2, ogg is tried before wav: wav is found while it is alone, and once an
// ogg of the same name exists it wins.
TEST_F(LookupTest, SoundFallbackTriesOggThenWav) {
  const std::uint8_t sound_codes[] = {1, 2};
  resources->set_extension_order(extension_order_from_codes({}, sound_codes));
  write_game("bgm/theme.wav", "w");
  ResourceHandle handle;
  std::string found;
  ASSERT_EQ(resources->locate_with_fallback("BGM\\Theme", handle, ResourceClass::kSound, found), 0);
  EXPECT_EQ(found, "bgm\\theme.wav");
  EXPECT_EQ(handle.kind, FileKind::kWav);
  write_game("bgm/theme.ogg", "o");
  ASSERT_EQ(resources->locate_with_fallback("BGM\\Theme", handle, ResourceClass::kSound, found), 0);
  EXPECT_EQ(found, "bgm\\theme.ogg");
}

// When no code is valid the default order applies, which the results show tries bmp before png and
// wav before ogg.
TEST_F(LookupTest, DefaultOrderWhenTheConfigurationHasNoValidCode) {
  const std::uint8_t none[] = {0, 0, 0, 0, 0};
  resources->set_extension_order(extension_order_from_codes(none, none));
  write_game("bg.png", "p");
  write_game("bg.bmp", "b");
  write_game("se.ogg", "o");
  write_game("se.wav", "w");
  ResourceHandle handle;
  std::string found;
  ASSERT_EQ(resources->locate_with_fallback("bg", handle, ResourceClass::kImage, found), 0);
  EXPECT_EQ(found, "bg.bmp");
  ASSERT_EQ(resources->locate_with_fallback("se", handle, ResourceClass::kSound, found), 0);
  EXPECT_EQ(found, "se.wav");
}

// The folders and file are upper case on disk while the name is lower case, so each path element
// is matched regardless of case, and read_resource reads the file that was found.
TEST_F(LookupTest, FoldersAndFilesInAnyCaseOnDisk) {
  write_game("CG/Chara/BG01.PNG", "upper");
  ResourceHandle handle;
  std::string found;
  ASSERT_EQ(
      resources->locate_with_fallback("cg\\chara\\bg01", handle, ResourceClass::kImage, found), 0);
  EXPECT_EQ(found, "cg\\chara\\bg01.png");
  ASSERT_EQ(resources->read_resource(handle, found), 0);
  EXPECT_EQ(text_of(handle.data), "upper");
}

// A folder and a file named in CP932 bytes on disk (as unpacking tools leave
// them), and one of each in UTF-8: the engine's CP932 names find all of them,
// through a plain lookup and through the extension fallback.
TEST_F(LookupTest, NamesLeftInCp932OnDiskAreFound) {
  const std::string gazou = "\x89\xE6\x91\x9C";   // 画像
  const std::string haikei = "\x94\x77\x8C\x69";  // 背景
  const std::string so = "\x83\x5C";              // ソ, its second byte a backslash
  const std::string sound = "\x89\xB9\x90\xBA";   // 音声
  write_game(gazou + "/" + haikei + ".png", "raw folder, raw file");
  write_game("音声/" + so + ".ogg", "utf8 folder, raw file");
  write_game(so + "/背景.bmp", "raw folder, utf8 file");
  const struct {
    std::string name;
    const char* content;
  } cases[] = {
      {gazou + "\\" + haikei + ".png", "raw folder, raw file"},
      {sound + "\\" + so + ".ogg", "utf8 folder, raw file"},
      {so + "\\" + haikei + ".bmp", "raw folder, utf8 file"},
  };
  // Plain lookups first; then the extension fallback, which appends .png for the image and finds
  // the ogg for the sound.
  for (const auto& c : cases) EXPECT_EQ(read_named(c.name), c.content) << c.content;
  ResourceHandle handle;
  std::string found;
  ASSERT_EQ(
      resources->locate_with_fallback(gazou + "\\" + haikei, handle, ResourceClass::kImage, found),
      0);
  EXPECT_EQ(found, gazou + "\\" + haikei + ".png");
  ASSERT_EQ(
      resources->locate_with_fallback(sound + "\\" + so, handle, ResourceClass::kSound, found), 0);
  EXPECT_EQ(handle.kind, FileKind::kOgg);
}

// A folder whose name looks like a file is not a loose file: the answer is 0, not 1.
TEST_F(LookupTest, FolderIsNotAFile) {
  std::filesystem::create_directories(game / "cg/a.png");
  ResourceHandle handle;
  EXPECT_EQ(resources->locate_resource("cg\\a.png", handle, true), 0);
}

// Each refused name gets 1, the not-found answer, and the empty asked list shows the pack was
// never consulted, so refusal comes before any source. The rows cover a rooted path, one still
// rooted after ".." is dropped, a drive path, a trailing "..", an absolute path to another real
// folder and a 300-byte name.
TEST_F(LookupTest, ConfinementRefusesEscapesBeforeAnySource) {
  testing::TempFolder outside;
  write(outside / "secret.txt", "secret");
  write_game("secret.txt", "inside");
  std::string outside_engine = platform::native_to_engine(outside.path()) + "\\secret.txt";
  const std::string refused[] = {"//etc/passwd", "..//etc/passwd", "c:\\x",
                                 "x/..",         outside_engine,   std::string(300, 'a')};
  for (const auto& name : refused) {
    SCOPED_TRACE(name);
    packs->asked.clear();
    ResourceHandle handle;
    std::string found;
    EXPECT_EQ(resources->locate_with_fallback(name, handle, ResourceClass::kAny, found), 1);
    EXPECT_TRUE(packs->asked.empty());
  }
  // "../" at the start cannot climb: the name stays inside the game folder.
  ResourceHandle handle;
  std::string found;
  ASSERT_EQ(resources->locate_with_fallback("../secret.txt", handle, ResourceClass::kAny, found),
            0);
  EXPECT_EQ(found, "secret.txt");
}

// Absolute engine-form names inside the save or game folder are allowed; both differ in case from
// the disk (thumb01 against Thumb01, CG\A against cg/a), so matching ignores case here too.
TEST_F(LookupTest, DriveFormNamesInsideTheSaveOrGameFolderAreAllowed) {
  write(save / "Thumb01.png", "thumb");
  write_game("cg/a.png", "a");
  const std::string names[] = {platform::native_to_engine(save.path()) + "\\thumb01.png",
                               platform::native_to_engine(game.path()) + "\\CG\\A.png"};
  const char* contents[] = {"thumb", "a"};
  for (int i = 0; i < 2; ++i) {
    ResourceHandle handle;
    std::string found;
    ASSERT_EQ(resources->locate_with_fallback(names[i], handle, ResourceClass::kImage, found), 0)
        << names[i];
    ASSERT_EQ(resources->read_resource(handle, found), 0);
    EXPECT_EQ(text_of(handle.data), contents[i]);
  }
}

// The file exists at lookup and is deleted before the read: the read answers -3, shows message
// 104010 naming the file and sets the quit flag.
TEST_F(LookupTest, FileRemovedAfterLookupReports104010) {
  write_game("gone.png", "x");
  ResourceHandle handle;
  ASSERT_EQ(resources->locate_resource("gone.png", handle, true), 1);
  std::filesystem::remove(game / "gone.png");
  EXPECT_EQ(resources->read_resource(handle, "gone.png"), -3);
  EXPECT_EQ(message_numbers(), (std::vector<std::uint32_t>{104010}));
  EXPECT_NE(quit.load(), 0);
  EXPECT_NE(sink.shown.at(0).text.find("gone.png"), std::string::npos);
}

// An empty file is a valid resource: size 0, empty data and no message shown.
TEST_F(LookupTest, ZeroLengthFileReadsWithSizeZero) {
  write_game("empty.dat", "");
  ResourceHandle handle;
  ASSERT_EQ(resources->locate_resource("empty.dat", handle, true), 1);
  ASSERT_EQ(resources->read_resource(handle, "empty.dat"), 0);
  EXPECT_EQ(handle.size, 0);
  EXPECT_TRUE(handle.data.empty());
  EXPECT_TRUE(sink.shown.empty());
}

// A default handle has no source recorded, so the read fails with -2.
TEST_F(LookupTest, HandleWithoutSourceReadsAsError) {
  ResourceHandle handle;
  EXPECT_EQ(resources->read_resource(handle, "x"), -2);
}

// read_engine_file returns the whole file when present; when missing it returns an empty result
// and shows message 104060 naming the file.
TEST_F(LookupTest, EngineFileReports) {
  write_game("qsbin/qsc.qbn", "qsc");
  auto bytes = resources->read_engine_file("qsbin\\qsc.qbn");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(text_of(*bytes), "qsc");
  EXPECT_FALSE(resources->read_engine_file("qsbin\\qsl.qbn"));
  EXPECT_EQ(message_numbers(), (std::vector<std::uint32_t>{104060}));
  EXPECT_NE(sink.shown.at(0).text.find("qsbin\\qsl.qbn"), std::string::npos);
}

// When the pack cannot be opened the message is 901040 instead of the not-found 104060.
TEST_F(LookupTest, EngineFileInAPackThatCannotBeOpened) {
  packs->open_fails = true;
  EXPECT_FALSE(resources->read_engine_file("qsbin\\qsl.qbn"));
  EXPECT_EQ(message_numbers(), (std::vector<std::uint32_t>{901040}));
}

}  // namespace
}  // namespace mireta::resource
