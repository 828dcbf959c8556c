// Drawing text with the IPA Gothic face: a 400-character Japanese page at
// 24 px into a layer with an empty glyph cache (cold) and a filled one
// (warm), and single characters through draw_glyph, each beside FreeType
// alone rendering the same characters anti-aliased at the same size. The
// ratios are counters of the engine's benchmarks: vs_freetype (engine time /
// FreeType time, same characters) and cold_over_warm.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/sjis.h"
#include "image/pixel_image.h"
#include "platform/encoding.h"
#include "platform/message_sink.h"
#include "text/fonts.h"

namespace {

using namespace mireta;
using Clock = std::chrono::steady_clock;

// fontconfig is given only this folder, while BareFreeType opens the file below directly, so the
// engine and bare FreeType read the same face file.
constexpr std::string_view kGothicFolder = "/usr/share/fonts/opentype/ipafont-gothic";
constexpr std::string_view kGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Every benchmark skips with this message when the face file is absent or cannot be opened,
// instead of measuring nothing.
constexpr const char* kNoFont =
    "IPA Gothic not found in /usr/share/fonts/opentype/ipafont-gothic "
    "(apt-get install fonts-ipafont-gothic)";
// The page is counted in characters, not bytes. Item counts use 400, and the per-character
// FreeType reference divides a page's time by it.
constexpr int kPageChars = 400;
constexpr int kPageSize = 24;
// Ten lines of 40 characters, 30 px apart from y = 16, put the last line's top at y = 286, well
// inside 720.
constexpr int kLayerW = 1280, kLayerH = 720;

// A page of ordinary prose: kanji, kana and punctuation, some repeated as in
// any story.
const std::string& page_text() {
  // Built once on first use and kept for the process, so every page_chars call splits the same
  // bytes.
  static const std::string page = [] {
    const std::string_view prose =
        "春の終わりに、私は古い港町を訪れた。坂道の両側には木造の家が並び、窓からは"
        "潮の香りを含んだ風が流れ込んでくる。駅前の小さな喫茶店で、店主の老人が昔話を"
        "聞かせてくれた。戦争の後、この町には多くの船が集まり、夜遅くまで灯りが消えることは"
        "なかったという。今では漁船も減り、若者は都会へ出て行ってしまった。それでも、"
        "祭りの季節になると、遠くに住む人々が帰ってきて、通りは再び賑やかになるのだそうだ。"
        "私は珈琲を飲み終えると、海沿いの道を歩いて灯台へ向かった。空は高く澄み、"
        "白い雲がゆっくりと東へ流れていく。灯台の下には古い石碑があり、読めない文字が"
        "刻まれていた。誰が何のために建てたのか、知っている者はもういない。波の音を"
        "聞きながら、私はしばらくそこに座っていた。「また来ます」と呟いて、立ち上がる。";
    std::string out;
    int chars = 0;
    // The prose is converted and walked again until 400 characters are taken. The inner loop stops
    // mid-prose at the 400th character, and since it steps whole characters, the page ends on a
    // character boundary.
    while (chars < kPageChars) {
      const std::string cp932 = platform::utf8_to_cp932(prose).value();
      for (std::size_t i = 0; i < cp932.size() && chars < kPageChars; ++chars) {
        // Byte length of the CP932 character starting at i. Advancing by it keeps lead and trail
        // bytes of a double-byte character together.
        const std::size_t n = sjis::char_length(cp932, i);
        out.append(cp932, i, n);
        i += n;
      }
    }
    return out;
  }();
  return page;
}

// The page's characters as CP932 byte runs, one per character.
std::vector<std::string_view> page_chars() {
  std::vector<std::string_view> chars;
  const std::string& text = page_text();
  // Splitting with the same char_length rule gives back exactly the 400 characters appended. The
  // views point into the static page, so they stay valid for the whole run.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sjis::char_length(text, i);
    chars.push_back(std::string_view(text).substr(i, n));
    i += n;
  }
  return chars;
}

// Each CP932 run is mapped to its first code point, so bare FreeType renders the same characters
// the engine draws.
std::vector<char32_t> page_code_points() {
  std::vector<char32_t> out;
  const text::Cp932Chars table;
  for (std::string_view c : page_chars()) out.push_back(table.first_code_point(c));
  return out;
}

// Answers every dialog with OK, so a message raised during a benchmark returns at once.
struct Quiet final : platform::MessageSink {
  platform::DialogAnswer show(const platform::DialogRequest&) override {
    return platform::DialogAnswer::kOk;
  }
};

// The IPA Gothic faces through a fontconfig configuration that knows only
// their folder, and the fonts built on them.
class Setup {
 public:
  // When the face file is missing, the configuration is never built and found_ stays false. The
  // fontconfig cache goes to a temporary folder, and only the IPA folder is added, so enumerate
  // lists only those faces.
  Setup() {
    if (!std::filesystem::is_regular_file(kGothicFile)) return;
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcConfigCreate(),
                                                                 &FcConfigDestroy);
    const std::string cache = (std::filesystem::temp_directory_path() / "mireta-bench-fc").string();
    const std::string setup = "<fontconfig><cachedir>" + cache + "</cachedir></fontconfig>";
    FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(setup.c_str()),
                                   FcFalse);
    const std::string folder(kGothicFolder);
    FcConfigAppFontAddDir(config.get(), reinterpret_cast<const FcChar8*>(folder.c_str()));
    list_ = text::FontList::enumerate(config.get());
    found_ = !list_.empty();
  }
  bool found() const { return found_; }
  // Each call builds a new Fonts with its own glyph cache. BM_PageCold and cold_page_seconds rely
  // on this for a cold start.
  std::unique_ptr<text::Fonts> fonts() {
    return std::make_unique<text::Fonts>(list_, text::default_face_substitutions(), messages_);
  }

 private:
  bool found_ = false;
  text::FontList list_;
  // sink_ and quit_ are declared before messages_, which binds to both, so they exist when it is
  // constructed.
  Quiet sink_;
  std::atomic<std::uint8_t> quit_{0};
  Messages messages_{sink_, quit_};
};

// A zero-filled 1280 x 720 image, drawn over again and again; its contents are never checked.
image::PixelImage make_layer() {
  image::PixelImage layer;
  layer.width = kLayerW;
  layer.height = kLayerH;
  layer.pixels.assign(image::pixel_buffer_size(kLayerW, kLayerH), 0);
  return layer;
}

// The same size is set for both axes. compose is 0 for the page benchmarks and 0 or 1 in
// BM_DrawGlyph.
text::GlyphStyle page_style(std::int32_t size, std::int32_t compose) {
  text::GlyphStyle style;
  style.colour_a = 0xFFFFFF;
  style.colour_b = 0xC0C0FF;
  style.size_x = size;
  style.size_y = size;
  style.compose = compose;
  return style;
}

// Lays the page out in lines of 40 characters.
void draw_page(text::Fonts& fonts, const std::vector<std::string_view>& chars,
               image::PixelImage& layer) {
  // x advances by each draw_glyph return. After 40 characters it goes back to 16, and y moves down
  // 24 + 6 = 30 px.
  const text::GlyphStyle style = page_style(kPageSize, 0);
  std::int64_t x = 16, y = 16;
  int column = 0;
  for (std::string_view c : chars) {
    x += fonts.draw_glyph(c, style, 0, 0, x, y, layer);
    if (++column == 40) {
      column = 0;
      x = 16;
      y += kPageSize + 6;
    }
  }
}

// FreeType alone: the same face file, sized by the same cell-height rule,
// each character loaded and rendered anti-aliased.
class BareFreeType {
 public:
  // Sizes the em so the face's winAscent plus winDescent spans cell_height pixels: 26.6 points at
  // 72 dpi equal pixels. For example, 1000 units per em and a 1200-unit cell at 24 px give 24 * 64
  // * 1000 / 1200 = 1280, a 20 px em.
  explicit BareFreeType(std::int32_t cell_height) {
    if (FT_Init_FreeType(&library_) != 0) return;
    const std::string file(kGothicFile);
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // Without an OS/2 table, the face's own height in font units stands in as the cell.
    const long cell_units = os2 ? os2->usWinAscent + os2->usWinDescent : face_->height;
    FT_Set_Char_Size(face_, 0, std::int64_t{cell_height} * 64 * face_->units_per_EM / cell_units,
                     72, 72);
  }
  // The face is released before the library that owns it. Either may be null when setup stopped
  // early.
  ~BareFreeType() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  bool ok() const { return face_ != nullptr; }
  // Loads and renders one anti-aliased 8-bit bitmap. The load result is not checked, and the
  // bitmap buffer is passed to DoNotOptimize so the work is kept.
  void render(char32_t ch) {
    FT_Load_Char(face_, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
    benchmark::DoNotOptimize(face_->glyph->bitmap.buffer);
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Seconds per page of FreeType alone, timed here so that each engine figure
// has its reference from the same moment of the same run.
double freetype_page_seconds(const std::vector<char32_t>& page, std::int32_t size) {
  // A fresh FreeType instance is averaged over 20 pages, so the reference comes from the same run
  // as the engine figure it divides.
  BareFreeType ft(size);
  constexpr int kPages = 20;
  const Clock::time_point start = Clock::now();
  for (int k = 0; k < kPages; ++k)
    for (char32_t ch : page) ft.render(ch);
  return std::chrono::duration<double>(Clock::now() - start).count() / kPages;
}

// For each of 5 pages, a new Fonts is built and its face opened before the clock starts, so only
// glyph building and drawing are timed.
double cold_page_seconds(Setup& setup, const std::vector<std::string_view>& chars) {
  constexpr int kPages = 5;
  image::PixelImage layer = make_layer();
  double total = 0;
  for (int k = 0; k < kPages; ++k) {
    std::unique_ptr<text::Fonts> fonts = setup.fonts();
    fonts->draw_glyph("#", page_style(kPageSize, 0), 0, 0, 0, 0, layer);  // opens the face
    const Clock::time_point start = Clock::now();
    draw_page(*fonts, chars, layer);
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  return total / kPages;
}

void BM_PageFreeTypeAlone(benchmark::State& state) {
  BareFreeType ft(kPageSize);
  // ft is built before the check, and ok() also catches a file that exists but fails to open.
  if (!std::filesystem::is_regular_file(kGothicFile) || !ft.ok()) {
    state.SkipWithError(kNoFont);
    return;
  }
  const std::vector<char32_t> page = page_code_points();
  for (auto _ : state)
    for (char32_t ch : page) ft.render(ch);
  state.SetItemsProcessed(state.iterations() * kPageChars);
}

// Every page starts with an empty glyph cache (new fonts, made outside the
// timing, whose face is already open).
void BM_PageCold(benchmark::State& state) {
  Setup setup;
  if (!setup.found()) {
    state.SkipWithError(kNoFont);
    return;
  }
  const std::vector<std::string_view> chars = page_chars();
  image::PixelImage layer = make_layer();
  for (auto _ : state) {
    state.PauseTiming();
    // Building the fonts and opening the face happen while timing is paused, so each timed page
    // starts with an empty cache but an open face.
    std::unique_ptr<text::Fonts> fonts = setup.fonts();
    fonts->draw_glyph("#", page_style(kPageSize, 0), 0, 0, 0, 0, layer);
    state.ResumeTiming();
    draw_page(*fonts, chars, layer);
    benchmark::DoNotOptimize(layer.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kPageChars);
  // vs_freetype is a ratio of two separately clocked averages, both measured after the benchmark
  // loop.
  const double cold = cold_page_seconds(setup, chars);
  state.counters["vs_freetype"] = cold / freetype_page_seconds(page_code_points(), kPageSize);
}

void BM_PageWarm(benchmark::State& state) {
  Setup setup;
  if (!setup.found()) {
    state.SkipWithError(kNoFont);
    return;
  }
  const std::vector<std::string_view> chars = page_chars();
  image::PixelImage layer = make_layer();
  std::unique_ptr<text::Fonts> fonts = setup.fonts();
  // This untimed page fills the glyph cache, so every character in the loop is a cache hit.
  draw_page(*fonts, chars, layer);
  // A steady clock wraps the whole loop, so warm includes the loop's own overhead, divided by the
  // iteration count.
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    draw_page(*fonts, chars, layer);
    benchmark::DoNotOptimize(layer.pixels.data());
  }
  const double warm = std::chrono::duration<double>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kPageChars);
  // Compares a freshly measured cold page with this warm one. A value of 3 means a cold page takes
  // three times as long.
  state.counters["cold_over_warm"] = cold_page_seconds(setup, chars) / warm;
  state.counters["vs_freetype"] = warm / freetype_page_seconds(page_code_points(), kPageSize);
}

// One character at a time through draw_glyph (warm, smoothing on), cycling
// through the page's characters; args: size, compose.
void BM_DrawGlyph(benchmark::State& state) {
  Setup setup;
  if (!setup.found()) {
    state.SkipWithError(kNoFont);
    return;
  }
  const auto size = static_cast<std::int32_t>(state.range(0));
  const text::GlyphStyle style = page_style(size, static_cast<std::int32_t>(state.range(1)));
  const std::vector<std::string_view> chars = page_chars();
  image::PixelImage layer = make_layer();
  std::unique_ptr<text::Fonts> fonts = setup.fonts();
  // Draws every page character once at this size and compose setting, so the timed calls find
  // their glyphs cached.
  for (std::string_view c : chars) fonts->draw_glyph(c, style, 0, 0, 100, 100, layer);
  std::size_t k = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(fonts->draw_glyph(chars[k], style, 0, 0, 100, 100, layer));
    // Cycles through the 400 characters and wraps to the first, so iterations past 400 repeat the
    // page in order.
    if (++k == chars.size()) k = 0;
  }
  const double per_char = std::chrono::duration<double>(Clock::now() - start).count() /
                          static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["us_per_char"] = per_char * 1e6;
  state.counters["vs_freetype"] =
      per_char / (freetype_page_seconds(page_code_points(), size) / kPageChars);
}

void BM_GlyphFreeTypeAlone(benchmark::State& state) {
  BareFreeType ft(static_cast<std::int32_t>(state.range(0)));
  if (!std::filesystem::is_regular_file(kGothicFile) || !ft.ok()) {
    state.SkipWithError(kNoFont);
    return;
  }
  const std::vector<char32_t> page = page_code_points();
  std::size_t k = 0;
  for (auto _ : state) {
    ft.render(page[k]);
    if (++k == page.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PageFreeTypeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWarm)->Unit(benchmark::kMillisecond);
// Sizes 20 and 64 match BM_DrawGlyph. ArgsProduct runs it four times: each size with compose 0 and
// 1.
BENCHMARK(BM_GlyphFreeTypeAlone)->Arg(20)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawGlyph)
    ->ArgsProduct({{20, 64}, {0, 1}})
    ->ArgNames({"size", "compose"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
