/*
 * Tests the single-instance helpers. instance_directory derives a private per-user folder from
 * XDG_RUNTIME_DIR, read from an injected MapEnvironment. NamedLock refuses a second holder of the
 * same name until the first is released. RaiseListener counts raise requests that arrive over a
 * socket file in a folder and removes that file when it goes away.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/environment.h"
#include "platform/instance.h"
#include "temp_folder.h"

namespace mireta::platform {
namespace {

using mireta::testing::TempFolder;
namespace fs = std::filesystem;

// An environment holding only XDG_RUNTIME_DIR, so results do not depend on the real process
// environment.
MapEnvironment runtime_dir(const std::string& folder) {
  MapEnvironment env;
  env.vars["XDG_RUNTIME_DIR"] = folder;
  return env;
}

// The folder is runtime/mireta/ with a trailing slash and mode 0700. A second call returns the
// same existing folder instead of failing.
TEST(InstanceDirectory, IsAPrivateFolderUnderTheRuntimeFolder) {
  TempFolder runtime;
  auto folder = instance_directory(runtime_dir(runtime.path()));
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, runtime / "mireta/");
  EXPECT_EQ(fs::status(*folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(instance_directory(runtime_dir(runtime.path())), folder);  // found again
}

// An existing folder with every permission bit set gives nullopt. So does a symlink named mireta,
// even though it points to a 0700 folder.
TEST(InstanceDirectory, RefusesFoldersOthersCouldTamperWith) {
  TempFolder runtime;
  fs::create_directory(runtime / "mireta");
  fs::permissions(runtime / "mireta", fs::perms::all);
  EXPECT_EQ(instance_directory(runtime_dir(runtime.path())), std::nullopt);

  TempFolder linked;
  fs::create_directory(linked / "elsewhere");
  fs::permissions(linked / "elsewhere", fs::perms::owner_all);
  fs::create_directory_symlink(linked / "elsewhere", linked / "mireta");
  EXPECT_EQ(instance_directory(runtime_dir(linked.path())), std::nullopt);
}

// A relative XDG_RUNTIME_DIR is not used. rfind at 0 checks that the result starts with
// /tmp/mireta-.
TEST(InstanceDirectory, RelativeRuntimeFolderIsIgnored) {
  auto folder = instance_directory(runtime_dir("relative/dir"));
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->rfind("/tmp/mireta-", 0), 0u) << *folder;
}

// A refused acquire leaves its out pointer null. A different name, even one with slashes, is
// independent. Resetting the first holder lets the name be taken again, and a missing folder gives
// kFailed.
TEST(NamedLock, SecondHolderIsRefusedUntilRelease) {
  TempFolder dir;
  std::unique_ptr<NamedLock> first, second, other;
  EXPECT_EQ(NamedLock::acquire(dir.path(), "mireta1", first), LockResult::kAcquired);
  EXPECT_EQ(NamedLock::acquire(dir.path(), "mireta1", second), LockResult::kAlreadyHeld);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(NamedLock::acquire(dir.path(), "/games/a/mireta", other), LockResult::kAcquired);
  first.reset();
  EXPECT_EQ(NamedLock::acquire(dir.path(), "mireta1", second), LockResult::kAcquired);
  EXPECT_EQ(NamedLock::acquire(dir / "missing", "mireta1", first), LockResult::kFailed);
}

// poll returns how many valid requests arrived since the last poll, then 0. Payloads other than
// the one request byte ("X", "RR", empty) count for nothing. Sending to a name with no listener
// fails.
TEST(RaiseListener, CountsOnlyTheOneFixedByte) {
  TempFolder dir;
  auto listener = RaiseListener::listen(dir.path(), "exe");
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->poll(), 0);
  EXPECT_TRUE(send_raise_request(dir.path(), "exe"));
  EXPECT_TRUE(send_raise_request(dir.path(), "exe"));
  EXPECT_EQ(listener->poll(), 2);
  EXPECT_EQ(listener->poll(), 0);

  EXPECT_TRUE(send_to_raise_socket(dir.path(), "exe", "X"));
  EXPECT_TRUE(send_to_raise_socket(dir.path(), "exe", "RR"));
  EXPECT_TRUE(send_to_raise_socket(dir.path(), "exe", ""));
  EXPECT_EQ(listener->poll(), 0);

  EXPECT_FALSE(send_raise_request(dir.path(), "other"));
}

// A second listen on a live name fails. Destroying the listener removes its socket file, so later
// sends fail.
TEST(RaiseListener, LiveSocketIsKeptAndClosedOneIsGone) {
  TempFolder dir;
  auto listener = RaiseListener::listen(dir.path(), "exe");
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(RaiseListener::listen(dir.path(), "exe"), nullptr);
  listener.reset();
  EXPECT_FALSE(send_raise_request(dir.path(), "exe"));
  EXPECT_TRUE(fs::is_empty(dir.path()));  // the socket file went with its listener
}

// The child leaves through _Exit, which runs no destructors, so its socket file stays. A send to
// that file fails because no one listens, and a new listen replaces it.
TEST(RaiseListener, ReplacesTheSocketOfADeadProcess) {
  TempFolder dir;
  // A process that dies while listening leaves its socket file behind.
  EXPECT_EXIT(
      {
        auto dying = RaiseListener::listen(dir.path(), "exe");
        std::_Exit(dying ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ASSERT_FALSE(fs::is_empty(dir.path()));
  EXPECT_FALSE(send_raise_request(dir.path(), "exe"));
  auto listener = RaiseListener::listen(dir.path(), "exe");
  ASSERT_NE(listener, nullptr);
  EXPECT_TRUE(send_raise_request(dir.path(), "exe"));
  EXPECT_EQ(listener->poll(), 1);
}

}  // namespace
}  // namespace mireta::platform
