// A save killed at any moment leaves the previous complete file or the new
// complete file: a child process saves in a loop and is killed with SIGKILL
// at random moments; after each kill the file must load, with both of its
// blocks from the same save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "persist/folders.h"
#include "persist/save_format.h"
#include "persist/save_items.h"
#include "platform/files.h"

namespace mireta::persist {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 256 KiB that do not compress, different for every save.
Bytes filler(std::uint64_t generation) {
  std::mt19937_64 random(generation);
  Bytes out(1 << 18);
  for (std::size_t i = 0; i < out.size(); i += 8) {
    const std::uint64_t v = random();
    for (std::size_t b = 0; b < 8; ++b) out[i + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  return out;
}

bool save(const std::string& path, std::uint64_t generation) {
  StandardSaveCodecs codecs;
  SaveBlocks blocks;
  Bytes body;
  const std::int64_t value = static_cast<std::int64_t>(generation);
  write_integer_body(body, {}, std::span(&value, 1));
  if (!append_item(blocks[0], ItemKind::kVariable, 0, body, codecs)) return false;
  if (!append_item(blocks[1], ItemKind::kVariable, 0, filler(generation), codecs)) return false;
  const platform::ReadResult old = platform::read_file(path);
  const Bytes image = old.status == platform::ReadStatus::kOk
                          ? merge_save_image(old.bytes, blocks).image
                          : new_save_image(blocks);
  return !image.empty() && platform::write_file_atomic(path, image);
}

// The generation a complete file holds; fails the test otherwise.
std::int64_t load(const std::string& path) {
  StandardSaveCodecs codecs;
  const platform::ReadResult file = platform::read_file(path);
  EXPECT_EQ(file.status, platform::ReadStatus::kOk);
  const RecordLookup value = find_record(file.bytes, 1);
  const RecordLookup picture = find_record(file.bytes, 2);
  EXPECT_EQ(value.fault, SaveFault::kNone);
  EXPECT_EQ(picture.fault, SaveFault::kNone);
  if (value.fault != SaveFault::kNone || picture.fault != SaveFault::kNone) return -1;
  Bytes body;
  EXPECT_EQ(read_item_body(value.block, codecs, body), ItemFault::kNone);
  const auto v = parse_variable_body(body);
  std::vector<std::int64_t> numbers;
  EXPECT_TRUE(v && read_integers(v->data, 1, numbers));
  if (numbers.size() != 1) return -1;
  EXPECT_EQ(read_item_body(picture.block, codecs, body), ItemFault::kNone);
  EXPECT_EQ(body, filler(static_cast<std::uint64_t>(numbers[0]))) << "blocks of two saves";
  return numbers[0];
}

TEST(SaveKill, AKilledSaveLeavesTheOldOrTheNewCompleteFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mireta-kill-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "k.sd").string();
  ASSERT_TRUE(save(path, 1));
  // The child reports each complete save through a pipe, so that some rounds
  // can wait for one (the kills then meet saves of a file that changes).
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  ::fcntl(report[0], F_SETFL, O_NONBLOCK);
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> delay_us(500, 150000);
  std::int64_t last = 1;
  int changed = 0;
  for (int round = 0; round < 30; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (std::uint64_t g = static_cast<std::uint64_t>(last) + 1;; ++g) {
        if (!save(path, g)) ::_exit(1);
        (void)!::write(report[1], "s", 1);
      }
    }
    if (round % 5 == 0) {
      pollfd p{report[0], POLLIN, 0};
      ::poll(&p, 1, 10000);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped saving by itself";
    char drained[256];
    while (::read(report[0], drained, sizeof drained) > 0) {
    }
    const std::int64_t now = load(path);
    ASSERT_GE(now, last) << "round " << round;
    changed += now != last;
    last = now;
  }
  ::close(report[0]);
  ::close(report[1]);
  EXPECT_GT(changed, 0) << "no save ever completed: the kills tested nothing";
  // Whatever the killed writes left beside the file goes when the folder is
  // next opened.
  remove_interrupted_saves(folder.string());
  EXPECT_EQ(platform::list_directory(folder.string()), std::vector<std::string>{"k.sd"});
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mireta::persist
