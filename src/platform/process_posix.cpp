// The running process and starting other programs.
#include <errno.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/process.h"

extern char** environ;

namespace mireta::platform {

std::string executable_path() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

unsigned processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

bool running_as_root() {
  return ::geteuid() == 0;
}

// The child is reaped by a detached thread, so spawning never blocks the
// caller and never leaves a zombie behind, whatever SIGCHLD disposition the
// process has. A program name without '/' is looked up in PATH; no shell is
// involved either way.
namespace {

std::optional<pid_t> start_program(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return std::nullopt;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    return std::nullopt;
  return pid;
}

}  // namespace

bool PosixSpawner::spawn(const std::vector<std::string>& argv) {
  std::optional<pid_t> started = start_program(argv);
  if (!started) return false;
  const pid_t pid = *started;
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::optional<std::int64_t> PosixSpawner::spawn_watched(const std::vector<std::string>& argv) {
  std::optional<pid_t> started = start_program(argv);
  if (!started) return std::nullopt;
  return static_cast<std::int64_t>(*started);
}

bool PosixSpawner::has_ended(std::int64_t handle) {
  if (handle <= 0) return true;
  pid_t answer = 0;
  do {
    answer = ::waitpid(static_cast<pid_t>(handle), nullptr, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  return answer != 0;  // reaped now, or not ours to wait for
}

}  // namespace mireta::platform
