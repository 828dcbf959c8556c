// Random commands to the message window: text runs of any bytes, values,
// control steps, closing steps, clears, damaged op strings, huge or negative
// sizes, every rotation and gradient, keys and clock jumps, revealed through
// the installed fonts into a small layer. The record's counts stay inside
// its arrays and nothing is drawn outside the layer.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/messages.h"
#include "image/layer.h"
#include "platform/message_sink.h"
#include "text/font_glyph_drawer.h"

namespace {

using namespace mireta;

// Once data runs out, byte() gives 0 and run() a short or empty string, so operations read without
// checking the length.
struct Input {
  const std::uint8_t* data;
  std::size_t size;

  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // Big-endian; missing bytes read as 0, so a single 0x12 left yields 0x12000000.
  std::int32_t int32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return static_cast<std::int32_t>(v);
  }
  std::string run(std::size_t n) {
    n = std::min(n, size);
    std::string out(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return out;
  }
};

// Any key not in held counts as held for 0 frames.
class Keys final : public text::KeyFrames {
 public:
  std::int64_t held_frames(std::int32_t key) const override {
    auto it = held.find(key);
    return it == held.end() ? 0 : it->second;
  }
  std::map<std::int32_t, std::int64_t> held;
};

// A size that is mostly ordinary, sometimes degenerate or huge.
std::int32_t size_from(std::uint8_t b, Input& in) {
  // b % 4 picks: 0 reads four more bytes, 1 gives 0 to 2, 2 and 3 give 2 to 41; e.g. b = 6 gives 2
  // + 6 = 8.
  switch (b % 4) {
    case 0:
      return in.int32();
    case 1:
      return b % 3;
    default:
      return 2 + b % 40;
  }
}

void check(const text::MessageText& m) {
  if (m.step_count < 0 || static_cast<std::size_t>(m.step_count) > text::kStepCapacity)
    std::abort();
  if (m.text_length < 0 || static_cast<std::size_t>(m.text_length) >= text::kMessageTextBytes)
    std::abort();
  if (m.text_position < 0 || m.text_position > m.text_length) std::abort();
  if (m.step_index < 0 || m.step_index > m.step_count + 1) std::abort();
}

}  // namespace

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// Function statics are built on the first call in declaration order, each after what it is given:
// messages after sink and quit, fonts after messages, drawer after fonts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::RecordingMessageSink sink;
  static std::atomic<std::uint8_t> quit{0};
  static Messages messages(sink, quit);
  static text::Fonts fonts(text::FontList::enumerate(nullptr), text::default_face_substitutions(),
                           messages);
  static text::FontGlyphDrawer drawer(fonts);
  // sink outlives each input, so its recorded messages are cleared first.
  sink.shown.clear();
  Input in{data, size};

  image::Layer layer;
  image::ObjectNode node;
  layer.image.width = 1 + in.byte() % 64;
  layer.image.height = 1 + in.byte() % 48;
  const std::size_t bytes = image::pixel_buffer_size(layer.image.width, layer.image.height);
  // Only the buffer's size is checked at the end; its bytes may be drawn over.
  layer.image.pixels.assign(bytes, 0x55);
  node.layer = &layer;

  text::MessageText m;
  text::clear_message(m);
  Keys keys;
  // Set to 1 when end_message appends, and passed to every later display step.
  std::uint8_t waiting = 0;
  std::uint32_t now = static_cast<std::uint32_t>(in.int32());
  int operations = 0;
  bool ops_overwritten = false;
  // At most 64 operations; the loop stops early once the input is used up.
  while (in.size > 0 && operations++ < 64) {
    const std::uint8_t op = in.byte();
    // Cases 0 to 10 are explicit, so only 11 reaches the default display step.
    switch (op % 12) {
      case 0: {
        const std::uint8_t how = in.byte();
        if (how % 3 == 0) {
          // A long run of one byte, up to past the buffer's size.
          const std::size_t n = in.byte() * 33u;
          text::append_text(m, std::string(n, static_cast<char>(in.byte())));
        } else {
          // An even how reads up to 255 bytes, an odd one up to 8192.
          text::append_text(m, in.run(how % 2 == 0 ? in.byte() : 8192));
        }
        break;
      }
      case 1:
        text::append_value_text(m, in.run(in.byte() * 5u));
        break;
      case 2: {
        constexpr char kOps[] = {'C', 'R', 'r', 'P', 'p', 'E'};
        // kOps holds six chars with no terminator, so the index is byte % 6.
        text::append_control(m, kOps[in.byte() % sizeof kOps]);
        break;
      }
      case 3:
        m.mode = in.byte() % 3;
        m.auto_wait = in.byte() % 2;
        m.auto_newline = in.byte() % 2;
        m.auto_page = in.byte() % 2;
        if (text::end_message(m) == text::AppendResult::kAppended) waiting = 1;
        break;
      case 4:
        m.clear_pending = 1;
        text::clear_message(m);
        break;
      case 5: {
        // Scripts may overwrite the op string.
        const std::string ops = in.run(in.byte());
        std::memcpy(m.ops.data(), ops.data(), std::min(ops.size(), text::kStepCapacity));
        ops_overwritten = true;
        break;
      }
      case 6:
        m.attributes.size_x = size_from(in.byte(), in);
        m.attributes.size_y = size_from(in.byte(), in);
        break;
      case 7:
        m.attributes.rotation = in.byte() % 10;
        m.attributes.gradient = in.byte() % 12;
        m.attributes.smoothing = in.byte() % 3;
        m.attributes.compose = in.byte() % 2;
        m.attributes.bold = in.byte() % 2;
        m.attributes.colour_a = in.int32();
        m.attributes.colour_b = in.int32();
        break;
      case 8:
        // The remainder keeps the sign: -69999 to 69999.
        m.delay = in.int32() % 70000;
        break;
      case 9:
        keys.held[in.byte() % 2 == 0 ? 1 : 17] = in.byte() % 3;
        break;
      case 10:
        m.pen_x = in.int32() % 200;
        m.pen_y = in.int32() % 200;
        break;
      default: {
        // The clock moves forward up to 9435 per step and wraps as unsigned.
        now += in.byte() * 37u;
        // One display in eight (byte % 8 == 0) gets no node.
        text::MessageDisplay display(m, in.byte() % 8 == 0 ? nullptr : &node, drawer, keys,
                                     messages);
        display.step(waiting, now);
        break;
      }
    }
    // Checked after every operation, not only after display steps.
    check(m);
    // check has already aborted on a negative step_count, so this cast never indexes below the
    // array.
    if (!ops_overwritten && m.ops[static_cast<std::size_t>(m.step_count)] != '\0') std::abort();
  }
  if (layer.image.pixels.size() != bytes) std::abort();
  return 0;
}
