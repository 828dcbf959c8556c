/*
 * Drives the movie's player from the frame thread: start() replaces any player, and advance()
 * moves its clock and handles the end. The end, halt() and close() differ by backend: with 0 the
 * player is only stopped and kept, otherwise it is released.
 */
#include "sound/movie.h"

#include "sound/movie_rules.h"

namespace mireta::sound {

bool Movie::start(std::unique_ptr<platform::RandomAccessFile> file, std::uint32_t now_ms) {
  // Any previous player is dropped and the flags cleared first, so a failed open leaves nothing
  // playing.
  player_.reset();
  state_.device_open = false;
  state_.playing = false;
  MoviePlayer::Options options;
  options.mixer = setup_.mixer;
  options.threaded = setup_.threaded;
  player_ = MoviePlayer::open(std::move(file), options);
  if (!player_) return false;
  apply_volume();
  player_->start(now_ms);
  state_.playing = true;
  // Only backend 0 counts an open player, because only it keeps the player after the movie ends.
  state_.device_open = setup_.backend == 0;
  return true;
}

void Movie::halt() {
  state_.playing = false;
  if (setup_.backend == 0) {
    if (player_) player_->stop();
  } else {
    player_.reset();
  }
}

void Movie::close() {
  player_.reset();
  state_.name.clear();
  state_.playing = false;
  state_.volume = kFullMovieVolume;
  state_.device_open = false;
}

void Movie::apply_volume() {
  if (player_)
    player_->set_volume_hundredths(movie_volume_hundredths(state_.volume, setup_.backend));
}

void Movie::advance(std::uint32_t now_ms) {
  if (!player_ || !state_.playing) return;
  player_->advance(now_ms);
  if (!player_->ended()) return;
  state_.playing = false;
  if (setup_.backend == 0)
    player_->stop();
  else
    player_.reset();
}

bool Movie::occupies_window() const {
  // With backend 0 a kept, stopped player still shows its last picture, so it covers the window
  // until it is released.
  return setup_.backend == 0 ? player_ != nullptr : state_.playing;
}

}  // namespace mireta::sound
