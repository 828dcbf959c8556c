// FILE_OP (resident-file cache, saving a layer as a picture, folders,
// copies, deletions, starting programs) and FILE_QUERY.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "base/ascii.h"
#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/sjis.h"
#include "commands/file_command_support.h"
#include "commands/layer_command_support.h"
#include "commands/system_commands.h"
#include "display/picture_files.h"
#include "display/png_writer.h"
#include "image/layer.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/process.h"
#include "resource/resource_name.h"
#include "resource/resources.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using resource::PathChecker;
using vm::Step;

// Returns null when no SystemServices were attached; every caller here then does nothing and goes
// on.
SystemServices* system_services(vm::Interpreter& in) {
  return in.services().find<SystemServices>();
}

// Lower-casing runs before the slash swap, and both step over trail bytes, so "Data/BG.png"
// becomes "data\bg.png".
std::string simple_normal_name(std::string_view name) {
  return sjis::replace_single_byte(sjis::to_lower_ascii(name), '/', '\\');
}

std::optional<std::vector<std::uint8_t>> read_script_file(vm::Interpreter& in,
                                                          const resource::Resources& resources,
                                                          const std::string& name) {
  resource::ResourceHandle handle;
  const int found = resources.locate_resource(name, handle, true);
  // A zero answer means no such resource and a negative one means a pack that cannot be opened;
  // each shows its message with the name.
  if (found == 0) {
    in.messages().show_message_args_at(msg::kFileNotFound, true, name);
    return std::nullopt;
  }
  if (found < 0) {
    in.messages().show_message_args_at(msg::kPackCannotOpen, true, name);
    return std::nullopt;
  }
  // A failed read returns nullopt without a message of its own here.
  if (resources.read_resource(handle, name) != 0) return std::nullopt;
  return std::move(handle.data);
}

namespace {

namespace op_keywords {
// Slot indices of FILE_OP's keywords, as ValueSlots reads them.
enum Keyword : std::size_t {
  kPathA = 0,
  kPathB = 1,
  kFolderC = 2,
  kCreateFolder = 3,
  kCopy = 4,
  kDelete = 5,
  kStart = 6,
  kStartAndWait = 7,
  kParameters = 8,
  kQuality = 9,
  kLayer = 10,
  kLayerNumber = 11,
  kBmp = 12,
  kPng = 13,
  kJpeg = 14,
  kImageGroup = 15,
  kSoundGroup = 16,
};
}
namespace query_keywords {
enum Keyword : std::size_t {
  kFolder = 0,
  kFile = 1,
  kImage = 2,
  kSound = 3,
  kExists = 4,
  kSize = 5,
  kProgram = 6,
  kTarget = 7,
};
}

constexpr std::string_view kFileCreateError = "File Create Error.";
constexpr int kDefaultPngLevel = 5;
constexpr int kDefaultJpegQuality = 90;

// An empty list when no dropped_paths callback is set; the list is passed to the read-access path
// checks.
std::vector<std::string> dropped(const SystemServices& services) {
  return services.dropped_paths ? services.dropped_paths() : std::vector<std::string>{};
}

// --- The resident-file cache ---------------------------------------------

Step fill_cache(SystemServices& services, std::string_view name, std::int64_t group,
                resource::ResourceClass kind) {
  // Groups are 1-based up to kGroups; a group out of range or no resources skips the caching
  // silently.
  if (group < 1 || group > resource::ResidentCache::kGroups || services.resources == nullptr)
    return Step::kNext;
  resource::Resources& resources = *services.resources;
  const int index = static_cast<int>(group - 1);
  resource::ResourceHandle handle;
  std::string found;
  const int answer = resources.locate_with_fallback(name, handle, kind, found);
  // A pack that cannot be opened ends the turn.
  if (answer < 0) return Step::kWait;
  // Unlike locate_resource, a positive answer here ends without caching anything; only zero goes
  // on to the read.
  if (answer > 0) return Step::kNext;
  // A file already in this group's cache is only moved to the end of it and is not read again; if
  // that move fails, it is read anew.
  if (handle.source == resource::LoadSource::kCache && handle.cache_group == index &&
      resources.cache().move_to_end(index, found))
    return Step::kNext;
  if (resources.read_resource(handle, found) != 0) return Step::kError;
  // The entry is stored under the name the fallback found, not the name as written.
  resources.cache().add(index, found, std::move(handle.data), handle.kind);
  return Step::kNext;
}

// --- Saving a layer as a picture ------------------------------------------

enum class PictureFormat { kBmp, kPng, kJpeg };

PictureFormat chosen_format(const vm::ValueSlots& s) {
  using namespace op_keywords;
  // PNG is the default; the checks run BMP, PNG, JPEG, so the last keyword set to exactly 1 wins
  // (BMP and JPEG both 1 give JPEG).
  PictureFormat format = PictureFormat::kPng;
  if (s.given(kBmp) && s.integer(kBmp) == 1) format = PictureFormat::kBmp;
  if (s.given(kPng) && s.integer(kPng) == 1) format = PictureFormat::kPng;
  if (s.given(kJpeg) && s.integer(kJpeg) == 1) format = PictureFormat::kJpeg;
  return format;
}

Step file_create_error(vm::Interpreter& in) {
  // Shows the fixed text in a message box and fails the command.
  in.messages().message_box("", "%s", kFileCreateError);
  return Step::kError;
}

Step save_layer(vm::Interpreter& in, SystemServices& services, const std::string& name) {
  using namespace op_keywords;
  const vm::ValueSlots& s = in.slots();
  std::string path(s.text(kLayer));
  // Layer "bg" with number 3 gives the path "bg.3".
  if (s.given(kLayerNumber)) path += "." + std::to_string(s.integer(kLayerNumber));
  bool failed = false;
  image::ObjectNode* node = find_leaf(in, path, failed);
  if (failed) return Step::kError;
  // A node that is missing or has no layer is reported under FILE_OP's slot.
  if (node == nullptr || node->layer == nullptr) {
    report_missing_layer(in, qbn::kSlotFileOp, path);
    return Step::kError;
  }
  const PictureFormat format = chosen_format(s);
  constexpr std::array<std::string_view, 3> kEndings{".bmp", ".png", ".jpg"};
  // The endings follow the enum's order.
  const std::string_view ending = kEndings[static_cast<std::size_t>(format)];
  std::string file = name;
  // The ending is added only when missing, so "shot" saved as PNG becomes "shot.png".
  if (!resource::has_extension(file, ending)) file += ending;
  std::optional<std::string> native = services.paths.native_path(file, PathChecker::Access::kWrite);
  if (!native) return file_create_error(in);

  image::PixelImage& picture = node->layer->image;
  std::vector<std::uint8_t> bytes;
  switch (format) {
    case PictureFormat::kBmp:
      bytes = display::encode_bmp(picture);
      break;
    case PictureFormat::kPng: {
      // Without per-pixel alpha, every alpha byte is set to 0xFF in the layer's own image, so the
      // PNG is opaque; the loop stops at whichever ends first, width times height times 4 or the
      // pixel buffer.
      if (!picture.per_pixel_alpha) {
        const std::size_t count = std::size_t{4} * static_cast<std::size_t>(picture.width) *
                                  static_cast<std::size_t>(picture.height);
        for (std::size_t i = 3; i < count && i < picture.pixels.size(); i += 4)
          picture.pixels[i] = 0xFF;
      }
      // Compression level clamped to 0-9, so 12 becomes 9.
      const int level = s.given(kQuality)
                            ? static_cast<int>(std::clamp<std::int64_t>(s.integer(kQuality), 0, 9))
                            : kDefaultPngLevel;
      bytes = display::encode_png_rgba(picture, level);
      // A failed encoding leaves no file and the command goes on.
      if (bytes.empty()) return Step::kNext;
      break;
    }
    case PictureFormat::kJpeg: {
      const int quality =
          s.given(kQuality)
              ? static_cast<int>(std::clamp<std::int64_t>(s.integer(kQuality), 1, 100))
              : kDefaultJpegQuality;
      bytes = display::encode_jpeg(picture, quality);
      if (bytes.empty()) return Step::kError;
      break;
    }
  }
  // Only an empty BMP result or a failed write shows the error box.
  if (bytes.empty() || !platform::write_file_atomic(*native, bytes)) return file_create_error(in);
  return Step::kNext;
}

// --- Folders, copies, deletions --------------------------------------------

// Every level of folder C (which ends in '\'), outermost first.
void create_folders(SystemServices& services, std::string_view folder) {
  // Walking by characters keeps a 0x5C trail byte from counting as a separator; each '\' after
  // position 0 ends one level, so "a\b\" creates "a" and then "a\b", and a leading '\' gives no
  // empty prefix.
  for (std::size_t i = 0; i < folder.size(); i += sjis::char_length(folder, i)) {
    if (folder[i] != '\\' || i == 0) continue;
    std::optional<std::string> level =
        services.paths.native_path(folder.substr(0, i), PathChecker::Access::kWrite);
    // Folders that already exist are left alone, and a failed creation is not reported.
    if (level && !platform::is_directory(*level)) platform::make_directory(*level);
  }
}

void copy_file(SystemServices& services, const std::string& from, const std::string& to) {
  std::optional<std::string> source =
      services.paths.native_path(from, PathChecker::Access::kRead, dropped(services));
  std::optional<std::string> target = services.paths.native_path(to, PathChecker::Access::kWrite);
  // Only a regular file is copied; the source may be a dropped path, and any failure returns
  // without a message.
  if (!source || !target || !platform::is_regular_file(*source)) return;
  platform::copy_file_atomic(*source, *target);
}

void delete_entries(const vm::ValueSlots& s, SystemServices& services, const std::string& file,
                    const std::string& folder) {
  using namespace op_keywords;
  if (s.given(kPathA)) {
    std::optional<std::string> path = services.paths.native_path(file, PathChecker::Access::kWrite);
    // A is removed only when it is not a directory; C (always ending in '\') is removed as a
    // folder.
    if (path && !platform::is_directory(*path)) platform::remove_file(*path);
  }
  if (s.given(kFolderC)) {
    std::optional<std::string> path =
        services.paths.native_path(folder, PathChecker::Access::kWrite);
    if (path) platform::remove_directory(*path);
  }
}

// --- Starting programs -------------------------------------------------------

// Keyword 8 as separate arguments: split at blanks outside double quotes,
// the quotes themselves dropped.
std::vector<std::string> split_parameters(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false, any = false;
  // Example: a "b c" "" gives the three arguments a, b c and an empty one, because a quote alone
  // sets `any`.
  for (std::size_t i = 0; i < text.size(); i += sjis::char_length(text, i)) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(platform::cp932_to_utf8(current));
      current.clear();
      any = false;
    } else {
      current.append(text.substr(i, sjis::char_length(text, i)));
      any = true;
    }
  }
  if (any) out.push_back(platform::cp932_to_utf8(current));
  return out;
}

bool is_web_address(std::string_view text) {
  for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
    // substr clips a shorter text, so "http" alone matches nothing.
    if (ascii::equal_ignoring_case(text.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

bool is_windows_program(std::string_view name) {
  for (std::string_view ending : {".exe", ".com", ".bat", ".cmd", ".scr", ".pif"}) {
    if (ascii::ends_with_ignoring_case(name, ending)) return true;
  }
  return false;
}

// The argument vector that starts A: a web address or a document through
// xdg-open, a program of this system directly. nullopt when A cannot be
// started (a Windows program gives its message first).
std::optional<std::vector<std::string>> start_vector(vm::Interpreter& in, SystemServices& services,
                                                     std::string_view written,
                                                     const std::string& name,
                                                     std::string_view parameters) {
  // The address is taken as written, before normalisation would lower-case it.
  if (is_web_address(written))
    return std::vector<std::string>{"xdg-open", platform::cp932_to_utf8(written)};
  if (is_windows_program(name)) {
    in.messages().show_message_args_at(msg::kWindowsProgram, false, written);
    return std::nullopt;
  }
  std::optional<std::string> path =
      services.paths.native_path(name, PathChecker::Access::kRead, dropped(services));
  if (!path) return std::nullopt;
  // A file that is not executable is opened through xdg-open, and the parameters are dropped.
  if (!platform::is_executable_file(*path)) return std::vector<std::string>{"xdg-open", *path};
  std::vector<std::string> argv{*path};
  for (std::string& p : split_parameters(parameters)) argv.push_back(std::move(p));
  return argv;
}

void start_program(vm::Interpreter& in, SystemServices& services, bool wait,
                   const std::string& name) {
  using namespace op_keywords;
  const vm::ValueSlots& s = in.slots();
  // Without a spawner nothing is started.
  if (services.spawner == nullptr) return;
  std::optional<std::vector<std::string>> argv =
      start_vector(in, services, s.text(kPathA), name, s.text(kParameters));
  if (!argv) return;
  if (!wait) {
    services.spawner->spawn(*argv);
    return;
  }
  std::optional<std::int64_t> handle = services.spawner->spawn_watched(*argv);
  if (!handle) return;
  // The windows keep answering while the program runs; scripts wait.
  while (!services.spawner->has_ended(*handle)) {
    // A false answer from the pump ends the wait early.
    if (!in.host().pump_while_paused()) break;
  }
}

}  // namespace

Step cmd_file_op(vm::Interpreter& in) {
  using namespace op_keywords;
  // A failed decoding of the arguments fails the command.
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  SystemServices* services = system_services(in);
  if (services == nullptr) return Step::kNext;
  const std::string a = simple_normal_name(s.text(kPathA));
  const std::string b = simple_normal_name(s.text(kPathB));
  std::string c = simple_normal_name(s.text(kFolderC));
  // C always gets a trailing '\', so create_folders also makes its last level ("save\data" becomes
  // "save\data\").
  if (!resource::ends_with_separator(c)) c.push_back('\\');

  if (s.given(kPathA)) {
    // Image group 0 means no caching; a given sound group always goes to fill_cache, which ignores
    // groups below 1.
    if (s.given(kImageGroup) && s.integer(kImageGroup) != 0) {
      const Step step =
          fill_cache(*services, a, s.integer(kImageGroup), resource::ResourceClass::kImage);
      if (step != Step::kNext) return step;
    }
    if (s.given(kSoundGroup)) {
      const Step step =
          fill_cache(*services, a, s.integer(kSoundGroup), resource::ResourceClass::kSound);
      if (step != Step::kNext) return step;
    }
  }
  // The layer is saved under A's name. The steps run as caching, saving, folders, copying,
  // deleting, starting, and any step that is not kNext ends the command before the later ones.
  if (s.given(kLayer)) {
    const Step step = save_layer(in, *services, a);
    if (step != Step::kNext) return step;
  }
  if (s.given(kCreateFolder) && s.given(kFolderC)) create_folders(*services, c);
  if (s.given(kCopy) && s.given(kPathA) && s.given(kPathB)) copy_file(*services, a, b);
  if (s.given(kDelete)) delete_entries(s, *services, a, c);
  if (!a.empty() && (s.given(kStart) || s.given(kStartAndWait)))
    start_program(in, *services, !s.given(kStart), a);
  return Step::kNext;
}

namespace {

bool located(const resource::Resources& resources, const std::string& name) {
  resource::ResourceHandle handle;
  // Only a positive answer counts as found.
  return resources.locate_resource(name, handle, false) > 0;
}

std::int64_t exists(SystemServices& services, std::size_t mode, const std::string& name) {
  using namespace query_keywords;
  // Folder mode checks the disk; the other modes look through the resources.
  if (mode == kFolder) {
    std::optional<std::string> path =
        services.paths.native_path(name, PathChecker::Access::kRead, dropped(services));
    return path && platform::is_directory(*path) ? 1 : 0;
  }
  if (services.resources == nullptr) return 0;
  static constexpr std::array<std::string_view, 6> kImageTrials{"",     ".bmp", ".png",
                                                                ".jpg", ".gif", ".psd"};
  static constexpr std::array<std::string_view, 3> kSoundTrials{"", ".ogg", ".wav"};
  // File mode tries only the name as written; image mode tries "bg", "bg.bmp" and so on through
  // ".psd"; sound tries the name, then ".ogg" and ".wav".
  std::span<const std::string_view> trials = kImageTrials;
  if (mode == kSound) trials = kSoundTrials;
  if (mode == kFile) trials = trials.first(1);
  for (std::string_view ending : trials) {
    if (located(*services.resources, name + std::string(ending))) return 1;
  }
  return 0;
}

std::int64_t size_of(SystemServices& services, std::size_t mode, const std::string& name) {
  // Only file mode has a size; other modes, a path that is refused or an unreadable size give 0.
  if (mode != query_keywords::kFile) return 0;
  std::optional<std::string> path =
      services.paths.native_path(name, PathChecker::Access::kRead, dropped(services));
  if (!path) return 0;
  std::optional<std::uint64_t> size = platform::file_size(*path);
  return size ? static_cast<std::int64_t>(*size) : 0;
}

}  // namespace

Step cmd_file_query(vm::Interpreter& in) {
  using namespace query_keywords;
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  SystemServices* services = system_services(in);
  if (services == nullptr || !s.given(kTarget)) return Step::kNext;
  std::optional<std::size_t> mode;
  // The last mode keyword given wins, so folder and image together give image.
  for (std::size_t k = kFolder; k <= kSound; ++k) {
    if (s.given(k)) mode = k;
  }
  if (!mode) return Step::kNext;
  const std::string name = simple_normal_name(s.text(*mode));
  // EXISTS is answered before SIZE, and SIZE before PROGRAM; with none of them nothing is stored.
  if (s.given(kExists))
    return vm::next_or_error(store_number(in, kTarget, exists(*services, *mode, name)));
  if (s.given(kSize))
    return vm::next_or_error(store_number(in, kTarget, size_of(*services, *mode, name)));
  // No program is associated with files here: an empty answer.
  if (s.given(kProgram)) return vm::next_or_error(clear_result(in, kTarget));
  return Step::kNext;
}

}  // namespace mireta::commands
