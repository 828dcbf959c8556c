// Runs IMAGE_EFFECT's operations with areas, positions, values and sizes
// taken from the input on small layers, including areas outside the
// layers and empty ones: nothing may be read or written outside a picture.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

#include "base/messages.h"
#include "display/resize_filters.h"
#include "image/layer_operations.h"
#include "platform/message_sink.h"

namespace {

using namespace mireta;

// Twenty-three effects, chosen with in.next() % std::size(kCodes), so each one can be reached.
constexpr image::EffectCode kCodes[] = {
    image::EffectCode::kBrightness,     image::EffectCode::kBoxBlur,
    image::EffectCode::kBlurRows,       image::EffectCode::kBlurColumns,
    image::EffectCode::kBoxBlurSums,    image::EffectCode::kSoftShadow,
    image::EffectCode::kSoftShadowSums, image::EffectCode::kCopyWithProperties,
    image::EffectCode::kCopy,           image::EffectCode::kScatter,
    image::EffectCode::kMirror,         image::EffectCode::kColourShift,
    image::EffectCode::kThreshold,      image::EffectCode::kMosaic,
    image::EffectCode::kWaveRows,       image::EffectCode::kWaveColumns,
    image::EffectCode::kWaveBoth,       image::EffectCode::kFill,
    image::EffectCode::kNegative,       image::EffectCode::kSaturation,
    image::EffectCode::kFlip,           image::EffectCode::kSepia,
    image::EffectCode::kSwirl};

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  // This reads up to eight bytes, low byte first. Past the end the missing bytes count as zero:
  // with three bytes 01 02 03 left it returns 0x030201, and after that it returns 0.
  std::uint64_t next() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8 && at < size; ++i) v |= std::uint64_t{data[at++]} << (8 * i);
    return v;
  }
  // next() % 64 is 0..63, so small values run from -20 to 43 and fall just outside and inside the
  // 1..9-pixel layers.
  std::int64_t small() { return static_cast<std::int64_t>(next() % 64) - 20; }
  std::int64_t any() { return static_cast<std::int64_t>(next()); }
  // Two words are read: the low bit of the first picks a full 64-bit value, often huge or
  // negative, or a small one.
  std::int64_t value() { return (next() & 1) != 0 ? any() : small(); }
};

struct Leaf {
  image::ObjectNode node;
  image::Layer layer;
  Leaf(Input& in) {
    // Each side is 1..9 pixels.
    const auto w = static_cast<std::int32_t>(in.next() % 9 + 1);
    const auto h = static_cast<std::int32_t>(in.next() % 9 + 1);
    layer.image.width = w;
    layer.image.height = h;
    // Exactly the pixels: the sanitizer catches any read past them.
    layer.image.pixels.resize(std::size_t{4} * w * h);
    for (std::size_t i = 0; i < layer.image.pixels.size(); ++i)
      layer.image.pixels[i] = static_cast<std::uint8_t>(i * 37 + w);
    layer.image.per_pixel_alpha = static_cast<std::uint8_t>(in.next() & 1);
    // The opacity is 0..256.
    layer.opacity = static_cast<std::int16_t>(in.next() % 257);
    node.layer = &layer;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages(sink, quit);
  // The four layers are built in this order from the one cursor, five words each, so the same
  // input always gives the same layers.
  Leaf s(in), d1(in), d2(in), d3(in);
  // Operations 0..7 have their own cases; 8..11 all reach the resize, so it gets four chances in
  // twelve.
  const std::uint64_t op = in.next() % 12;
  const std::int64_t x0 = in.value(), y0 = in.value(), x1 = in.value(), y1 = in.value();
  const std::int64_t v = in.value(), p = in.value();
  const image::PixelRoutines& pr = image::plain_routines();
  switch (op) {
    case 0: {
      // Effects take an area already clamped to S; it may still be empty.
      const image::EffectArea area{
          static_cast<std::int32_t>(std::clamp<std::int64_t>(x0, 0, s.layer.width() - 1)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y0, 0, s.layer.height() - 1)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(x1, 0, s.layer.width() - 1)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y1, 0, s.layer.height() - 1))};
      // Clamping keeps each corner inside the layer but can leave x1 < x0 or y1 < y0; such areas
      // are not passed on.
      if (area.x1 < area.x0 || area.y1 < area.y0) break;
      image::SwirlTable swirl;
      // The fixed seed makes scatter-style effects repeat exactly for a given input.
      std::mt19937 random(1);
      const auto code = kCodes[in.next() % std::size(kCodes)];
      const auto fill = static_cast<image::FillKind>(in.next() % 4);
      image::apply_effect({code, static_cast<std::int32_t>(v), static_cast<std::int32_t>(p), fill},
                          s.node, (in.next() & 1) != 0 ? &d1.node : nullptr, area,
                          {&swirl, &random}, messages);
      break;
    }
    case 1:
      image::rotate_layer(s.node, (in.next() & 1) != 0 ? &d1.node : nullptr, v,
                          static_cast<int>(in.next() % 4) + 10, messages);
      break;
    case 2:
      // The positions reach the drawing unclamped, so the source may lie partly or wholly outside
      // d1.
      image::draw_over(pr, s.layer, d1.layer, x0, y0);
      image::draw_over_faded(pr, s.layer, d1.layer, x1, y1);
      break;
    case 3:
      image::crossfade_layers(pr, s.layer, d1.layer, d2.layer, x0, y0, v);
      break;
    case 4:
      image::mask_transition(pr, s.layer, d1.layer, d2.layer, d3.layer, x0, y0, v, p);
      break;
    case 5:
      image::cut_out_difference(s.layer, d1.layer, x0, y0);
      image::cut_out_equal(s.layer, d1.layer, x1, y1);
      break;
    case 6:
      image::trim_layer(s.node, (in.next() & 1) != 0 ? &d1.node : nullptr,
                        static_cast<std::uint32_t>(v), messages);
      break;
    case 7:
      // In C++ the % keeps the sign, so each amount lies in -299..299, and growing or shrinking by
      // a negative amount can both be tested.
      image::extend_canvas(s.node, (in.next() & 1) != 0 ? &d1.node : nullptr, x0 % 300, x1 % 300,
                           y0 % 300, y1 % 300, messages);
      break;
    default: {
      // Output sizes are checked by the command before the resize runs.
      const auto w100 = static_cast<std::int64_t>(in.next() % 4000 + 100);
      // Each output side is 100..4099 pixels.
      const auto h100 = static_cast<std::int64_t>(in.next() % 4000 + 100);
      const display::ResizeGeometry g{x0, y0, x1, y1, w100, h100};
      const int modes[] = {10, 21, 31, 41, 51};
      // The scalers read the spare row and pixel every picture buffer has.
      s.layer.image.pixels.resize(image::pixel_buffer_size(s.layer.width(), s.layer.height()));
      display::resize_layer(s.node, (in.next() & 1) != 0 ? &d1.node : nullptr, g,
                            modes[in.next() % 5], nullptr, messages);
      break;
    }
  }
  return 0;
}
