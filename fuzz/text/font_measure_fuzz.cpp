// Characters of any bytes measured and drawn the way FONT_GET measures them,
// in every installed face, at any size, bold or not, smoothed or not:
// measures never exceed the asked size and nothing is drawn outside a small
// layer.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/messages.h"
#include "platform/message_sink.h"
#include "text/fonts.h"

namespace {

std::int32_t read_i32(const std::uint8_t*& data, std::size_t& size) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) v = v << 8 | *data;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mireta;
  static platform::RecordingMessageSink sink;
  static std::atomic<std::uint8_t> quit{0};
  static Messages messages(sink, quit);
  static text::Fonts fonts(text::FontList::enumerate(nullptr), text::default_face_substitutions(),
                           messages);
  sink.shown.clear();
  if (size < 4) return 0;
  const std::uint8_t face = data[0];
  const std::uint8_t flags = data[1];
  data += 2;
  size -= 2;
  std::int32_t size_x = read_i32(data, size);
  std::int32_t size_y = read_i32(data, size);
  if (flags & 0x10) {  // mostly sizes a game would use
    size_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(size_x) % 300);
    size_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(size_y) % 300);
  }
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4));
  if (!fonts.list().empty()) fonts.slot(0).face = face % fonts.list().size();
  const std::int32_t bold = flags & 1;
  const std::int32_t smoothing = (flags >> 1) & 3;
  const text::GlyphMetrics m = fonts.rasterise_glyph(text, size_x, size_y, bold, smoothing);
  if (size_x >= 0 && m.advance > size_x) std::abort();
  if (size_y >= 0 && m.height > size_y) std::abort();

  image::PixelImage layer;
  layer.width = 40;
  layer.height = 30;
  layer.pixels.assign(image::pixel_buffer_size(layer.width, layer.height), 0);
  text::GlyphStyle style;
  style.size_x = size_x;
  style.size_y = size_y;
  style.smoothing = smoothing;
  style.rotation = flags >> 4;
  style.gradient = flags >> 3;
  style.compose = (flags >> 2) & 1;
  const std::size_t bytes = layer.pixels.size();
  fonts.draw_glyph(text, style, bold, flags >> 5, (flags & 7) - 2, (flags >> 3 & 7) - 2, layer);
  if (layer.pixels.size() != bytes) std::abort();
  return 0;
}
