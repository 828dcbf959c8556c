// Layer-command games built from the text form with their pictures, run
// headless with the fixed-step clock; the variable dump and window 0's
// screenshot are read back.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "build/game_builder.h"
#include "engine/engine_fixture.h"
#include "fixture_writers.h"
#include "image/decoders.h"
#include "image/layer.h"
#include "image/object_trees.h"
#include "platform/files.h"
#include "platform/message_sink.h"
#include "vm/interpreter.h"

namespace mireta::testing {

// Each element of every dumped variable as its JSON text ("12", "\"abc\"").
inline std::map<int, std::vector<std::string>> parse_dump(const std::string& json) {
  std::map<int, std::vector<std::string>> out;
  std::size_t at = 0;
  while ((at = json.find("\"number\":", at)) != std::string::npos) {
    const int number = std::stoi(json.substr(at + 9));
    at = json.find("\"values\":[", at) + 10;
    std::vector<std::string>& values = out[number];
    std::string token;
    bool in_string = false;
    for (; at < json.size(); ++at) {
      const char c = json[at];
      if (in_string) {
        token.push_back(c);
        if (c == '\\') token.push_back(json[++at]);
        if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
        token.push_back(c);
      } else if (c == ',' || c == ']') {
        if (!token.empty()) values.push_back(token);
        token.clear();
        if (c == ']') break;
      } else {
        token.push_back(c);
      }
    }
  }
  return out;
}

// A solid picture as PNG (R,G,B,A).
inline std::vector<std::uint8_t> solid_png(std::uint32_t w, std::uint32_t h, std::uint32_t rgba) {
  image::fixtures::PngSpec spec{w, h, 6, 8, {}};
  for (std::uint32_t i = 0; i < w * h; ++i)
    for (int s = 3; s >= 0; --s) spec.samples.push_back(static_cast<std::uint8_t>(rgba >> (8 * s)));
  return image::fixtures::write_png(spec);
}

class LayerGame : public EngineFixture {
 protected:
  struct Result {
    int status = -1;
    std::vector<platform::DialogRequest> messages;
    std::map<int, std::vector<std::string>> vars;
    image::PixelImage screen;

    // Element e of the variable numbered v (the first declared is 1000).
    std::string text(int v, std::size_t e = 0) const {
      auto it = vars.find(v);
      return it != vars.end() && e < it->second.size() ? it->second[e] : "?";
    }
    std::int64_t n(std::size_t e, int v = 1000) const { return std::stoll(text(v, e)); }
    std::uint32_t message() const { return messages.empty() ? 0 : messages.front().number; }
    // The screenshot's pixel as 0xRRGGBB.
    std::uint32_t rgb(std::int32_t x, std::int32_t y) const {
      return screen.pixel(x, y) & 0xFFFFFF;
    }
  };

  // The desktop of the next run (none: the headless one).
  std::unique_ptr<platform::Video> video;
  // The clock of the next run, which then runs paced by it (none: the
  // fixed-step clock).
  std::unique_ptr<platform::Clock> clock;
  // --save-dir of the runs (empty: the game's own save folder).
  std::string save_dir;
  // Sees the platform of the next run before the engine starts (answers
  // for dialogs, a clipboard's content, another spawner).
  std::function<void(platform::HeadlessPlatform&)> prepare;

  void add_file(const std::string& name, std::vector<std::uint8_t> bytes) {
    files_[name] = std::move(bytes);
  }

  // `declarations` go into the project file; the screen is 320 x 240.
  // `inspect` sees the engine after its run, before it is destroyed.
  Result run(const std::string& script, const std::string& declarations = "",
             std::uint64_t frames = 8, const std::function<void(Engine&)>& inspect = {}) {
    Result r;
    const std::string project =
        "title = \"layers\"\nscreen = 320 240\nscript \"main.mrs\"\n" + declarations;
    build::BuildResult built = build::build_game({project, {{"main.mrs", script}}});
    EXPECT_TRUE(built.ok()) << built.error_text();
    if (!built.ok()) return r;
    std::string error;
    EXPECT_TRUE(build::write_game(*built.game, game_, error)) << error;
    for (const auto& [name, bytes] : files_) {
      std::filesystem::create_directories((game_ / name).parent_path());
      EXPECT_TRUE(platform::write_file_atomic((game_ / name).string(), bytes));
    }
    auto platform = make_platform();
    if (video) platform->set_video(std::move(video));
    if (prepare) prepare(*platform);
    EngineOptions o = options(frames);
    if (clock) {
      platform->set_clock(std::move(clock));
      o.fixed_step = false;
    }
    o.save_dir = save_dir;
    o.dump_variables_path = (root_ / "vars.json").string();
    o.screenshot_path = (root_ / "screen.png").string();
    std::filesystem::remove(o.screenshot_path);
    {
      Engine engine(*platform, o);
      r.status = engine.run();
      if (inspect) inspect(engine);
    }
    r.messages = sinks_.back()->shown;
    r.vars = parse_dump(read_text(root_ / "vars.json"));
    decode_screenshot(r);
    return r;
  }

 private:
  void decode_screenshot(Result& r) {
    platform::ReadResult png = platform::read_file((root_ / "screen.png").string());
    if (png.status != platform::ReadStatus::kOk) return;
    platform::RecordingMessageSink sink;
    std::atomic<std::uint8_t> quit{0};
    Messages messages(sink, quit);
    image::decode_png(png.bytes, r.screen, "screen.png", messages);
  }

  std::map<std::string, std::vector<std::uint8_t>> files_;
};

}  // namespace mireta::testing
