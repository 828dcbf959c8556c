// The native file system. Engine names are CP932 with '\' separators; they
// become native (UTF-8, '/') paths only here, at the disk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mireta::platform {

// Native form of an engine path: CP932 -> UTF-8 and '\' -> '/' (the second
// byte of a double-byte character is never taken for a separator). The drive
// form "Z:\" stands for the root "/".
std::string engine_to_native(std::string_view engine_path);
// Engine form of an absolute native path: "/home/ann/x" -> "Z:\home\ann\x"
// in CP932 (characters CP932 cannot hold become '?').
std::string native_to_engine(std::string_view native_path);

enum class ReadStatus { kOk, kNotFound, kOpenFailed, kTooLarge, kReadFailed };

struct ReadResult {
  ReadStatus status = ReadStatus::kNotFound;
  std::vector<std::uint8_t> bytes;
  int error = 0;  // the system's error number when opening or reading failed
};

// Whole-file reads are limited to this many bytes (the engine's sizes are int32).
inline constexpr std::uint64_t kMaxWholeFileBytes = 0x7FFFFFFF;

// Finds an existing path. `base` is taken as it is (a folder the program
// chose); each component of `relative` ('/'-separated UTF-8) is first tried
// exactly, then in its CP932 bytes, then matched ASCII-case-insensitively
// against the folder's entries in either spelling, so game folders copied
// from Windows in any case, and unpacked with their Japanese names left in
// CP932, still work.
std::optional<std::string> resolve_path(const std::string& base, std::string_view relative);
// The existing file or folder `relative` names below `folder`, found as
// resolve_path finds it; else `relative` joined to `folder` as given (where
// a new file goes).
std::string path_in_folder(const std::string& folder, std::string_view relative);

bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

// What lies at a path, for telling a player what is wrong with one.
enum class PathKind : std::uint8_t { kMissing, kFile, kFolder, kOther };
struct PathCheck {
  PathKind kind = PathKind::kMissing;
  // The system's error number: why it is missing, or (for a folder) why its
  // entries cannot be listed; 0 when there is nothing wrong.
  int error = 0;
};
PathCheck check_path(const std::string& path);
std::optional<std::uint64_t> file_size(const std::string& path);
ReadResult read_file(const std::string& path);
// Writes to a temporary file beside `path`, flushes it and renames it over
// `path`, so a crash never leaves a half-written file.
bool write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes);
// The same, giving the system's error number of a failure in `error`.
bool write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, int& error);
// Whether write_file_atomic waits for the disk: kSynced (what every other
// form does) syncs the file before the rename and the folder after it;
// kUnsynced leaves that to the system, for measuring the rest of a write.
enum class WriteSync : std::uint8_t { kSynced, kUnsynced };
bool write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes, int& error,
                       WriteSync sync);
// The name of the file a temporary file of write_file_atomic was to become
// (".game01.sd.tmp-Ab3xZ9" -> "game01.sd"): what a crash mid-write leaves
// behind. nullopt for every other name.
std::optional<std::string_view> atomic_write_target(std::string_view temp_name);
// The system's text for an error number.
std::string error_text(int error);
// Creates every missing level of `path` with permissions `mode` (before the
// umask); true when the folder exists afterwards.
bool make_directories(const std::string& path, unsigned mode = 0777);
bool remove_file(const std::string& path);
// One folder level; false when it could not be made (also when it exists).
bool make_directory(const std::string& path);
// An empty folder; false when it could not be removed.
bool remove_directory(const std::string& path);
// Copies `from` to a temporary file beside `to` and renames it over `to`,
// so `to` is either the old file or the whole copy.
bool copy_file_atomic(const std::string& from, const std::string& to);
// The path with every symbolic link, "." and ".." resolved; nullopt when
// it does not exist.
std::optional<std::string> real_path(const std::string& path);
// A regular file the user may run.
bool is_executable_file(const std::string& path);
std::vector<std::string> list_directory(const std::string& path);
// Creates and deletes a temporary file in `folder`; false when that fails.
bool probe_writable(const std::string& folder);
// Absolute, lexically normalised form of `path` (relative to the current folder).
std::string absolute_path(const std::string& path);
// `folder`, exactly one '/', then `name`: the folder's trailing slashes are
// dropped first, and an empty folder counts as the root ("/name").
std::string join_path(std::string_view folder, std::string_view name);

// A file that only grows, such as a log: each write goes to its end at once,
// so what was written survives a crash and two runs' lines never overwrite
// each other.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // Writes all of `text` at the end; false when the system refused.
  virtual bool append(std::string_view text) = 0;
};

// Opens `path` for appending, creating it (permissions 0644 before the
// umask); nullptr with the system's error number in `error`.
std::unique_ptr<AppendFile> open_append(const std::string& path, int& error);

// Positioned reads of one open file (appended blocks, packs).
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  virtual std::uint64_t size() const = 0;
  // Reads exactly out.size() bytes at `offset`; false on a short read.
  virtual bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

std::unique_ptr<RandomAccessFile> open_random_access(const std::string& path);

// A RandomAccessFile over bytes in memory (tests, fuzzing).
class MemoryFile final : public RandomAccessFile {
 public:
  explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace mireta::platform
