// Writes a generated test movie:
//   mireta-movie-fixture OUT [mpeg|vob|mkv] [W H FRAMES [pattern]]
// (solid colours changing each picture, or with "pattern" moving gradients).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "movie_fixtures.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: mireta-movie-fixture OUT [mpeg|vob|mkv] [WIDTH HEIGHT FRAMES [pattern]]\n",
               stderr);
    return 2;
  }
  mireta::movie_fixtures::MovieSpec spec;
  // Only vob and mkv change the spec; mpeg, a missing kind and any other word keep MovieSpec's
  // defaults.
  const std::string kind = argc > 2 ? argv[2] : "mpeg";
  if (kind == "vob") {
    spec.container = "vob";
    spec.video_codec = "mpeg2video";
  } else if (kind == "mkv") {
    spec.container = "matroska";
    spec.video_codec = "libvpx";
    spec.audio_codec = "libvorbis";
  }
  // Width, height and frames are taken only when all three are given. Audio length follows the
  // frame count: 50 frames at 25 fps give 2000 ms.
  if (argc > 5) {
    spec.width = std::atoi(argv[3]);
    spec.height = std::atoi(argv[4]);
    spec.frames = std::atoi(argv[5]);
    spec.audio_ms = spec.frames * 1000 / spec.fps;
  }
  // pattern is only read after the three size arguments.
  spec.moving_pattern = argc > 6 && std::string(argv[6]) == "pattern";
  const auto bytes = mireta::movie_fixtures::write_movie(spec);
  // An empty result counts as failure, and OUT is never opened.
  std::FILE* f = bytes.empty() ? nullptr : std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "mireta-movie-fixture: could not write %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Fails on a short write or a failing close.
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
