// Writes the demo game's music and sound effects, all synthesised here and
// encoded as Ogg Vorbis (22,050 Hz mono):
//   bgm/theme.ogg  the title and ending music, a slow loop of four chords
//   bgm/day.ogg    the story's music, a lighter loop in the same key
//   se/click.ogg, se/page.ogg, se/swish.ogg, se/chime.ogg  the effects
// Usage: mireta-demo-sound OUT_DIR (the two folders are created there).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sound_fixtures.h"

namespace {

constexpr std::uint32_t kRate = 22050;

using Samples = std::vector<float>;

double note_hz(int semitones_from_a4) {
  return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0);
}

// A soft plucked note: a few partials under an exponential decay, added
// into `out` from sample `at` on.
void pluck(Samples& out, std::size_t at, int note, double seconds, double level) {
  const double hz = note_hz(note);
  const auto n = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < n && at + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t * 200.0);
    const double v = attack * std::exp(-3.5 * t) *
                     (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t) +
                      0.1 * std::sin(6 * M_PI * hz * t));
    out[at + i] += static_cast<float>(level * v);
  }
}

// A sustained chord that swells in and out over `seconds`.
void pad(Samples& out, std::size_t at, const std::vector<int>& notes, double seconds,
         double level) {
  const auto n = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < n && at + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = std::sin(M_PI * t / seconds);
    double v = 0;
    for (int note : notes) v += std::sin(2 * M_PI * note_hz(note) * t);
    out[at + i] += static_cast<float>(level * envelope * v / static_cast<double>(notes.size()));
  }
}

// Four bars of a I-vi-IV-V progression: a pad per bar and an arpeggio over it.
// The loop is a whole number of bars, so it joins up when it repeats.
Samples music(double bar_seconds, int arpeggio_steps, int transpose, double pad_level) {
  const std::vector<std::vector<int>> chords = {
      {-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};  // C Am F G
  const auto bar = static_cast<std::size_t>(bar_seconds * kRate);
  Samples out(bar * chords.size());
  for (std::size_t b = 0; b < chords.size(); ++b) {
    std::vector<int> low;
    for (int note : chords[b]) low.push_back(note - 12 + transpose);
    pad(out, b * bar, low, bar_seconds, pad_level);
    for (int s = 0; s < arpeggio_steps; ++s) {
      const int note =
          chords[b][static_cast<std::size_t>(s) % chords[b].size()] + 12 * (s / 3) + transpose;
      pluck(out, b * bar + bar * static_cast<std::size_t>(s) / arpeggio_steps, note,
            bar_seconds * 0.9, 0.18);
    }
  }
  return out;
}

Samples click() {
  Samples out(kRate / 20);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>(0.5 * std::exp(-90.0 * t) * std::sin(2 * M_PI * 1800.0 * t));
  }
  return out;
}

// White noise in [-1, 1) from a small linear congruential generator, so
// every build writes the same sounds.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : seed_(seed) {}
  double next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / (1u << 24) * 2.0 - 1.0;
  }

 private:
  std::uint32_t seed_;
};

// A page turn: filtered noise that rises and falls.
Samples page() {
  Samples out(kRate * 3 / 10);
  Noise noise_source(1);
  double smooth = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double noise = noise_source.next();
    smooth += 0.25 * (noise - smooth);
    const double t = static_cast<double>(i) / static_cast<double>(out.size());
    out[i] = static_cast<float>(0.6 * std::sin(M_PI * t) * std::sin(M_PI * t) * smooth);
  }
  return out;
}

// A transition swish: a tone gliding down under noise.
Samples swish() {
  Samples out(kRate * 7 / 10);
  Noise noise_source(7);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double noise = noise_source.next();
    const double t = static_cast<double>(i) / static_cast<double>(out.size());
    phase += 2 * M_PI * (900.0 - 600.0 * t) / kRate;
    out[i] = static_cast<float>(std::sin(M_PI * t) * (0.15 * noise + 0.2 * std::sin(phase)));
  }
  return out;
}

Samples chime() {
  Samples out(kRate * 6 / 5);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>(std::exp(-3.0 * t) * (0.35 * std::sin(2 * M_PI * 880.0 * t) +
                                                      0.15 * std::sin(2 * M_PI * 1320.0 * t)));
  }
  return out;
}

bool write(const std::filesystem::path& path, const Samples& samples) {
  const std::vector<std::uint8_t> bytes = mireta::sound::fixtures::ogg_samples(samples, 1, kRate);
  std::FILE* f = bytes.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "mireta-demo-sound: could not write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: mireta-demo-sound OUT_DIR\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code error;
  std::filesystem::create_directories(out / "bgm", error);
  std::filesystem::create_directories(out / "se", error);
  const bool ok =
      write(out / "bgm" / "theme.ogg", music(3.2, 6, 0, 0.22)) &&
      write(out / "bgm" / "day.ogg", music(2.0, 8, 2, 0.12)) &&
      write(out / "se" / "click.ogg", click()) && write(out / "se" / "page.ogg", page()) &&
      write(out / "se" / "swish.ogg", swish()) && write(out / "se" / "chime.ogg", chime());
  return ok ? 0 : 1;
}
