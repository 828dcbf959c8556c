// Discovery, registration and merging of packs in a game folder, and the
// pack source inside the engine's lookup, with the messages of each failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "pack_fixture.h"
#include "platform/files.h"
#include "resource/appended_block.h"
#include "resource/pack_index.h"
#include "resource/pack_reader.h"
#include "resource/resources.h"

namespace mireta::testing {
namespace {

namespace fs = std::filesystem;
using resource::PackIndex;

// Each case gets two temporary folders: add() writes packs under the game folder, scan() builds
// the start-up index from it, and resources() wraps an index in the engine's lookup, copying it
// into a shared const PackIndex, with every message going to the current recorder.
class PackFolder : public ::testing::Test {
 protected:
  void add(const std::string& relative, const std::vector<PackFile>& files,
           const pack_tool::PackOptions& options = {}) {
    write_bytes(fs::path(game.path()) / relative, pack_tool::write_pack(files, options));
  }

  // The folder is passed with a trailing slash; an empty result means start-up must stop, and the
  // recorder then holds the message numbers.
  std::optional<PackIndex> scan(std::optional<resource::AppendedPack> appended = std::nullopt) {
    resource::PackScanInput input{game.path() + "/", std::move(appended)};
    return resource::build_pack_index(input, recorder->messages);
  }

  // The engine's lookup over the packs of the folder (and its loose files).
  std::unique_ptr<resource::Resources> resources(const PackIndex& index, bool appended = false) {
    // Appended mode decides whether a pack entry or a loose file of the same name is preferred, as
    // the loose-versus-packed case shows.
    auto r = std::make_unique<resource::Resources>(
        recorder->messages,
        resource::ResourceFolders{game.path() + "/", save.path() + "/", "save\\"});
    r->set_appended_pack_mode(appended);
    r->set_pack_source(std::make_unique<resource::PackArchiveSource>(
        std::make_shared<const PackIndex>(index), recorder->messages));
    return r;
  }

  // locate_resource answers 1 for a loose file and 2 for a pack entry in the cases here, and 0 or
  // less when nothing is found; the marker strings let each case compare a single string.
  std::string read(const resource::Resources& r, std::string_view name, int* answer = nullptr) {
    resource::ResourceHandle handle;
    int found = r.locate_resource(name, handle, true);
    if (answer != nullptr) *answer = found;
    if (found <= 0) return "<missing>";
    if (r.read_resource(handle, name) != 0) return "<failed>";
    return {handle.data.begin(), handle.data.end()};
  }

  std::string read_from(const PackIndex& index, std::string_view name) {
    return read(*resources(index), name);
  }

  TempFolder game;
  TempFolder save;
  // A message system shows one dialog per run: each case gets its own.
  void fresh_messages() { recorder = std::make_unique<MessageRecorder>(); }

  // fresh_messages swaps in a new recorder, so Messages objects built earlier keep pointing at the
  // old one; call it before scan() or resources() in each round.
  std::unique_ptr<MessageRecorder> recorder = std::make_unique<MessageRecorder>();
};

TEST_F(PackFolder, NoPacksGiveAnEmptyIndex) {
  auto index = scan();
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->entries().empty());
  EXPECT_EQ(read_from(*index, "cg\\a.png"), "<missing>");
}

// Only the game folder and its pac subfolder are searched, with pac matched regardless of case;
// engine paths are lower-cased with backslashes and listed folder-first, yet the mixed-case file
// on disk still opens.
TEST_F(PackFolder, PacksInTheGameFolderAndPacAreFoundButNotDeeper) {
  add("data.qpf", {file("a.txt", bytes_of("top"))});
  add("PAC/More.QPF", {file("b.txt", bytes_of("pac"))});
  add("pac/sub/deep.qpf", {file("c.txt", bytes_of("deep"))});
  add("other/x.qpf", {file("d.txt", bytes_of("other"))});
  auto index = scan();
  ASSERT_TRUE(index);
  ASSERT_EQ(index->packs().size(), 2u);
  EXPECT_EQ(index->packs()[0].engine_path, ".\\data.qpf");
  EXPECT_EQ(index->packs()[1].engine_path, ".\\pac\\more.qpf");
  EXPECT_EQ(read_from(*index, "a.txt"), "top");
  EXPECT_EQ(read_from(*index, "b.txt"), "pac") << "opened under its on-disk spelling";
  EXPECT_EQ(read_from(*index, "c.txt"), "<missing>");
  EXPECT_EQ(read_from(*index, "d.txt"), "<missing>");
}

// Update packs are ranked by their number, whatever the letter case or the order they were written
// in: update2 beats Update1 for a.png, b.png falls back to Update1 because update2 lacks it, and
// none of this produces a message.
TEST_F(PackFolder, UpdatePacksOverrideOlderEntries) {
  add("data.qpf", {file("cg\\a.png", bytes_of("base")), file("cg\\b.png", bytes_of("base b"))});
  add("update2.qpf", {file("cg\\a.png", bytes_of("update2"))});
  add("Update1.qpf", {file("cg\\a.png", bytes_of("update1")), file("cg\\b.png", bytes_of("u1 b"))});
  add("update3.qpf", {file("c.txt", bytes_of("first")), file("c.txt", bytes_of("second"))});
  auto index = scan();
  ASSERT_TRUE(index) << ::testing::PrintToString(recorder->numbers());
  EXPECT_EQ(read_from(*index, "cg\\a.png"), "update2");
  EXPECT_EQ(read_from(*index, "cg\\b.png"), "u1 b");
  EXPECT_EQ(read_from(*index, "c.txt"), "second") << "a later copy in one update pack wins";
  EXPECT_TRUE(recorder->numbers().empty());
}

// Names in base packs are compared without regard to case, so "CG\\A.PNG" collides with
// "cg\\a.png"; the message names the entry and does not set quit.
TEST_F(PackFolder, TheSameNameInTwoBasePacksStopsStartUp) {
  add("data.qpf", {file("cg\\a.png", bytes_of("one"))});
  add("data2.qpf", {file("CG\\A.PNG", bytes_of("two"))});
  EXPECT_FALSE(scan());
  EXPECT_EQ(recorder->numbers(), std::vector<std::uint32_t>{104150});
  EXPECT_NE(recorder->last_text().find("cg\\a.png"), std::string::npos) << recorder->last_text();
  EXPECT_EQ(recorder->quit, 0) << "not fatal";
}

TEST_F(PackFolder, ANameTwiceInOneBasePackStopsStartUp) {
  add("data.qpf", {file("a.txt", bytes_of("1")), file("a.txt", bytes_of("2"))});
  EXPECT_FALSE(scan());
  EXPECT_EQ(recorder->numbers(), std::vector<std::uint32_t>{104150});
}

// One hundred valid empty packs are accepted and the text file with the wrong magic is ignored and
// not counted; adding a 101st valid pack makes scan fail with 104130.
TEST_F(PackFolder, WrongMagicIsSkippedAndNotCounted) {
  for (int i = 0; i < 100; ++i) add("p" + std::to_string(i) + ".qpf", {});
  std::ofstream(game / "zz.qpf") << "not a pack at all, just text";
  auto index = scan();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->packs().size(), 100u);
  EXPECT_TRUE(recorder->numbers().empty());
  add("q.qpf", {});
  EXPECT_FALSE(scan());
  EXPECT_EQ(recorder->numbers().back(), 104130u);
}

// Offsets 4, 8 and 12 are the header's version, entry count and index length fields, the same ones
// find_entry and the parser tests use; each round overwrites data.qpf and takes a fresh recorder,
// so exactly one message is expected each time.
TEST_F(PackFolder, StartUpFailuresOfRegistrationAndIndex) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::uint32_t message;
  };
  const Case cases[] = {
      {"version 233", [](Bytes& b) { put_u32(b, 4, 233); }, 104120},
      {"index longer than the file", [](Bytes& b) { put_u32(b, 12, 0x7FFFFFFF); }, 104120},
      {"count beyond the index", [](Bytes& b) { put_u32(b, 8, 3); }, 104120},
      {"more than 100,000 entries", [](Bytes& b) { put_u32(b, 8, 100001); }, 104140},
      {"a name running past the index", [](Bytes& b) { b[36] = 0xFF; }, 104120},
  };
  for (const auto& c : cases) {
    Bytes packed =
        pack_tool::write_pack({file("a.txt", bytes_of("x")), file("b.txt", bytes_of("y"))});
    c.damage(packed);
    write_bytes(fs::path(game.path()) / "data.qpf", packed);
    fresh_messages();
    EXPECT_FALSE(scan()) << c.what;
    EXPECT_EQ(recorder->numbers(), std::vector<std::uint32_t>{c.message}) << c.what;
  }
  // Only the last round's text is checked: the message names the pack by its engine path.
  EXPECT_NE(recorder->last_text().find(".\\data.qpf"), std::string::npos) << recorder->last_text();
}

// Two packs that each claim 0xFFFFFFF0 entries add up to 0x1FFFFFFE0, which would become
// 0xFFFFFFE0 if kept in 32 bits; the total must still be reported with 104140, the message for too
// many entries.
TEST_F(PackFolder, EntryCountsAddUpAcrossPacksWithoutWrapping) {
  for (const char* name : {"a.qpf", "b.qpf"}) {
    Bytes packed = pack_tool::write_pack({});
    put_u32(packed, 8, 0xFFFFFFF0u);
    write_bytes(fs::path(game.path()) / name, packed);
  }
  EXPECT_FALSE(scan());
  EXPECT_EQ(recorder->numbers(), std::vector<std::uint32_t>{104140});
}

// holds_config turns true once any pack holds qsbin\qscfg.qbn, even when it was written in
// capitals with forward slashes; the second scan sees both packs.
TEST_F(PackFolder, TheConfigurationFileInAPackMarksAPackedRelease) {
  add("data.qpf", {file("a.txt", bytes_of("x"))});
  EXPECT_FALSE(scan()->holds_config());
  add("pac/sys.qpf", {file("QSBIN/QSCFG.QBN", bytes_of("cfg"))});
  EXPECT_TRUE(scan()->holds_config());
}

// The same name exists loose and in data.qpf: normal mode returns the loose bytes with answer 1,
// while appended mode returns the packed bytes with answer 2.
TEST_F(PackFolder, LooseFilesWinInNormalModePackEntriesInAppendedMode) {
  add("data.qpf", {file("cg\\a.png", bytes_of("packed"))});
  write_bytes(fs::path(game.path()) / "cg" / "a.png", bytes_of("loose"));
  auto index = scan();
  ASSERT_TRUE(index);
  int answer = 0;
  EXPECT_EQ(read(*resources(*index, false), "cg\\a.png", &answer), "loose");
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(read(*resources(*index, true), "cg\\a.png", &answer), "packed");
  EXPECT_EQ(answer, 2);
}

// The offset passed here starts the pack 16 bytes past the executable's own bytes in the file
// append_block writes; with an appended pack, data.qpf in the folder is ignored.
TEST_F(PackFolder, AnAppendedPackIsTheOnlyPackAndIsReadFromTheExecutable) {
  add("data.qpf", {file("other.txt", bytes_of("folder pack"))});
  Bytes executable = pattern(4321);
  Bytes packed = pack_tool::write_pack({file("cg\\a.png", pattern(3000), true)});
  Bytes whole = append_block(executable, {}, packed);
  std::string path = game / "game.bin";
  write_bytes(path, whole);
  auto index = scan(resource::AppendedPack{path, "game.bin", executable.size() + 16});
  ASSERT_TRUE(index);
  ASSERT_EQ(index->packs().size(), 1u);
  auto r = resources(*index, true);
  Bytes expected = pattern(3000);
  EXPECT_EQ(read(*r, "cg\\a.png"), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(read(*r, "other.txt"), "<missing>");
}

// The changes touch only entry data and descriptors, so scan still succeeds and each fault appears
// only when its entry is read: two damaged blocks, a recorded size of 10 for a compressed entry,
// and compression byte 7.
TEST_F(PackFolder, ReadFailuresShowTheirMessagesWithPackAndFileName) {
  Bytes good = pattern(5000);
  Bytes packed = pack_tool::write_pack(
      {file("two.png", good), file("small.qcg", good, true), file("bad.png", bytes_of("x"))});
  damage_blocks(packed, "two.png", {0, 2});
  put_u32(packed, find_entry(packed, "small.qcg").descriptor + 1, 10);
  packed[find_entry(packed, "bad.png").descriptor] = 7;
  write_bytes(fs::path(game.path()) / "data.qpf", packed);
  auto index = scan();
  ASSERT_TRUE(index);
  struct Case {
    const char* name;
    std::uint32_t message;
    std::string text;
  };
  // Expected message number with text the message must contain: some messages name the pack by its
  // engine path, one names the entry.
  const Case cases[] = {
      {"two.png", 104100, ".\\data.qpf"},
      {"small.qcg", 900040, "small.qcg"},
      {"bad.png", 901040, ".\\data.qpf"},
  };
  for (const auto& c : cases) {
    fresh_messages();
    EXPECT_EQ(read(*resources(*index), c.name), "<failed>") << c.name;
    EXPECT_EQ(recorder->numbers(), std::vector<std::uint32_t>{c.message}) << c.name;
    EXPECT_NE(recorder->last_text().find(c.text), std::string::npos) << recorder->last_text();
  }
  // The index built at start-up still lists two.png, so the read goes ahead, cannot reopen the
  // deleted file, and fails with 901040.
  fs::remove(game / "data.qpf");
  fresh_messages();
  EXPECT_EQ(read(*resources(*index), "two.png"), "<failed>");
  EXPECT_EQ(recorder->numbers(), std::vector<std::uint32_t>{901040}) << "pack gone after start-up";
}

}  // namespace
}  // namespace mireta::testing
