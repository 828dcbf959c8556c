// mireta-image: converts PNG pictures to .qcg and back, and writes sample
// pictures of every kind the decoders read.
//   mireta-image to-qcg IN.png OUT.qcg [--raw]
//   mireta-image to-png IN.qcg OUT.png
//   mireta-image samples FOLDER
//   mireta-image frameseq OUT [--alpha] [--values A B C] [--quality Q] FRAME.png...
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fixture_writers.h"
#include "frameseq_command.h"
#include "image/decoders.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "qcg_writer.h"

namespace {

using mireta::image::PixelImage;
namespace fx = mireta::image::fixtures;

// Sizes the buffer from file_size, then reads exactly that many bytes; a missing file or short
// read returns false.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return false;
  out.resize(size);
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
  return bool(in);
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  return mireta::platform::write_file_atomic(path.string(), bytes);
}

// Swaps the first and third byte of each 4-byte pixel, turning the decoders' B,G,R,A into the
// R,G,B,A that write_png expects; alpha is kept as decoded.
std::vector<std::uint8_t> bgra_to_rgba(const PixelImage& image) {
  std::vector<std::uint8_t> out(std::size_t{4} * image.width * image.height);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    out[i] = image.pixels[i + 2];
    out[i + 1] = image.pixels[i + 1];
    out[i + 2] = image.pixels[i];
    out[i + 3] = image.pixels[i + 3];
  }
  return out;
}

// Any mode other than to-qcg converts .qcg to PNG; main only passes to-qcg and to-png. to-qcg
// writes zlib parts unless raw is set, and to-png always writes 8-bit RGBA (colour type 6).
int convert(const std::string& mode, const std::string& in, const std::string& out, bool raw) {
  mireta::platform::StderrMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  std::vector<std::uint8_t> bytes;
  if (!read_file(in, bytes)) {
    std::fprintf(stderr, "cannot read %s\n", in.c_str());
    return 1;
  }
  PixelImage image;
  std::vector<std::uint8_t> result;
  if (mode == "to-qcg") {
    if (mireta::image::decode_png(bytes, image, in, messages) != 0) return 1;
    result = mireta::image::qcg::write_qcg(image.width, image.height, image.pixels, !raw);
  } else {
    if (mireta::image::decode_qcg(bytes, image, in, messages, 1) != 0) return 1;
    result = fx::write_png(
        {std::uint32_t(image.width), std::uint32_t(image.height), 6, 8, bgra_to_rgba(image)});
  }
  return write_file(out, result) ? 0 : 1;
}

// Starts at 0: byte i is i*step wrapped to 8 bits.
std::vector<std::uint8_t> ramp(std::size_t count, int step) {
  std::vector<std::uint8_t> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::uint8_t>(i * step);
  return v;
}

// Every write is attempted, and a single failure makes the result 1.
int samples(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  bool ok = true;
  const std::vector<std::uint32_t> pal16 = {
      0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF,
      0x808080, 0x400000, 0x004000, 0x000040, 0x404000, 0x004040, 0x400040, 0x404040};
  for (int bits : {1, 4, 8, 24, 32}) {
    fx::BmpSpec s{13, 7, bits};
    // 1-bit pictures take the first 2 palette colours, 4- and 8-bit ones all 16.
    if (bits <= 8) s.palette.assign(pal16.begin(), pal16.begin() + (bits == 1 ? 2 : 16));
    // 13x7 gives 91 samples at palette depths, 273 at 24 bits and 364 at 32. Indices are then
    // reduced modulo the palette size: at 4 bits the sample 7 stays 7 and 21 becomes 5.
    s.samples = ramp(std::size_t(13) * 7 * (bits <= 8 ? 1 : bits / 8), bits == 1 ? 1 : 7);
    if (bits <= 8)
      for (auto& v : s.samples) v = static_cast<std::uint8_t>(v % (bits == 1 ? 2 : 16));
    ok &= write_file(folder / ("bmp-" + std::to_string(bits) + ".bmp"), fx::write_bmp(s));
  }
  // 16x9 RGBA needs 576 bytes.
  fx::PngSpec rgba{16, 9, 6, 8, ramp(16 * 9 * 4, 3)};
  ok &= write_file(folder / "png-rgba.png", fx::write_png(rgba));
  ok &= write_file(folder / "jpeg-grey.jpg", fx::write_jpeg(16, 8, 1, ramp(128, 2), 90));
  fx::GifSpec gif{20, 10, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}};
  // An 8x5 interlaced image at (2,3) on a 20x10 screen, with transparent index 1.
  gif.images.push_back({2, 3, 8, 5, true, {}, ramp(40, 1), 1});
  for (auto& v : gif.images[0].indices) v %= 4;
  ok &= write_file(folder / "gif-interlaced.gif", fx::write_gif(gif));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Words after the optional --raw are ignored.
  if (args.size() >= 3 && (args[0] == "to-qcg" || args[0] == "to-png"))
    return convert(args[0], args[1], args[2], args.size() > 3 && args[3] == "--raw");
  // samples takes exactly one folder.
  if (args.size() == 2 && args[0] == "samples") return samples(args[1]);
  // frameseq receives everything after its name, OUT first.
  if (args.size() >= 2 && args[0] == "frameseq")
    return frameseq_command(std::vector<std::string>(args.begin() + 1, args.end()));
  std::fprintf(stderr,
               "usage: mireta-image to-qcg IN.png OUT.qcg [--raw]\n"
               "       mireta-image to-png IN.qcg OUT.png\n"
               "       mireta-image samples FOLDER\n"
               "       mireta-image frameseq OUT [--alpha] [--values A B C] [--quality Q] "
               "FRAME.png...\n");
  return 2;
}
