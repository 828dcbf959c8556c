/*
 * Parses qscfg.qbn into a ProjectConfig. All fixed words (size, switches, frame-thread flag,
 * modes, title length) are read first and only then checked, so a short file is reported as
 * damaged before any range message. The title is read last, and texture sizes are derived from the
 * final screen size.
 */
#include "vm/project_config.h"

#include "base/byte_reader.h"
#include "base/message_numbers.h"
#include "base/qbn_format.h"
#include "vm/load_messages.h"

namespace mireta::vm {
namespace {

constexpr std::uint32_t kMinWidth = 128;
constexpr std::uint32_t kMinHeight = 16;
constexpr std::uint32_t kMaxSide = 8192;

void read_switches(ByteReader& in, ProjectConfig& cfg) {
  // Only the low byte counts: a stored 0x100 reads as false.
  cfg.show_on_first_frame = (in.u32() & 0xFF) != 0;
  // Eight image bytes and four sound bytes are consumed, but only the first five and two are kept.
  auto image = in.bytes(8);
  for (std::size_t i = 0; i < cfg.image_order.size() && i < image.size(); ++i)
    cfg.image_order[i] = image[i];
  auto sound = in.bytes(4);
  for (std::size_t i = 0; i < cfg.sound_order.size() && i < sound.size(); ++i)
    cfg.sound_order[i] = sound[i];
}

void read_modes(ByteReader& in, ProjectConfig& cfg) {
  cfg.debug_mode = static_cast<std::uint8_t>(in.u32());
  cfg.sound_mode = static_cast<std::uint8_t>(in.u32());
  cfg.window_frame = static_cast<std::uint8_t>(in.u32());
  cfg.window_creation = static_cast<std::uint8_t>(in.u32());
  // The three stored words follow the four mode words in file order.
  for (auto& s : cfg.stored_switches) s = in.u32();
}

bool size_ok(std::uint32_t width, std::uint32_t height) {
  // Width 128 to 8192 and height 16 to 8192, both inclusive: 800 x 600 passes, 100 x 600 does not.
  return width >= kMinWidth && width <= kMaxSide && height >= kMinHeight && height <= kMaxSide;
}

}  // namespace

std::int32_t texture_size_for(std::int32_t size) {
  // Example: 640 skips 256 and 512 and gives 1024; 480 gives 512.
  for (std::int32_t t : {256, 512, 1024, 2048})
    if (t >= size) return t;
  return 4096;
}

std::optional<ProjectConfig> parse_project_config(std::span<const std::uint8_t> file,
                                                  DesktopSize desktop, Messages& messages) {
  ByteReader in(file);
  ProjectConfig cfg;
  in.skip(16);
  std::uint32_t width = in.u32();
  std::uint32_t height = in.u32();
  read_switches(in, cfg);
  std::uint32_t frame_thread = in.u32();
  read_modes(in, cfg);
  in.skip(4);
  std::uint16_t title_length = in.u16();
  if (!in.ok()) {
    report_damaged(messages, kConfigFileName);
    return std::nullopt;
  }
  // Only 0 x 0 takes the desktop; 640 x 0 falls to size_ok and fails, since both minimums are
  // above 0.
  if (width == 0 && height == 0) {
    cfg.screen_width = desktop.width;
    cfg.screen_height = desktop.height;
  } else if (size_ok(width, height)) {
    cfg.screen_width = static_cast<std::int32_t>(width);
    cfg.screen_height = static_cast<std::int32_t>(height);
  } else {
    messages.show_message(msg::kConfigOutOfRange, true);
    return std::nullopt;
  }
  if (title_length > qbn::kMaxTitleLength) {
    messages.show_message(msg::kTitleTooLong, true);
    return std::nullopt;
  }
  // The frame-thread word must be 0 or 1.
  if (frame_thread > 1) {
    messages.show_message(msg::kConfigOutOfRange, true);
    return std::nullopt;
  }
  cfg.frame_thread = frame_thread == 1;
  cfg.title = std::string(in.text(title_length));
  if (!in.ok()) {
    report_damaged(messages, kConfigFileName);
    return std::nullopt;
  }
  // An empty title becomes a single space, keeping the title never empty.
  if (cfg.title.empty()) cfg.title.push_back(' ');
  cfg.texture_width = texture_size_for(cfg.screen_width);
  cfg.texture_height = texture_size_for(cfg.screen_height);
  return cfg;
}

}  // namespace mireta::vm
