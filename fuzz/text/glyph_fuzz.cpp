// Characters of any bytes drawn with any attributes: sizes 0, 1 and far past
// 256, every gradient and rotation value, edges, compose modes, smoothing
// values, pens anywhere, into small layers. With the IPA Gothic faces
// installed the characters go through draw_glyph and rasterise_glyph;
// without them (and in every other input) a hand-made cell goes through the
// copy step. Nothing may be written outside the layer's pixels, not even
// into the spare row the blend routines read, and an advance is never wider
// than the size asked for.
#include <fontconfig/fontconfig.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "image/pixel_image.h"
#include "platform/message_sink.h"
#include "text/fonts.h"

namespace {

using namespace mireta;

// Answers every dialog request with OK at once, so a dialog raised while fonts load or draw
// returns without waiting for anyone.
struct Quiet final : platform::MessageSink {
  platform::DialogAnswer show(const platform::DialogRequest&) override {
    return platform::DialogAnswer::kOk;
  }
};

// Built once per process by the static in LLVMFuzzerTestOneInput. Members are constructed in
// declaration order before the constructor body runs, so messages already exists when the body
// hands it to Fonts, and fonts, declared last, is destroyed first.
struct Harness {
  Harness() {
    const char* folder = "/usr/share/fonts/opentype/ipafont-gothic";
    text::FontList list;
    // Without the folder, list stays empty, Fonts gets no faces and every input takes the copy
    // step.
    if (std::filesystem::is_directory(folder)) {
      // FcConfigCreate gives an empty configuration; the only setting parsed into it is a cache
      // directory under the temp directory, and with FcFalse parse problems go unreported.
      FcConfig* config = FcConfigCreate();
      const std::string cache =
          (std::filesystem::temp_directory_path() / "mireta-fuzz-fc").string();
      const std::string setup = "<fontconfig><cachedir>" + cache + "</cachedir></fontconfig>";
      FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(setup.c_str()),
                                     FcFalse);
      FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder));
      list = text::FontList::enumerate(config);
      FcConfigDestroy(config);
    }
    if (list.empty()) {
      std::fputs(
          "glyph_fuzz: IPA Gothic not found (fonts-ipafont-gothic): only the copy step "
          "is fuzzed\n",
          stderr);
    }
    fonts = std::make_unique<text::Fonts>(std::move(list), text::default_face_substitutions(),
                                          messages);
  }
  Quiet sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages{sink, quit};
  std::unique_ptr<text::Fonts> fonts;
};

// One draw picks the range: 0 to 3, 0 to 300 (past 256), 0 to 40, any int32 including negatives,
// or exactly 256 when the draw is 4.
std::int32_t pick_size(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return in.ConsumeIntegralInRange(0, 3);
    case 1:
      return in.ConsumeIntegralInRange(0, 300);
    case 2:
      return in.ConsumeIntegralInRange(0, 40);
    case 3:
      return in.ConsumeIntegral<std::int32_t>();
    default:
      return 256;
  }
}

// Half the time a position within 300 pixels of a layer at most 80 wide, otherwise any int64 at
// all.
std::int64_t pick_position(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int64_t>(-300, 300)
                          : in.ConsumeIntegral<std::int64_t>();
}

// side is a multiple of 8 from 0 to 1088. The bits drawn may fall short of row_bytes() times side;
// a side of 0 makes that bound 0, so bits is empty.
text::GlyphCell hand_made_cell(FuzzedDataProvider& in) {
  text::GlyphCell cell;
  cell.side = 8 * in.ConsumeIntegralInRange(0, 136);
  const std::size_t bytes = in.ConsumeIntegralInRange<std::size_t>(
      0, cell.row_bytes() * static_cast<std::size_t>(cell.side));
  cell.bits = in.ConsumeBytes<std::uint8_t>(bytes);
  return cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  FuzzedDataProvider in(data, size);

  text::GlyphStyle style;
  style.size_x = pick_size(in);
  style.size_y = pick_size(in);
  style.colour_a = in.ConsumeIntegral<std::int32_t>();
  style.colour_b = in.ConsumeBool() ? -1 : in.ConsumeIntegral<std::int32_t>();
  style.gradient = in.ConsumeIntegralInRange(-1, 10);
  style.rotation = in.ConsumeIntegralInRange(-1, 10);
  style.smoothing = in.ConsumeIntegralInRange(-1, 2);
  style.compose = in.ConsumeIntegralInRange(-1, 2);
  const std::int32_t edge =
      in.ConsumeBool() ? in.ConsumeIntegralInRange(-1, 14) : in.ConsumeIntegral<std::int32_t>();
  const std::int32_t bold = in.ConsumeIntegralInRange(-1, 2);
  const std::int64_t x = pick_position(in);
  const std::int64_t y = pick_position(in);

  image::PixelImage layer;
  layer.width = in.ConsumeIntegralInRange(1, 80);
  layer.height = in.ConsumeIntegralInRange(1, 80);
  // Bytes of width by height pixels at four bytes each, e.g. 10 by 2 gives 80; whatever
  // pixel_buffer_size adds past this must still hold the 0xA5 fill at the end.
  const std::size_t inside = std::size_t{4} * static_cast<std::size_t>(layer.width) *
                             static_cast<std::size_t>(layer.height);
  // Every byte starts as 0xA5 so a write past inside shows up; when skipped, pixels stays empty
  // and the final loop checks nothing.
  if (in.ConsumeBool()) {
    layer.pixels.assign(image::pixel_buffer_size(layer.width, layer.height), 0xA5);
  }  // else no pixels: nothing may be drawn

  // The bool is consumed only when faces were found, so the same input splits differently with and
  // without the fonts installed.
  const bool through_fonts = !harness.fonts->list().empty() && in.ConsumeBool();
  if (through_fonts) {
    text::Fonts& fonts = *harness.fonts;
    fonts.set_current_slot(in.ConsumeIntegralInRange<std::size_t>(0, 9));
    // list is non-empty on this path, so size() - 1 cannot wrap and the face index is always in
    // range.
    fonts.slot(fonts.current_slot()).face =
        in.ConsumeIntegralInRange<std::size_t>(0, fonts.list().size() - 1);
    const std::string chars = in.ConsumeRemainingBytesAsString();
    const std::int32_t advance = fonts.draw_glyph(chars, style, bold, edge, x, y, layer);
    // The advance must lie in 0 to clamp_glyph_size(size_x), which also covers negative and huge
    // sizes.
    if (advance < 0 || advance > text::clamp_glyph_size(style.size_x)) std::abort();
    const text::GlyphMetrics m =
        fonts.rasterise_glyph(chars, style.size_x, style.size_y, bold, style.smoothing);
    if (m.height < 0 || m.height > text::clamp_glyph_size(style.size_y)) std::abort();
  } else {
    const text::GlyphCell cell = hand_made_cell(in);
    text::copy_glyph_with_edge(cell, style, edge, x, y, layer);
  }
  // Only bytes from inside to the end are compared; pixels within the picture may change freely.
  for (std::size_t k = inside; k < layer.pixels.size(); ++k) {
    if (layer.pixels[k] != 0xA5) std::abort();
  }
  return 0;
}
