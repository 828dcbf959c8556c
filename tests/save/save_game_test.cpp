// SAVE_DATA and LOAD_DATA in whole games: one run saves, a second run with
// the same save folder loads, and the dumped variables and the screenshot
// show what came back.
#include <filesystem>

#include "base/message_numbers.h"
#include "layers/layer_game.h"
#include "persist/save_format.h"
#include "persist/save_items.h"

namespace mireta::testing {
namespace {

// Results address these by declaration order from 1000: nums 1000, words 1001, speed 1002, one
// 1003, title 1004, names 1005, from_slot 1006, other 1007.
constexpr const char* kDeclarations = R"(GLOBAL INT nums[2, 3] = 0
GLOBAL STR words[2] = ""
GLOBAL REAL speed = 0
GLOBAL INT one = 0
GLOBAL STR title = "" kind=2
GLOBAL STR names[2] = "" kind=2
GLOBAL INT from_slot = 0
GLOBAL INT other[3, 2] = 0
)";

class SaveGame : public LayerGame {
 protected:
  void SetUp() override {
    LayerGame::SetUp();
    // Two levels below root that do not exist yet, so the first save must create them.
    save_dir = (root_ / "saves" / "deeper").string();
    // Red is 8 by 4 and blue 16 by 8; the size difference lets a pixel check tell which picture a
    // layer shows.
    add_file("red.png", solid_png(8, 4, 0xFF0000FF));
    add_file("blue.png", solid_png(16, 8, 0x0000FFFF));
  }
  // Each call is a separate run from *SYSTEM_START; the save folder is what carries data from one
  // run to the next.
  Result play(const std::string& body, std::uint64_t frames = 8) {
    return run("*SYSTEM_START\n" + body, kDeclarations, frames);
  }
  std::filesystem::path save_file(const char* name) const {
    return std::filesystem::path(save_dir) / name;
  }
};

TEST_F(SaveGame, EveryBlockKindComesBackInTheNextRun) {
  Result saved = play(R"(nums[0, 0] = 11
nums[1, 2] = -6
words[0] = "表示です"
words[1] = "b"
speed = 2.5
one = 42
title = "t"
names[1] = "n"
LAYER_SET "pic" number=1 order=1 file="red"
SAVE_DATA block=1 variable=nums[]
SAVE_DATA block=2 variable=words[]
SAVE_DATA block=3 variable=speed
SAVE_DATA block=4 variable=nums[1, 2]
SAVE_DATA block=5 layer="pic" number=1
SAVE_DATA block=6 text_kind2=1
SAVE_DATA file="Game01"
SAVE_DATA block=9 variable=one slot=3
SAVE_DATA slot=99999
SAVE_DATA file="slots.sd"
QUIT
)");
  ASSERT_EQ(saved.message(), 0u) << saved.messages.front().text;
  // game01.sd shows that the name Game01 was lowercased and .sd appended.
  ASSERT_TRUE(std::filesystem::exists(save_file("game01.sd")));
  EXPECT_EQ(std::filesystem::status(save_dir).permissions(), std::filesystem::perms::owner_all)
      << "the missing save folder was made, private";

  // Loading block 1024 of slots restores the memory slots saved there, which the following slot=3
  // load relies on for the 42 stored in block 9.
  Result loaded = play(R"(LAYER_SET "pic" number=1 order=1 file="blue" x=0 y=0
LOAD_DATA file="game01" block=1 variable=nums[]
LOAD_DATA file="game01" block=2 variable=words[]
LOAD_DATA file="game01" block=3 variable=speed
LOAD_DATA file="game01" block=4 variable=one
LOAD_DATA file="game01" block=5 layer="pic" number=1
LOAD_DATA file="slots" block=1024
LOAD_DATA slot=3 block=9 variable=from_slot
LOAD_DATA file="game01" block=6
one += 1000
WAIT 1
QUIT
)");
  ASSERT_EQ(loaded.message(), 0u) << loaded.messages.front().text;
  EXPECT_EQ(loaded.n(0, 1000), 11);
  // nums is 2 by 3, so nums[1, 2] is flat element 1 * 3 + 2 = 5.
  EXPECT_EQ(loaded.n(5, 1000), -6);
  EXPECT_EQ(loaded.text(1001, 0), saved.text(1001, 0)) << "a double-byte text";
  EXPECT_EQ(loaded.text(1001, 1), "\"b\"");
  EXPECT_EQ(loaded.text(1002), "2.5");
  // Block 4 held the single element -6, loaded into the scalar one before one += 1000.
  EXPECT_EQ(loaded.n(0, 1003), -6 + 1000) << "an element into a variable";
  EXPECT_EQ(loaded.text(1004), "\"t\"");
  EXPECT_EQ(loaded.text(1005, 1), "\"n\"");
  EXPECT_EQ(loaded.n(0, 1006), 42) << "through a memory slot restored from the snapshot";
  // Red is 8 pixels wide, so x = 9 lies outside the loaded picture, which keeps its saved size
  // rather than blue's 16.
  EXPECT_EQ(loaded.rgb(2, 2), 0xFF0000u) << "the saved picture replaced the blue one";
  EXPECT_EQ(loaded.rgb(9, 2), 0x000000u) << "at its saved size, smaller than the blue one";
}

// Block 3 is rebuilt with 2 and written again; block 7 from the first write survives, and block 8
// is new.
TEST_F(SaveGame, WritingABlockAgainReplacesItAndKeepsTheOthers) {
  Result first = play(R"(one = 1
other[1, 0] = 7
SAVE_DATA block=3 variable=one
SAVE_DATA block=7 variable=other[]
SAVE_DATA file="f"
one = 2
SAVE_DATA block=3 variable=one
SAVE_DATA block=8 variable=one
SAVE_DATA file="f"
one = 0
LOAD_DATA file="f" block=3 variable=one
LOAD_DATA file="f" block=7 variable=other[]
LOAD_DATA file="f" block=8 variable=from_slot
QUIT
)");
  ASSERT_EQ(first.message(), 0u) << first.messages.front().text;
  EXPECT_EQ(first.n(0, 1003), 2);
  EXPECT_EQ(first.n(2, 1007), 7);
  EXPECT_EQ(first.n(0, 1006), 2);
}

TEST_F(SaveGame, FailuresGiveTheirMessages) {
  struct Case {
    const char* what;
    std::string script;
    std::uint32_t message;
  };
  const Case cases[] = {
      {"a block built twice", "SAVE_DATA block=5 variable=one\nSAVE_DATA block=5 variable=one\n",
       msg::kBlockAlreadyBuilt},
      {"a name of 33 bytes", "SAVE_DATA file=\"" + std::string(33, 'a') + "\"\n",
       msg::kSaveNameTooLong},
      {"a name with a folder", "SAVE_DATA file=\"a/b\"\n", msg::kSaveNameHasFolder},
      {"a missing file", "LOAD_DATA file=\"none\" block=1 variable=one\n",
       msg::kSaveFileCannotOpen},
      {"a block the file lacks",
       "SAVE_DATA block=1 variable=one file=\"f\"\nLOAD_DATA file=\"f\" block=2 variable=one\n",
       msg::kNoSuchBlock},
      {"another shape",
       "SAVE_DATA block=1 variable=nums[] file=\"f\"\nLOAD_DATA file=\"f\" block=1 "
       "variable=other[]\n",
       msg::kDimensionSizeMismatch},
      {"another number of dimensions",
       "SAVE_DATA block=1 variable=nums[] file=\"f\"\nLOAD_DATA file=\"f\" block=1 "
       "variable=one[]\n",
       msg::kDimensionCountMismatch},
      {"another type",
       "SAVE_DATA block=1 variable=nums[] file=\"f\"\nLOAD_DATA file=\"f\" block=1 "
       "variable=words[]\n",
       msg::kBlockTypeMismatch},
      {"a layer into a variable",
       "LAYER_SET \"p\" order=1 file=\"red\"\nSAVE_DATA block=1 layer=\"p\" file=\"f\"\nLOAD_DATA "
       "file=\"f\" block=1 variable=one\n",
       msg::kLayerBlockIntoVariable},
      {"a variable into a layer",
       "LAYER_SET \"p\" order=1 file=\"red\"\nSAVE_DATA block=1 variable=one file=\"f\"\nLOAD_DATA "
       "file=\"f\" block=1 layer=\"p\"\n",
       msg::kVariableBlockIntoLayer},
      {"an unused memory slot", "LOAD_DATA slot=4 block=1 variable=one\n", msg::kNotSaveFile},
      {"a block number out of range", "SAVE_DATA block=1025 variable=one\n",
       msg::kArgumentOutOfRange},
      {"a slot number out of range", "SAVE_DATA block=1 variable=one slot=500\n",
       msg::kArgumentOutOfRange},
      {"a missing layer", "SAVE_DATA block=1 layer=\"nothing\"\n", msg::kNoSuchLayer},
  };
  // Each script is followed by one = 99, so a run stopped by its failure leaves one without that
  // value.
  for (const Case& c : cases) {
    Result r = play(c.script + "one = 99\nQUIT\n");
    EXPECT_EQ(r.message(), c.message) << c.what;
    EXPECT_NE(r.n(0, 1003), 99) << c.what << ": the failure ends the run";
  }
}

// A plain file stands where a folder of save_dir must be, so the folder cannot be created.
TEST_F(SaveGame, ASaveFolderThatCannotBeMadeGivesTheWriteFailure) {
  std::filesystem::create_directories(root_ / "saves");
  ASSERT_TRUE(platform::write_file_atomic((root_ / "saves" / "file").string(),
                                          std::vector<std::uint8_t>{1}));
  save_dir = (root_ / "saves" / "file" / "below").string();
  Result r = play("one = 5\nSAVE_DATA block=1 variable=one file=\"f\"\nQUIT\n");
  EXPECT_EQ(r.message(), msg::kSaveFileCannotWrite);
}

// Save files copied from a Windows installation may keep their Japanese
// names in CP932 bytes: they load, and saving again writes the same file.
TEST_F(SaveGame, ASaveNamedInCp932OnDiskIsLoadedAndWrittenInPlace) {
  Result saved = play("one = 7\nSAVE_DATA block=1 variable=one file=\"セーブ01\"\nQUIT\n");
  ASSERT_EQ(saved.message(), 0u);
  // The rename gives the file a name in raw bytes; the loads below must still find it by the
  // script's name.
  const std::filesystem::path raw = save_file(
      "\x83\x5A\x81\x5B\x83\x75"
      "01.sd");
  std::filesystem::rename(save_file("セーブ01.sd"), raw);

  Result loaded = play(R"(LOAD_DATA block=1 variable=from_slot file="セーブ01"
one = 8
SAVE_DATA block=2 variable=one file="セーブ01"
QUIT
)");
  ASSERT_EQ(loaded.message(), 0u) << loaded.messages.front().text;
  EXPECT_EQ(loaded.n(0, 1006), 7);
  // Saving again wrote into the raw-named file rather than making a UTF-8 copy beside it.
  EXPECT_FALSE(std::filesystem::exists(save_file("セーブ01.sd"))) << "no second copy in UTF-8";
  Result again = play("LOAD_DATA block=2 variable=from_slot file=\"セーブ01\"\nQUIT\n");
  ASSERT_EQ(again.message(), 0u);
  EXPECT_EQ(again.n(0, 1006), 8);
}

TEST_F(SaveGame, WhatACrashedSaveLeftIsClearedAtStart) {
  Result saved = play("one = 7\nSAVE_DATA block=1 variable=one file=\"f\"\nQUIT\n");
  ASSERT_EQ(saved.message(), 0u);
  // Leftovers named like temporary files: the one for f.sd is removed at start, while the one for
  // a file that is not a save is left.
  const std::filesystem::path left = save_file(".f.sd.tmp-Q7x2Lm");
  const std::filesystem::path other = save_file(".notes.txt.tmp-Q7x2Lm");
  std::filesystem::copy_file(save_file("f.sd"), left);
  std::filesystem::copy_file(save_file("f.sd"), other);

  Result loaded = play("LOAD_DATA block=1 variable=from_slot file=\"f\"\nQUIT\n");
  ASSERT_EQ(loaded.message(), 0u);
  EXPECT_EQ(loaded.n(0, 1006), 7);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(other)) << "not a save file's";
}

// A clock that records how long each sleep was, and that comes back from its
// first sleep `stall_ms` late, as a machine that stalled the game would.
class StallingClock final : public platform::Clock {
 public:
  StallingClock(std::vector<std::uint32_t>& sleeps, std::uint32_t stall_ms)
      : sleeps_(sleeps), stall_ms_(stall_ms) {}
  std::uint32_t now_ms() override { return now_; }
  void sleep_ms(std::uint32_t ms) override {
    sleeps_.push_back(ms);
    // Only the first sleep returns stall_ms late; now_ starts at 1000 and grows by each sleep.
    now_ += ms + (sleeps_.size() == 1 ? stall_ms_ : 0);
  }

 private:
  std::vector<std::uint32_t>& sleeps_;
  std::uint32_t stall_ms_;
  std::uint32_t now_ = 1000;
};

TEST_F(SaveGame, LoadingAPictureStartsTheFrameTimerAfresh) {
  Result saved = play(R"(LAYER_SET "pic" number=1 order=1 file="red"
one = 3
SAVE_DATA block=1 layer="pic" number=1
SAVE_DATA block=2 variable=one
SAVE_DATA file="p"
QUIT
)");
  ASSERT_EQ(saved.message(), 0u);
  // The stall comes after the first frame; the second loads and is paced.
  auto paced = [&](const char* load) {
    std::vector<std::uint32_t> sleeps;
    clock = std::make_unique<StallingClock>(sleeps, 100);
    Result r = play(std::string("LAYER_SET \"pic\" number=1 order=1 file=\"blue\"\nWAIT 1\n") +
                    load + "\nWAIT 1\nQUIT\n");
    EXPECT_EQ(r.message(), 0u) << load;
    return sleeps;
  };
  const std::vector<std::uint32_t> after_picture =
      paced("LOAD_DATA file=\"p\" block=1 layer=\"pic\" number=1");
  const std::vector<std::uint32_t> after_number =
      paced("LOAD_DATA file=\"p\" block=2 variable=from_slot");
  // After a number load the stalled frame leaves the second frame late, so one sleep is recorded;
  // after a picture load the timer restarts, so the second sleep is a full budget equal to the
  // first.
  ASSERT_EQ(after_number.size(), 1u)
      << "after a number the stall makes the second frame late: it does not sleep";
  ASSERT_EQ(after_picture.size(), 2u);
  EXPECT_EQ(after_picture[1], after_picture[0])
      << "after a picture the second frame is timed from the load: a whole budget";
}

TEST_F(SaveGame, ADamagedFileChangesNothing) {
  Result saved = play(R"(words[0] = "kept"
words[1] = "too"
SAVE_DATA block=1 variable=words[] file="f"
QUIT
)");
  ASSERT_EQ(saved.message(), 0u);
  // One stored length made larger than any text may be.
  std::vector<std::uint8_t> bytes = platform::read_file(save_file("f.sd").string()).bytes;
  const auto record = persist::find_record(bytes, 1);
  ASSERT_EQ(record.fault, persist::SaveFault::kNone);
  std::vector<std::uint8_t> oversized;
  {
    persist::StandardSaveCodecs codecs;
    std::vector<std::uint8_t> body;
    ASSERT_EQ(persist::read_item_body(record.block, codecs, body), persist::ItemFault::kNone);
    // type, dimension count, one size, data size, then element 0's length:
    // 4 + 4,096 bytes, more than any text may be.
    body[17] = 0x10;
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(persist::append_item(block, persist::ItemKind::kVariable, 0, body, codecs));
    persist::SaveBlocks blocks;
    blocks[0] = block;
    oversized = persist::new_save_image(blocks);
  }
  ASSERT_TRUE(platform::write_file_atomic(save_file("f.sd").string(), oversized));
  Result loaded = play(R"(words[0] = "mine"
LOAD_DATA file="f" block=1 variable=words[]
QUIT
)");
  // Exactly one message, number 0, and words keep this run's values: mine in words[0] and empty
  // text in words[1].
  ASSERT_EQ(loaded.messages.size(), 1u);
  EXPECT_EQ(loaded.messages[0].number, 0u) << "the tampered-file warning is a plain box";
  EXPECT_EQ(loaded.text(1001, 0), "\"mine\"");
  EXPECT_EQ(loaded.text(1001, 1), "\"\"");
}

}  // namespace
}  // namespace mireta::testing
