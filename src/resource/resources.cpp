/*
 * Finds a normalised name in the resident cache, the compiler's files, loose files and packs, and
 * then reads it from whichever source answered. locate_resource checks the name against the loose
 * files' confinement first, then tries the sources in a fixed order and stops at the first nonzero
 * answer, recording the source in the ResourceHandle. read_resource switches on that recorded
 * source, so a handle must come from a successful lookup. locate_with_fallback adds normalisation
 * and extension guessing on top, and read_engine_file joins a lookup and a read with the standard
 * reports.
 */
#include "resource/resources.h"

#include <array>
#include <utility>

#include "base/message_numbers.h"
#include "base/messages.h"
#include "platform/files.h"

namespace mireta::resource {

namespace {

// A name that already ends in one of these is tried as given; any other image name gets the
// configured image extensions appended.
constexpr std::array<std::string_view, 5> kImageEndings{".bmp", ".png", ".jpg", ".gif", ".psb"};
constexpr std::array<std::string_view, 2> kSoundEndings{".wav", ".ogg"};

template <std::size_t N>
bool has_any_extension(std::string_view name, const std::array<std::string_view, N>& endings) {
  for (std::string_view e : endings) {
    if (has_extension(name, e)) return true;
  }
  return false;
}

// The base folder is turned into engine form so that both prefixes can be compared with normalised
// names; the save folder already arrives in engine form.
LooseFiles make_loose_files(const ResourceFolders& folders) {
  NameConfinement confinement(platform::native_to_engine(folders.base_native), folders.save_engine);
  return LooseFiles(folders.base_native, folders.save_native, std::move(confinement));
}

}  // namespace

// packs_ starts as a NullPackSource, so locate_in_packs and read_resource can call it without a
// null check.
Resources::Resources(Messages& messages, const ResourceFolders& folders)
    : messages_(messages),
      loose_(make_loose_files(folders)),
      extensions_(default_extension_order()),
      packs_(std::make_unique<NullPackSource>()) {}

// A null source puts the NullPackSource back, which keeps packs_ non-null.
void Resources::set_pack_source(std::unique_ptr<PackSource> source) {
  packs_ = source ? std::move(source) : std::make_unique<NullPackSource>();
}

int Resources::locate_resource(std::string_view name, ResourceHandle& handle,
                               bool derive_kind) const {
  // Resetting the handle first means a refused or missed lookup leaves kNone, and read_resource on
  // that handle returns -2.
  handle.source = LoadSource::kNone;
  handle.kind = FileKind::kOther;
  // A refused name looks exactly like a missing one (0), and no source is asked.
  if (!loose_.confinement().allows(name)) return 0;
  using Step = int (Resources::*)(std::string_view, ResourceHandle&, bool) const;
  static constexpr std::array<Step, 4> kNormal{
      &Resources::locate_in_cache, &Resources::locate_in_compiler_files, &Resources::locate_loose,
      &Resources::locate_in_packs};
  static constexpr std::array<Step, 4> kAppended{
      &Resources::locate_in_cache, &Resources::locate_in_compiler_files,
      &Resources::locate_in_packs, &Resources::locate_loose};
  // Any nonzero answer ends the search, negatives included, so a pack that cannot be opened stops
  // the lookup with its error. In appended mode packs come before loose files, so a pack entry
  // hides a loose file of the same name.
  for (Step step : appended_pack_mode_ ? kAppended : kNormal) {
    int answer = (this->*step)(name, handle, derive_kind);
    if (answer != 0) return answer;
  }
  return 0;
}

// The kind comes from the cache entry, so derive_kind is not needed here.
int Resources::locate_in_cache(std::string_view name, ResourceHandle& handle, bool) const {
  auto hit = cache_.find(name);
  if (!hit) return 0;
  handle.source = LoadSource::kCache;
  handle.cache_group = hit->group;
  handle.cache_entry = hit->entry;
  handle.kind = hit->kind;
  return 4;
}

int Resources::locate_in_compiler_files(std::string_view name, ResourceHandle& handle, bool) const {
  auto index = compiler_files_.find(name);
  if (!index) return 0;
  handle.source = LoadSource::kCompilerFile;
  handle.compiler_file = *index;
  return 3;
}

int Resources::locate_loose(std::string_view name, ResourceHandle& handle, bool derive_kind) const {
  auto path = loose_.find(name);
  if (!path) return 0;
  handle.source = LoadSource::kLooseFile;
  handle.loose_path = std::move(*path);
  if (derive_kind) handle.kind = file_kind_from_name(name);
  return 1;
}

// The pack source fills the handle itself. Only answer 2 marks the handle as a pack entry; error
// answers pass through unchanged.
int Resources::locate_in_packs(std::string_view name, ResourceHandle& handle, bool) const {
  int answer = packs_->locate(name, handle);
  if (answer == 2) handle.source = LoadSource::kPackEntry;
  return answer;
}

int Resources::read_resource(ResourceHandle& handle, std::string_view name) const {
  switch (handle.source) {
    case LoadSource::kLooseFile:
      return read_loose(handle, name);
    case LoadSource::kPackEntry:
      return packs_->read(handle, name);
    case LoadSource::kCompilerFile:
      return read_compiler_file(handle, name);
    case LoadSource::kCache:
      return read_cached(handle, name);
    case LoadSource::kNone:
      break;
  }
  return -2;
}

int Resources::take_bytes(ResourceHandle& handle, std::vector<std::uint8_t> bytes,
                          std::string_view name) const {
  // The limit is checked before the size is narrowed to int32 and stored.
  if (bytes.size() > platform::kMaxWholeFileBytes) {
    messages_.show_message_args(msg::kNoMemoryForFile, true, name);
    return -3;
  }
  handle.size = static_cast<std::int32_t>(bytes.size());
  handle.data = std::move(bytes);
  return 0;
}

// kTooLarge is reported as lack of memory and the other failures as unreadable; every failure
// returns -3.
int Resources::read_loose(ResourceHandle& handle, std::string_view name) const {
  platform::ReadResult result = platform::read_file(handle.loose_path);
  switch (result.status) {
    case platform::ReadStatus::kOk:
      return take_bytes(handle, std::move(result.bytes), name);
    case platform::ReadStatus::kTooLarge:
      messages_.show_message_args(msg::kNoMemoryForFile, true, name);
      return -3;
    case platform::ReadStatus::kNotFound:
    case platform::ReadStatus::kOpenFailed:
    case platform::ReadStatus::kReadFailed:
      break;
  }
  messages_.show_message_args(msg::kFileUnreadable, true, name);
  return -3;
}

int Resources::read_compiler_file(ResourceHandle& handle, std::string_view name) const {
  // An index the compiler files no longer know gives -2 as a handle without a source.
  const CompilerFile* file = compiler_files_.at(handle.compiler_file);
  if (file == nullptr) return -2;
  return take_bytes(handle, file->bytes, name);
}

int Resources::read_cached(ResourceHandle& handle, std::string_view name) const {
  auto copy = cache_.copy(handle.cache_group, handle.cache_entry, name);
  if (!copy) {
    // Evicted since the lookup: the file may still exist in another source.
    ResourceHandle fresh;
    // The fresh lookup may reach another source through read_resource, or a new cache slot when
    // the name was cached again. An error answer leads to the unreadable report below.
    int answer = locate_resource(name, fresh, true);
    if (answer > 0 && fresh.source != LoadSource::kCache) {
      handle = std::move(fresh);
      return read_resource(handle, name);
    }
    if (answer == 4) copy = cache_.copy(fresh.cache_group, fresh.cache_entry, name);
  }
  if (!copy) {
    messages_.show_message_args(msg::kFileUnreadable, true, name);
    return -3;
  }
  handle.kind = copy->kind;
  return take_bytes(handle, std::move(copy->bytes), name);
}

// Gives the names to try, in order. For example, the image name "bg\title" with an image order of
// ".png", ".bmp" gives "bg\title.png" and then "bg\title.bmp", while "bg\title.png" gives only
// itself. An empty order gives no candidates.
std::vector<std::string> Resources::candidates(const std::string& normalised,
                                               ResourceClass resource_class) const {
  const std::vector<std::string_view>* order = nullptr;
  if (resource_class == ResourceClass::kImage && !has_any_extension(normalised, kImageEndings)) {
    order = &extensions_.image;
  } else if (resource_class == ResourceClass::kSound &&
             !has_any_extension(normalised, kSoundEndings)) {
    order = &extensions_.sound;
  }
  if (order == nullptr) return {normalised};
  std::vector<std::string> out;
  for (std::string_view extension : *order) out.push_back(normalised + std::string(extension));
  return out;
}

int Resources::locate_with_fallback(std::string_view name, ResourceHandle& handle,
                                    ResourceClass resource_class, std::string& out_name) const {
  std::string normalised = normalise_resource_name(name);
  // The first candidate found wins, and its name is returned in out_name. A negative answer stops
  // the loop with -1 even if a later candidate exists. When nothing is found, the handle keeps the
  // state of the last attempt.
  for (std::string& candidate : candidates(normalised, resource_class)) {
    int answer = locate_resource(candidate, handle, true);
    if (answer < 0) return -1;
    if (answer > 0) {
      out_name = std::move(candidate);
      return 0;
    }
  }
  return 1;
}

// `name` must already be normalised, because it goes to locate_resource unchanged. Read failures
// are reported by the read paths themselves, so only lookup failures are reported here.
std::optional<std::vector<std::uint8_t>> Resources::read_engine_file(std::string_view name) const {
  ResourceHandle handle;
  int answer = locate_resource(name, handle, true);
  if (answer == 0) {
    messages_.show_message_args(msg::kFileNotFound, true, name);
    return std::nullopt;
  }
  if (answer < 0) {
    messages_.show_message_args(msg::kPackCannotOpen, true, name);
    return std::nullopt;
  }
  if (read_resource(handle, name) != 0) return std::nullopt;
  return std::move(handle.data);
}

}  // namespace mireta::resource
