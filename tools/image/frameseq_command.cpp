/*
 * Implements the frameseq subcommand. Every non-option argument after OUT is read and decoded as
 * PNG and converted to RGBA frame pixels, and all frames are then written into one frame-sequence
 * file through the atomic writer. Options may appear between frames and apply to the whole file.
 */
#include "frameseq_command.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/messages.h"
#include "frame_sequence_writer.h"
#include "image/decoders.h"
#include "platform/files.h"
#include "platform/message_sink.h"

namespace {

namespace fs = mireta::image::frameseq;

bool read_frame(const std::string& path, mireta::Messages& messages, fs::FramePixels& frame) {
  mireta::platform::ReadResult read = mireta::platform::read_file(path);
  if (read.status != mireta::platform::ReadStatus::kOk) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  mireta::image::PixelImage image;
  // Decoder problems are reported through the message sink, so only read failures print here.
  if (mireta::image::decode_png(read.bytes, image, path, messages) != 0) return false;
  frame.width = static_cast<std::uint32_t>(image.width);
  frame.height = static_cast<std::uint32_t>(image.height);
  frame.rgba.resize(std::size_t{4} * frame.width * frame.height);
  // decode_png yields B,G,R,A, so the first and third bytes are swapped; alpha is forced to 0xFF
  // when the picture has no per-pixel alpha.
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
    frame.rgba[i] = image.pixels[i + 2];
    frame.rgba[i + 1] = image.pixels[i + 1];
    frame.rgba[i + 2] = image.pixels[i];
    frame.rgba[i + 3] = image.per_pixel_alpha ? image.pixels[i + 3] : 0xFF;
  }
  return true;
}

}  // namespace

int frameseq_command(const std::vector<std::string>& args) {
  // args[0] is OUT; no arguments at all is a usage error.
  if (args.empty()) return 2;
  mireta::platform::StderrMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  mireta::Messages messages(sink, quit);
  fs::SequenceSpec spec;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--alpha") {
      spec.alpha = true;
    } else if (args[i] == "--values" && i + 3 < args.size()) {
      for (auto& v : spec.values) v = std::atoi(args[++i].c_str());
    } else if (args[i] == "--quality" && i + 1 < args.size()) {
      spec.quality = std::atoi(args[++i].c_str());
    } else {
      fs::FramePixels frame;
      // The first unreadable frame stops the command before anything is written.
      if (!read_frame(args[i], messages, frame)) return 1;
      spec.frames.push_back(std::move(frame));
    }
  }
  // With no frames, the file still gets its header and an empty table.
  if (!mireta::platform::write_file_atomic(args[0], fs::write_sequence(spec))) {
    std::fprintf(stderr, "cannot write %s\n", args[0].c_str());
    return 1;
  }
  return 0;
}
