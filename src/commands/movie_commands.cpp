// MOVIE_PLAY sets the movie's file, placement and volume and starts or
// stops it; MOVIE_STOP closes it; MOVIE_GET reads the state or probes a
// file. Movie names are confined to the game's folders like every resource
// name and opened as plain files only (never handed to FFmpeg as a URL).
#include "commands/movie_commands.h"

#include <array>
#include <optional>
#include <string>

#include "base/command_slots.h"
#include "base/message_numbers.h"
#include "commands/layer_command_support.h"
#include "platform/files.h"
#include "resource/resource_name.h"
#include "resource/resources.h"
#include "sound/movie.h"
#include "sound/movie_rules.h"
#include "vm/interpreter.h"

namespace mireta::commands {

using vm::Step;
namespace {

enum PlayKeyword : std::size_t {
  kFile = 0,
  kPlay = 1,
  kX = 2,
  kY = 3,
  kWidth = 4,
  kHeight = 5,
  kVolume = 6,
};

enum GetKeyword : std::size_t {
  kGetPlaying = 0,
  kGetX = 1,
  kGetY = 2,
  kGetWidth = 3,
  kGetHeight = 4,
  kGetVolume = 5,
  kGetProbe = 6,
  kGetResult = 7,
};

constexpr std::int64_t kStart = 1;
constexpr std::int64_t kHalt = 0;

MovieServices* movie_services(vm::Interpreter& in) {
  MovieServices* s = in.services().find<MovieServices>();
  return s != nullptr && s->movie != nullptr ? s : nullptr;
}

// The native path of a loose file for a script-given name; nullopt for a
// name the confinement refuses or a file that is not there (a movie inside
// a pack is not there either: movies are read as plain files).
std::optional<std::string> movie_path(const MovieServices& s, std::string_view normalised) {
  if (s.resources == nullptr) return std::nullopt;
  return s.resources->find_loose_file(normalised);
}

// Arguments 2-5 with their operators, in that order; a new file name resets
// those not given to the whole game screen.
void place(vm::Interpreter& in, sound::MovieState& m, bool new_name) {
  const vm::ValueSlots& s = in.slots();
  const vm::EngineSettings& screen = in.settings();
  std::int32_t* fields[] = {&m.x, &m.y, &m.width, &m.height};
  const std::int32_t resets[] = {0, 0, screen.game_width, screen.game_height};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t k = kX + i;
    if (s.given(k))
      *fields[i] = saturate32(operated(s, k, *fields[i]));
    else if (new_name)
      *fields[i] = resets[i];
  }
}

Step start_movie(vm::Interpreter& in, MovieServices& services) {
  sound::Movie& movie = *services.movie;
  sound::MovieState& m = movie.state();
  if (m.name.empty()) {
    movie.halt();
    in.messages().show_message_at(msg::kMovieNoName, false);
    return Step::kError;
  }
  const std::optional<std::string> path = movie_path(services, m.name);
  std::unique_ptr<platform::RandomAccessFile> file =
      path ? platform::open_random_access(*path) : nullptr;
  const std::uint32_t now = services.now_ms ? services.now_ms() : 0;
  if (!file || !movie.start(std::move(file), now)) {
    // Nothing plays, so nothing may look as if it did: the flag stays clear.
    in.messages().show_message_at(msg::kMovieCannotPlay, false);
    return Step::kError;
  }
  return Step::kNext;
}

}  // namespace

Step cmd_movie_play(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  MovieServices* services = movie_services(in);
  if (services == nullptr) return Step::kNext;
  sound::Movie& movie = *services->movie;
  sound::MovieState& m = movie.state();
  const vm::ValueSlots& s = in.slots();
  const bool new_name = s.given(kFile);
  place(in, m, new_name);
  if (new_name) {
    const std::string name = resource::normalise_resource_name(s.text(kFile));
    if (!movie_path(*services, name)) {
      in.messages().show_message_args_at(msg::kFileNotFound, true, std::string(s.text(kFile)));
      return Step::kError;
    }
    // A new file ends what played (nothing plays that scripts see as stopped).
    movie.halt();
    m.name = name;
  }
  if (s.given(kVolume)) {
    m.volume = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(s.integer(kVolume), 0, sound::kFullMovieVolume));
    movie.apply_volume();
  }
  if (!s.given(kPlay)) return Step::kNext;
  if (s.integer(kPlay) == kStart) return start_movie(in, *services);
  if (s.integer(kPlay) == kHalt) movie.halt();
  return Step::kNext;
}

Step cmd_movie_stop(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  if (MovieServices* services = movie_services(in)) services->movie->close();
  return Step::kNext;
}

Step cmd_movie_get(vm::Interpreter& in) {
  if (!in.decode_arguments()) return Step::kError;
  const vm::ValueSlots& s = in.slots();
  MovieServices* services = movie_services(in);
  if (services == nullptr || !s.given(kGetResult)) return Step::kNext;
  const sound::MovieState& m = services->movie->state();
  std::optional<std::int64_t> answer;
  if (s.given(kGetPlaying)) {
    answer = m.playing ? 1 : 0;
  } else if (s.given(kGetX)) {
    answer = m.x;
  } else if (s.given(kGetY)) {
    answer = m.y;
  } else if (s.given(kGetWidth)) {
    answer = m.width;
  } else if (s.given(kGetHeight)) {
    answer = m.height;
  } else if (s.given(kGetVolume)) {
    answer = m.volume;
  } else if (s.given(kGetProbe)) {
    const std::string name = resource::normalise_resource_name(s.text(kGetProbe));
    const std::optional<std::string> path = movie_path(*services, name);
    std::unique_ptr<platform::RandomAccessFile> file =
        path ? platform::open_random_access(*path) : nullptr;
    if (!file) {
      answer = sound::kProbeMissing;
    } else {
      std::array<std::uint8_t, sound::kProbeBytes> head{};
      const bool whole = file->size() >= head.size() && file->read_at(0, head);
      answer = whole ? sound::probe_movie_head(head) : sound::kProbeOther;
    }
  }
  if (!answer) return Step::kNext;
  return vm::next_or_error(store_number(in, kGetResult, *answer));
}

void install_movie_commands(vm::Interpreter& in) {
  in.set_handler(qbn::kSlotMoviePlay, cmd_movie_play);
  in.set_handler(qbn::kSlotMovieStop, cmd_movie_stop);
  in.set_handler(qbn::kSlotMovieGet, cmd_movie_get);
}

}  // namespace mireta::commands
