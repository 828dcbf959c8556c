// The one movie of the engine: what scripts set (file, placement, volume),
// whether it plays, and its player. The movie setting of the user settings
// (word 0) keeps its two behaviours: 1 releases the player at the end and
// covers the game picture only while playing; 0 keeps the player open with
// its last picture, covering the game picture until MOVIE_STOP or the next
// start, and uses a linear volume and the uncropped placement in cover mode.
//
// Threads: the thread that runs frames (scripts, frames and presentation);
// the player's own thread is behind the player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "sound/movie_player.h"

namespace mireta::sound {

inline constexpr std::int32_t kFullMovieVolume = 256;

struct MovieState {
  std::string name;  // lower-cased engine name
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t volume = kFullMovieVolume;
  bool playing = false;
  bool device_open = false;  // setting 0: a player is open
};

class Movie {
 public:
  struct Setup {
    Mixer* mixer = nullptr;
    bool threaded = true;
    int backend = 1;
  };
  explicit Movie(const Setup& setup) : setup_(setup) {}

  MovieState& state() { return state_; }
  const MovieState& state() const { return state_; }
  int backend() const { return setup_.backend; }

  // Starts the stored movie from `file` at `now_ms`; false when it cannot be
  // played (nothing plays then, and the playing flag is clear).
  bool start(std::unique_ptr<platform::RandomAccessFile> file, std::uint32_t now_ms);
  // MOVIE_PLAY with 0: setting 1 releases the player, setting 0 only stops it.
  void halt();
  // MOVIE_STOP and shutdown: the player is released and the state reset.
  void close();
  void apply_volume();

  // Once per frame: the clock moves on; the end clears the playing flag
  // (and, with setting 1, releases the player).
  void advance(std::uint32_t now_ms);
  // Whether the movie covers window 0, so that its composition waits.
  bool occupies_window() const;
  MoviePlayer* player() { return player_.get(); }

 private:
  Setup setup_;
  MovieState state_;
  std::unique_ptr<MoviePlayer> player_;
};

}  // namespace mireta::sound
