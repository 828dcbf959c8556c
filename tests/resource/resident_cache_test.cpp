// The resident-file cache: eviction, moving, stale handles and a reader on
// another thread while entries are evicted.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "platform/message_sink.h"
#include "platform/temp_folder.h"
#include "resource/resident_cache.h"
#include "resource/resources.h"

namespace mireta::resource {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}
std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Adds f<first> to f<first+count-1> to one group, each holding its own name as bytes, so any copy
// can be checked against its name.
void fill(ResidentCache& cache, int group, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    std::string name = "f" + std::to_string(i);
    cache.add(group, name, bytes_of(name), FileKind::kPng);
  }
}

// A group holds 512 entries: the 513th add evicts the oldest, f0, leaving f1 to f512. Adds to
// group 4 or -1 are dropped without effect.
TEST(ResidentCache, FullGroupEvictsItsOldestEntry) {
  ResidentCache cache;
  fill(cache, 1, 0, 513);
  EXPECT_EQ(cache.count(1), 512u);
  EXPECT_EQ(cache.names(1).front(), "f1");
  EXPECT_EQ(cache.names(1).back(), "f512");
  EXPECT_FALSE(cache.find("f0"));
  EXPECT_EQ(cache.count(0), 0u);
  cache.add(4, "x", {}, FileKind::kOther);  // no such group
  cache.add(-1, "x", {}, FileKind::kOther);
  EXPECT_FALSE(cache.find("x"));
}

// The same name, in different case, sits in groups 2 and 0. Filling group 2 with 512 entries
// evicts its copy, yet find still succeeds through group 0; only after group 0 is also filled does
// the name disappear.
TEST(ResidentCache, ANameHeldTwiceOutlivesOneEviction) {
  ResidentCache cache;
  cache.add(2, "Twice.PNG", {7}, FileKind::kPng);
  fill(cache, 0, 0, 1);
  cache.add(0, "twice.png", {8}, FileKind::kPng);
  fill(cache, 2, 0, 512);  // pushes group 2's copy out
  auto hit = cache.find("TWICE.png");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->group, 0);
  fill(cache, 0, 1000, 512);
  EXPECT_FALSE(cache.find("twice.png"));
}

// move_to_end matches case-insensitively, puts the entry last (index 2) and fails for a group that
// lacks the name; copy takes the group, index and name that find returned.
TEST(ResidentCache, MoveToEndKeepsTheEntry) {
  ResidentCache cache;
  fill(cache, 0, 0, 3);
  EXPECT_TRUE(cache.move_to_end(0, "F0"));
  EXPECT_EQ(cache.names(0), (std::vector<std::string>{"f1", "f2", "f0"}));
  EXPECT_FALSE(cache.move_to_end(1, "f0"));
  auto hit = cache.find("f0");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->entry, 2);
  EXPECT_EQ(text_of(cache.copy(hit->group, hit->entry, "f0")->bytes), "f0");
}

// find prefers group 1 over group 3 though group 3 got the name first, so groups are searched by
// number, not by age.
TEST(ResidentCache, FirstGroupHoldingTheNameWins) {
  ResidentCache cache;
  cache.add(3, "a.png", bytes_of("three"), FileKind::kPng);
  cache.add(1, "A.PNG", bytes_of("one"), FileKind::kBmp);
  auto hit = cache.find("a.png");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->group, 1);
  EXPECT_EQ(hit->kind, FileKind::kBmp);
}

// Member order matters: messages is built from sink and quit, and resources from messages and the
// game folder.
class CacheReadTest : public ::testing::Test {
 protected:
  testing::TempFolder game;
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  Resources resources{messages, ResourceFolders{game.path(), "", "save\\"}};
};

// Worked numbers: a and b take positions 0 and 1; 511 more adds make 513, so a is evicted and b
// shifts to 0. The handle's stale index 1 now holds another entry, yet the read returns b's bytes,
// so it finds the entry by name.
TEST_F(CacheReadTest, StaleHandleReadsTheEntryByName) {
  resources.cache().add(0, "a", bytes_of("a"), FileKind::kOther);
  resources.cache().add(0, "b", bytes_of("b"), FileKind::kOther);
  ResourceHandle handle;
  ASSERT_EQ(resources.locate_resource("b", handle, true), 4);
  EXPECT_EQ(handle.cache_entry, 1);
  fill(resources.cache(), 0, 0, 511);  // "a" leaves, "b" moves to position 0
  ASSERT_EQ(resources.read_resource(handle, "b"), 0);
  EXPECT_EQ(text_of(handle.data), "b");
}

// An evicted cache entry makes the read try the other sources and record the new one in
// handle.source; when no source has the name the read answers -3 with message 104010.
TEST_F(CacheReadTest, EvictedEntryFallsBackToTheOtherSources) {
  resources.cache().add(0, "b", bytes_of("cached"), FileKind::kOther);
  ResourceHandle handle;
  ASSERT_EQ(resources.locate_resource("b", handle, true), 4);
  fill(resources.cache(), 0, 0, 512);  // "b" is evicted
  resources.compiler_files().add("b", bytes_of("compiled"));
  ASSERT_EQ(resources.read_resource(handle, "b"), 0);
  EXPECT_EQ(text_of(handle.data), "compiled");
  EXPECT_EQ(handle.source, LoadSource::kCompilerFile);

  ResourceHandle gone;
  resources.cache().add(1, "c", bytes_of("c"), FileKind::kOther);
  ASSERT_EQ(resources.locate_resource("c", gone, true), 4);
  fill(resources.cache(), 1, 0, 512);
  EXPECT_EQ(resources.read_resource(gone, "c"), -3);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].number, 104010u);
}

// A sound-thread-like reader keeps locating and reading while the script
// side churns a full group; run under the sanitizers this shows the lock.
TEST_F(CacheReadTest, ReaderWhileAnotherThreadEvicts) {
  // Group 3 is never churned, so keep must be found and read on every pass; names f0 to f1999
  // cover entries present, evicted and not yet added.
  resources.cache().add(3, "keep", bytes_of("keep"), FileKind::kOgg);
  fill(resources.cache(), 0, 0, 512);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    int i = 0;
    while (!done.load()) {
      ResourceHandle handle;
      if (resources.locate_resource("keep", handle, true) != 4 ||
          resources.read_resource(handle, "keep") != 0 || text_of(handle.data) != "keep") {
        ++bad;
      }
      std::string name = "f" + std::to_string(i++ % 2000);
      if (auto hit = resources.cache().find(name)) {
        auto copy = resources.cache().copy(hit->group, hit->entry, name);
        // copy may be empty when the entry is evicted between find and copy; only a copy with the
        // wrong bytes counts as bad.
        if (copy && text_of(copy->bytes) != name) ++bad;
      }
    }
  });
  // 1500 more adds into the full group 0 evict f0 to f1499 while the reader runs.
  fill(resources.cache(), 0, 512, 1500);
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_TRUE(sink.shown.empty());
}

}  // namespace
}  // namespace mireta::resource
