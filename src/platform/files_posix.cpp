// The native file system through POSIX calls.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/encoding.h"
#include "platform/files.h"

namespace mireta::platform {
namespace {

// Between the target's name and mkstemp's unique part in a temporary name.
constexpr std::string_view kAtomicTempInfix = ".tmp-";

// These bytes start a CP932 double-byte character. The byte after one is its trail, which can be
// 0x5C, the same byte as '\'.
bool is_cp932_lead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Only A-Z are folded, so bytes 0x80 and above (UTF-8 or CP932) must match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// stat follows symbolic links, so a dangling link counts as missing.
bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Owns a descriptor and closes it when it goes out of scope; release() hands the descriptor over
// and leaves -1, so the destructor does nothing.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Owns an open directory stream; a folder that cannot be opened lists nothing.
class Dir {
 public:
  explicit Dir(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~Dir() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  // Every entry name but "." and "..", in the order the folder gives them.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    if (dir_ == nullptr) return out;
    while (const dirent* e = ::readdir(dir_)) {
      std::string_view n = e->d_name;
      if (n != "." && n != "..") out.emplace_back(n);
    }
    return out;
  }

 private:
  DIR* dir_;
};

bool has_high_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Moves `entry` into `best` only when it sorts first, so among many matches the byte-wise smallest
// name stays.
void keep_smallest(std::optional<std::string>& best, std::string& entry) {
  if (!best || entry < *best) best = std::move(entry);
}

// The entry of `folder` that `name` (UTF-8) stands for, ignoring ASCII case:
// spelt in UTF-8, or in the CP932 bytes a Windows archive left when it was
// unpacked without converting its names. UTF-8 spellings first, then the
// smallest name of a kind, so the choice does not depend on disk order.
std::optional<std::string> find_entry(const std::string& folder, std::string_view name) {
  // Only a name with non-ASCII bytes can have a separate CP932 spelling.
  const bool japanese = has_high_byte(name);
  if (japanese) {
    const std::optional<std::string> raw = utf8_to_cp932(name);
    // Fast path: if the name's CP932 bytes exist as they are, the folder is never listed.
    if (raw && *raw != name && path_exists(join_path(folder, *raw))) return raw;
  }
  std::optional<std::string> utf8, cp932;
  // The converter is opened only when the first non-UTF-8 entry needs decoding, and then reused
  // for the rest of the listing.
  std::optional<Cp932Decoder> decoder;
  for (std::string& entry : Dir(folder).names()) {
    if (ascii_iequal(entry, name)) {
      keep_smallest(utf8, entry);
    } else if (japanese && has_high_byte(entry) && !is_utf8(entry)) {
      if (!decoder) decoder.emplace();
      const std::optional<std::string> decoded = decoder->to_utf8(entry);
      if (decoded && ascii_iequal(*decoded, name)) keep_smallest(cp932, entry);
    }
  }
  // A UTF-8 match wins over a CP932 one even when the CP932 name sorts smaller.
  return utf8 ? utf8 : cp932;
}

// write may store fewer bytes than asked, so the loop goes on from where it stopped and retries
// after EINTR. A zero-byte write fails without setting errno, and write_file_atomic takes that as
// a full disk.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads at absolute offsets until `out` is full; a 0 return means end of file came first, and that
// fails.
bool pread_all(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// For example, 'a/b' gives 'a', '/b' gives '/', and a bare name gives '.'.
std::string parent_folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Syncs the folder so that a rename made in it lasts through a crash; if opening or syncing fails,
// nothing is reported.
void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Takes ownership of `fd`. The size is taken at open, so read_at rejects ranges past it even if
// the file grows later.
class PosixRandomAccessFile final : public RandomAccessFile {
 public:
  PosixRandomAccessFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixRandomAccessFile() override { ::close(fd_); }
  PosixRandomAccessFile(const PosixRandomAccessFile&) = delete;
  PosixRandomAccessFile& operator=(const PosixRandomAccessFile&) = delete;
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // The range check subtracts, so offset + size cannot wrap.
    if (offset > size_ || out.size() > size_ - offset) return false;
    return pread_all(fd_, offset, out);
  }

 private:
  int fd_;
  std::uint64_t size_;
};

class PosixAppendFile final : public AppendFile {
 public:
  explicit PosixAppendFile(int fd) : fd_(fd) {}
  ~PosixAppendFile() override { ::close(fd_); }
  PosixAppendFile(const PosixAppendFile&) = delete;
  PosixAppendFile& operator=(const PosixAppendFile&) = delete;
  bool append(std::string_view text) override {
    return write_all(fd_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<AppendFile> open_append(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  error = 0;
  return std::make_unique<PosixAppendFile>(fd);
}

std::string engine_to_native(std::string_view engine_path) {
  std::string bytes;
  bytes.reserve(engine_path.size());
  std::size_t i = 0;
  // In 'Z:\' or 'z:/', the slash at index 2 is kept and the loop turns it into the leading '/';
  // 'Z:\save\a.sd' becomes '/save/a.sd'.
  if (engine_path.size() >= 3 && (engine_path[0] == 'Z' || engine_path[0] == 'z') &&
      engine_path[1] == ':' && (engine_path[2] == '\\' || engine_path[2] == '/')) {
    i = 2;  // "Z:\..." is the root
  }
  for (; i < engine_path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(engine_path[i]);
    // A lead byte is copied together with its trail, so a trail byte 0x5C is never read as '\'. A
    // lead byte at the very end is copied alone.
    if (is_cp932_lead(c) && i + 1 < engine_path.size()) {
      bytes.push_back(engine_path[i]);
      bytes.push_back(engine_path[++i]);
    } else {
      bytes.push_back(c == '\\' ? '/' : engine_path[i]);
    }
  }
  return cp932_to_utf8(bytes);
}

std::string native_to_engine(std::string_view native_path) {
  std::string out;
  // Only absolute paths get 'Z:', and their leading '/' then becomes its '\'.
  if (!native_path.empty() && native_path.front() == '/') out = "Z:";
  std::string cp932 = utf8_to_cp932_lossy(native_path);
  // CP932 trail bytes are 0x40 and above, so every 0x2F is a real slash.
  for (char c : cp932) out.push_back(c == '/' ? '\\' : c);
  return out;
}

// Walks `relative` one component at a time, adding to `current` each name as it was found on disk,
// so later components are searched in the folder that actually matched.
std::optional<std::string> resolve_path(const std::string& base, std::string_view relative) {
  std::string current = base;
  while (!relative.empty()) {
    std::size_t slash = relative.find('/');
    std::string_view component = relative.substr(0, slash);
    relative = slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
    // Skips empty components, left by repeated or trailing slashes, and '.'.
    if (component.empty() || component == ".") continue;
    std::string exact = join_path(current, component);
    // '..' is taken as written, without a lookup; an exact name that exists needs no folder scan.
    if (component == ".." || path_exists(exact)) {
      current = std::move(exact);
      continue;
    }
    std::optional<std::string> match = find_entry(current, component);
    if (!match) return std::nullopt;
    current = join_path(current, *match);
  }
  // This last check also covers '..' components and an empty `relative`, where only `base` was
  // used.
  if (!path_exists(current)) return std::nullopt;
  return current;
}

std::string path_in_folder(const std::string& folder, std::string_view relative) {
  std::optional<std::string> found = resolve_path(folder, relative);
  // For example, folder '/g' and relative 'Save/new.sd' with no such file give '/g/Save/new.sd',
  // even if the folder on disk is 'save'.
  return found ? std::move(*found) : join_path(folder, relative);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that stat finds but opendir cannot open keeps kFolder and carries opendir's error;
// sockets, devices and the like become kOther with error 0.
PathCheck check_path(const std::string& path) {
  PathCheck check;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    check.error = errno;
    return check;
  }
  if (S_ISREG(st.st_mode)) {
    check.kind = PathKind::kFile;
  } else if (S_ISDIR(st.st_mode)) {
    check.kind = PathKind::kFolder;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      check.error = errno;
    } else {
      ::closedir(dir);
    }
  } else {
    check.kind = PathKind::kOther;
  }
  return check;
}

std::optional<std::uint64_t> file_size(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

ReadResult read_file(const std::string& path) {
  ReadResult result;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // ENOTDIR, where part of the path is a file, counts as not found, like ENOENT.
    result.error = errno;
    result.status =
        (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kNotFound : ReadStatus::kOpenFailed;
    return result;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    result.status = ReadStatus::kOpenFailed;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.status = ReadStatus::kNotFound;  // a folder or device is not a file
    return result;
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // Checked before resizing, so a huge file never leads to a huge allocation.
  if (size > kMaxWholeFileBytes) {
    result.status = ReadStatus::kTooLarge;
    return result;
  }
  result.bytes.resize(static_cast<std::size_t>(size));
  // A file that shrinks between fstat and this read ends early, and the read fails here.
  if (!pread_all(fd.get(), 0, result.bytes)) {
    result.bytes.clear();
    result.status = ReadStatus::kReadFailed;
    return result;
  }
  result.status = ReadStatus::kOk;
  return result;
}

bool write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes) {
  int error = 0;
  return write_file_atomic(path, bytes, error);
}

bool write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, int& error) {
  return write_file_atomic(path, bytes, error, WriteSync::kSynced);
}

bool write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, int& error,
                       WriteSync sync) {
  const bool synced = sync == WriteSync::kSynced;
  std::string folder = parent_folder(path);
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // For example, '/s/game01.sd' gives '/s/.game01.sd.tmp-XXXXXX'; mkstemp fills in the X, and
  // atomic_write_target recognises the result.
  std::string temp = join_path(folder, "." + name + std::string(kAtomicTempInfix) + "XXXXXX");
  error = 0;
  // The first failure's error number; a write that stops short means a full disk.
  auto failed = [&error] {
    if (error == 0) error = errno != 0 ? errno : ENOSPC;
    return false;
  };
  // errno is cleared before each step so that failed() does not pick up a stale value.
  errno = 0;
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return failed();
  ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  struct stat old;
  // An existing file passes its permission bits on to its replacement; a new file gets 0644
  // instead of mkstemp's 0600.
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  errno = 0;
  bool ok = (::fchmod(fd.get(), mode) == 0 && write_all(fd.get(), bytes) &&
             (!synced || ::fsync(fd.get()) == 0)) ||
            failed();
  // The descriptor is closed even after a failure, and a failing close also fails the write, since
  // close can report a deferred write error.
  ok = (::close(fd.release()) == 0 || failed()) && ok;
  // The rename replaces `path` in one step. After any failure the temporary file is removed and
  // `path` is left as it was.
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0 || failed();
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  if (synced) sync_folder(folder);
  return true;
}

std::optional<std::string_view> atomic_write_target(std::string_view temp_name) {
  // mkstemp replaces the six X by letters and digits.
  constexpr std::size_t kUnique = 6;
  const std::size_t tail = kAtomicTempInfix.size() + kUnique;
  // The shortest name accepted is a dot, one character of target and the 11-character tail.
  if (temp_name.size() < 2 + tail || temp_name.front() != '.') return std::nullopt;
  const std::string_view unique = temp_name.substr(temp_name.size() - kUnique);
  for (char c : unique) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return std::nullopt;
  }
  if (temp_name.substr(temp_name.size() - tail, kAtomicTempInfix.size()) != kAtomicTempInfix)
    return std::nullopt;
  // '.game01.sd.tmp-Ab3xZ9' is 21 bytes with an 11-byte tail, so the 9 bytes from index 1 give
  // 'game01.sd'.
  return temp_name.substr(1, temp_name.size() - 1 - tail);
}

std::string error_text(int error) {
  char buffer[256] = {};
  // The GNU form returns the text (which may not be the buffer).
  return std::string(::strerror_r(error, buffer, sizeof buffer));
}

bool make_directories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading '/', so '/a/b' tries '/a' and then '/a/b'.
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty() || is_directory(prefix)) continue;
    // EEXIST is accepted for a folder made in the meantime; a file standing where a folder should
    // be is caught by the final is_directory.
    if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
  }
  return is_directory(path);
}

bool remove_file(const std::string& path) {
  // A file that is already gone counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool make_directory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool remove_directory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

// Uses the same temporary name, sync and rename steps as write_file_atomic, always synced. The
// permissions come from the source, with only the 0777 bits kept.
bool copy_file_atomic(const std::string& from, const std::string& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string folder = parent_folder(to);
  std::string name = to.substr(to.rfind('/') == std::string::npos ? 0 : to.rfind('/') + 1);
  std::string temp = join_path(folder, "." + name + std::string(kAtomicTempInfix) + "XXXXXX");
  Fd out(::mkstemp(temp.data()));
  if (out.get() < 0) return false;
  ::fcntl(out.get(), F_SETFD, FD_CLOEXEC);
  bool ok = ::fchmod(out.get(), st.st_mode & 0777) == 0;
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  while (ok) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A 0 return is end of file and ends the copy successfully; a read error fails it.
      ok = n == 0;
      break;
    }
    ok = write_all(out.get(), std::span(buffer).first(static_cast<std::size_t>(n)));
  }
  ok = ok && ::fsync(out.get()) == 0;
  // Close runs whether or not the copy succeeded, so the descriptor is never left open.
  ok = ::close(out.release()) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_folder(folder);
  return true;
}

std::optional<std::string> real_path(const std::string& path) {
  // Given a null buffer, realpath allocates the result, which must be released with free.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool is_executable_file(const std::string& path) {
  return is_regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> list_directory(const std::string& path) {
  std::vector<std::string> names = Dir(path).names();
  // Sorted so callers get the same order whatever order the folder gives.
  std::sort(names.begin(), names.end());
  return names;
}

bool probe_writable(const std::string& folder) {
  std::string temp = join_path(folder, ".mireta-probe-XXXXXX");
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(temp.c_str());
  return true;
}

// For example, '/a//' and 'b' give '/a/b'; an empty folder or '/' gives '/b'.
std::string join_path(std::string_view folder, std::string_view name) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  std::string out(folder);
  out.push_back('/');
  out.append(name);
  return out;
}

std::string absolute_path(const std::string& path) {
  std::string full = path;
  if (full.empty() || full.front() != '/') {
    std::string cwd(4096, '\0');
    // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles; any other
    // error returns `path` unchanged.
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return path;
      cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    full = join_path(cwd, path);
  }
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // This is purely lexical: '..' at the root stays at the root, so '/../a' gives '/a', and no
    // symbolic link is followed.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out.push_back('/');
    out.append(part);
  }
  return out.empty() ? "/" : out;
}

std::unique_ptr<RandomAccessFile> open_random_access(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return nullptr;
  struct stat st;
  // Only regular files are opened, since a folder or device has no fixed size to read against.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  auto size = static_cast<std::uint64_t>(st.st_size);
  return std::make_unique<PosixRandomAccessFile>(fd.release(), size);
}

bool MemoryFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // The same overflow-safe range check as the file on disk uses.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return true;
}

}  // namespace mireta::platform
