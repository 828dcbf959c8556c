// Runs one of the project's programs as a user would, from a shell command
// line, and keeps its exit status and everything it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace mireta::testing {

struct ProgramOutcome {
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

// `command` runs under /bin/sh with stderr folded into stdout.
inline ProgramOutcome run_command(const std::string& command) {
  ProgramOutcome o;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return o;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) o.output.append(buffer, n);
  int raw = pclose(pipe);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

// The environment prefix that gives a run its own lock folder and home below `root`.
inline std::string private_environment(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "run");
  std::filesystem::create_directories(root / "home");
  return "XDG_RUNTIME_DIR='" + (root / "run").string() + "' HOME='" + (root / "home").string() +
         "' ";
}

}  // namespace mireta::testing
