// Single-instance support on a private per-user folder: flock'ed lock files
// and a Unix stream socket on which later instances ask the first to come
// forward.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/instance.h"

namespace mireta::platform {
namespace {

constexpr char kRaiseByte = 'R';
constexpr int kMaxAcceptsPerPoll = 16;
constexpr int kRequestWaitMs = 100;  // how long an accepted peer may take to send its byte

std::string hash_hex(const std::string& name) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string socket_path(const std::string& folder, const std::string& name) {
  return join_path(folder, "raise-" + hash_hex(name) + ".sock");
}

// False when the path does not fit a Unix socket address.
bool make_address(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int connect_to(const sockaddr_un& address) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// A socket file nobody listens on any more (its process died): safe to replace.
bool is_stale_socket(const std::string& path, const sockaddr_un& address) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  int fd = connect_to(address);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == ECONNREFUSED;
}

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  return cred.uid == ::geteuid();
}

// Reads what the peer sends until it closes: valid is exactly the one byte.
bool read_request(int fd) {
  char buffer[2];
  std::size_t received = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, kRequestWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::read(fd, buffer + received, sizeof buffer - received);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return false;
    if (n == 0) return received == 1 && buffer[0] == kRaiseByte;
    received += static_cast<std::size_t>(n);
    if (received == sizeof buffer) return false;  // more than the one byte
  }
}

}  // namespace

std::optional<std::string> instance_directory(const Environment& env) {
  std::string folder;
  auto runtime = env.get("XDG_RUNTIME_DIR");
  if (runtime && !runtime->empty() && runtime->front() == '/') {
    folder = join_path(*runtime, "mireta");
  } else {
    folder = "/tmp/mireta-" + std::to_string(::geteuid());
  }
  // No trailing slash here: lstat must see a symbolic link, not its target.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  return folder + "/";
}

LockResult NamedLock::acquire(const std::string& folder, const std::string& name,
                              std::unique_ptr<NamedLock>& out) {
  std::string path = join_path(folder, hash_hex(name));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LockResult::kFailed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? LockResult::kAlreadyHeld : LockResult::kFailed;
  }
  out.reset(new NamedLock(fd));
  return LockResult::kAcquired;
}

NamedLock::~NamedLock() {
  ::close(fd_);
}

// The caller holds the instance lock of the same name, so a socket file that
// nobody answers on is left over from a dead process and may be replaced.
std::unique_ptr<RaiseListener> RaiseListener::listen(const std::string& folder,
                                                     const std::string& name) {
  std::string path = socket_path(folder, name);
  sockaddr_un address;
  if (!make_address(path, address)) return nullptr;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  auto bind_it = [&] {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  bool bound = bind_it();
  if (!bound && errno == EADDRINUSE && is_stale_socket(path, address)) {
    ::unlink(path.c_str());
    bound = bind_it();
  }
  if (!bound || ::listen(fd, 8) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<RaiseListener>(new RaiseListener(fd, path));
}

RaiseListener::~RaiseListener() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

int RaiseListener::poll() {
  int requests = 0;
  for (int i = 0; i < kMaxAcceptsPerPoll; ++i) {
    int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nothing more pending
    }
    if (peer_is_same_user(peer) && read_request(peer)) ++requests;
    ::close(peer);
  }
  return requests;
}

bool send_to_raise_socket(const std::string& folder, const std::string& name,
                          std::string_view bytes) {
  sockaddr_un address;
  if (!make_address(socket_path(folder, name), address)) return false;
  int fd = connect_to(address);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

bool send_raise_request(const std::string& folder, const std::string& name) {
  return send_to_raise_socket(folder, name, std::string_view(&kRaiseByte, 1));
}

}  // namespace mireta::platform
