// The real process environment and password database.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/environment.h"

namespace mireta::platform {

std::optional<std::string> ProcessEnvironment::get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string ProcessEnvironment::home() const {
  // An empty HOME counts as unset and falls through to the password database.
  if (auto h = get("HOME"); h && !h->empty()) return *h;
  // sysconf gives -1 when it has no limit; the first buffer is then 16384 bytes.
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry;
  passwd* found = nullptr;
  // ERANGE means the entry did not fit. The buffer doubles on each retry, and once it is past 1
  // MiB the home is reported as unknown.
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    if (buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr) return {};
  return found->pw_dir;
}

}  // namespace mireta::platform
