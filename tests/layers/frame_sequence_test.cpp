// Frame-sequence files: the writer's files read back (frames, clamping,
// alpha, values), damaged tables refused before any frame is read, frames
// that do not decode; and the three commands in a game.
#include <cstring>

#include "frame_sequence_writer.h"
#include "image/frame_sequence.h"
#include "layer_game.h"

namespace mireta::testing {
namespace {

namespace fs = image::frameseq;

// Each pixel gets the four bytes of `rgba`, most significant first, so 0xFF000040 becomes the
// bytes FF 00 00 40 repeated w * h times.
fs::FramePixels solid_frame(std::uint32_t w, std::uint32_t h, std::uint32_t rgba) {
  fs::FramePixels f{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i)
    for (int s = 3; s >= 0; --s) f.rgba.push_back(static_cast<std::uint8_t>(rgba >> (8 * s)));
  return f;
}

// The three frames are 8 x 8, 16 x 8 and 8 x 24, so a shown frame's width and height tell which
// index was picked. The values -4, 5 and 600 are stored beside them and read back through
// `layout.values`.
std::vector<std::uint8_t> three_frames(bool alpha) {
  fs::SequenceSpec spec;
  spec.frames = {solid_frame(8, 8, 0xFF000040), solid_frame(16, 8, 0x00FF00C0),
                 solid_frame(8, 24, 0x0000FF80)};
  spec.alpha = alpha;
  spec.values = {-4, 5, 600};
  return fs::write_sequence(spec);
}

// Writes `v` in host byte order over the four bytes at `at`, which must already lie inside `f`.
// The tests use it to overwrite single table fields.
void put_i32(std::vector<std::uint8_t>& f, std::size_t at, std::int32_t v) {
  std::memcpy(f.data() + at, &v, 4);
}

// The fixture has its own message system over a recording sink, so the reader's message numbers
// and texts can be checked without starting an engine.
struct Reader : ::testing::Test {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  std::unique_ptr<Messages> messages = std::make_unique<Messages>(sink, quit);

  // A fresh message system: after a fatal message later ones are not shown.
  void reset() {
    sink.shown.clear();
    quit = 0;
    messages = std::make_unique<Messages>(sink, quit);
  }
  // The name "seq.fsq" is passed along so that refusal texts can name the file; the damaged-table
  // test looks for it.
  std::shared_ptr<image::FrameSequence> open(std::vector<std::uint8_t> file) {
    return image::open_frame_sequence(std::move(file), "seq.fsq", *messages);
  }
  int show(const image::FrameSequence& seq, std::int64_t f, image::PixelImage& image) {
    return image::show_frame(seq, f, image, *messages);
  }
  // Only the first shown message counts, and 0 means none. A later message therefore cannot hide
  // the one that stopped the read.
  std::uint32_t message() const { return sink.shown.empty() ? 0 : sink.shown.front().number; }
};

// Channels are compared one byte at a time with a tolerance of 6, because frames are stored as
// JPEG and come back slightly changed. For example, 0x40FF0000 against 0x3CFA0004 differs by 4, 5,
// 0 and 4, so it passes.
bool near(std::uint32_t a, std::uint32_t b) {
  for (int s = 0; s < 32; s += 8) {
    const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    if (d > 6 || d < -6) return false;
  }
  return true;
}

TEST_F(Reader, WrittenFilesReadBackFrameByFrame) {
  const std::vector<std::uint8_t> file = three_frames(true);
  // Frame data starts right after the three table entries. If it began with FF D8 (the JPEG start
  // marker), the block would be stored in the clear, so this check fails in that case.
  const std::size_t data = fs::kTableOffset + 3 * fs::kTableEntryBytes;
  EXPECT_FALSE(file[data] == 0xFF && file[data + 1] == 0xD8) << "frame data is scrambled";
  auto seq = open(file);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->count(), 3);
  EXPECT_EQ(seq->layout.values, (std::array<std::int32_t, 3>{-4, 5, 600}));
  struct Shown {
    std::int64_t index;
    std::int32_t w, h;
    std::uint32_t bgra;
  };
  // Written RGBA 0xFF000040 reads back as 0x40FF0000, with alpha in the top byte. Index -5 and
  // INT64_MIN clamp to frame 0, and 99 clamps to the last frame (2).
  const Shown cases[] = {{-5, 8, 8, 0x40FF0000},  {0, 8, 8, 0x40FF0000},
                         {1, 16, 8, 0xC000FF00},  {2, 8, 24, 0x800000FF},
                         {99, 8, 24, 0x800000FF}, {INT64_MIN, 8, 8, 0x40FF0000}};
  for (const Shown& c : cases) {
    image::PixelImage image;
    ASSERT_EQ(show(*seq, c.index, image), 0) << c.index;
    EXPECT_EQ(image.width, c.w);
    EXPECT_EQ(image.height, c.h);
    EXPECT_EQ(image.per_pixel_alpha, 1);
    // The bottom-right pixel is checked, which only exists if the frame has the expected size.
    EXPECT_TRUE(near(image.pixel(c.w - 1, c.h - 1), c.bgra))
        << c.index << " " << std::hex << image.pixel(c.w - 1, c.h - 1);
  }
  // Without alpha, frame 1 was written with alpha 0xC0, yet it reads back fully opaque with no
  // per-pixel alpha.
  auto opaque = open(three_frames(false));
  image::PixelImage image;
  ASSERT_EQ(show(*opaque, 1, image), 0);
  EXPECT_EQ(image.per_pixel_alpha, 0);
  EXPECT_EQ(image.pixel(0, 0) >> 24, 0xFFu);
  EXPECT_EQ(message(), 0u);
}

TEST_F(Reader, DamagedTablesAreRefusedWhenTheFileIsAttached) {
  const std::vector<std::uint8_t> good = three_frames(true);
  const std::size_t n = 3;
  struct Damage {
    const char* what;
    std::size_t at;
    std::int32_t value;
  };
  const Damage cases[] = {
      {"negative count", fs::kCountOffset, -1},
      {"count beyond the file", fs::kCountOffset, 0x7FFFFFFF},
      {"table beyond the file", fs::kCountOffset, static_cast<std::int32_t>(good.size() / 12)},
      {"negative offset", fs::kTableOffset + 4, -8},
      {"offset in the table", fs::kTableOffset + 4, 40},
      {"offset beyond the file", fs::kTableOffset + 4, 0x7FFFFFF0},
      {"colour length beyond the file", fs::kTableOffset + 4 * n,
       static_cast<std::int32_t>(good.size())},
      {"negative colour length", fs::kTableOffset + 4 * n + 8, -1},
      {"alpha length beyond the file", fs::kTableOffset + 4 * (2 * n + 2), 0x7FFFFFFF},
  };
  for (const Damage& d : cases) {
    std::vector<std::uint8_t> file = good;
    put_i32(file, d.at, d.value);
    // `reset` is called between cases because a fatal message hides any later ones.
    reset();
    EXPECT_EQ(open(file), nullptr) << d.what;
    EXPECT_EQ(message(), 104010u) << d.what;
    ASSERT_FALSE(sink.shown.empty());
    EXPECT_NE(sink.shown[0].text.find("seq.fsq"), std::string::npos);
  }
  // Files cut to 0, 8 and 31 bytes are refused with the same message.
  for (std::size_t size : {0, 8, 31}) {
    reset();
    EXPECT_EQ(open(std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size))),
              nullptr);
    EXPECT_EQ(message(), 104010u) << size;
  }
}

TEST_F(Reader, NoFramesShowNothingAndSharedBlocksDecode) {
  // An empty sequence opens successfully. Showing from it returns 0 and leaves the image
  // untouched, so the 1 x 1 buffer filled with 7s still reads 0x07070707.
  auto empty = open(fs::write_sequence(std::vector<fs::EncodedFrame>{}, 0, {1, 2, 3}));
  ASSERT_NE(empty, nullptr);
  image::PixelImage image;
  image.width = 1;
  image.height = 1;
  image.pixels.assign(image::pixel_buffer_size(1, 1), 7);
  EXPECT_EQ(show(*empty, 0, image), 0);
  EXPECT_EQ(image.pixel(0, 0), 0x07070707u);
  // Two table entries naming the same block: unscrambled once, both decode.
  std::vector<std::uint8_t> file = three_frames(false);
  std::int32_t first;
  std::memcpy(&first, file.data() + fs::kTableOffset, 4);
  std::int32_t length;
  std::memcpy(&length, file.data() + fs::kTableOffset + 12, 4);
  // Entry 1's offset and colour length are replaced with entry 0's, so both entries name the first
  // 8 x 8 block.
  put_i32(file, fs::kTableOffset + 4, first);
  put_i32(file, fs::kTableOffset + 16, length);
  auto shared = open(file);
  ASSERT_NE(shared, nullptr);
  for (int f : {0, 1}) {
    EXPECT_EQ(show(*shared, f, image), 0);
    EXPECT_EQ(image.width, 8);
  }
  EXPECT_EQ(message(), 0u);
}

// All of these tables are sound, so `open` succeeds. The failure only appears when frame 0 is
// shown, which returns -1 and shows the message.
TEST_F(Reader, FramesThatDoNotDecodeOrWhoseAlphaDiffersFail) {
  // Every sample is 99, with one component per channel; 3 components give a colour block and 1
  // gives an alpha block.
  const auto jpeg = [](std::uint32_t w, std::uint32_t h, int components) {
    return image::fixtures::write_jpeg(
        w, h, components, std::vector<std::uint8_t>(std::size_t{w} * h * components, 99), 90);
  };
  struct Case {
    const char* what;
    std::vector<fs::EncodedFrame> frames;
    std::int32_t alpha_flag;
    std::uint32_t message;
  };
  const Case cases[] = {
      {"colour is not a JPEG", {{{1, 2, 3, 4}, {}}}, 0, 100210},
      {"alpha is not a JPEG", {{jpeg(4, 4, 3), {9, 9}}}, 1, 100210},
      {"alpha is missing", {{jpeg(4, 4, 3), {}}}, 1, 100210},
      {"alpha of another size", {{jpeg(4, 4, 3), jpeg(4, 5, 1)}}, 1, 104010},
      {"alpha flag other than 1 ignores alpha", {{jpeg(4, 4, 3), {9, 9}}}, 2, 0},
  };
  for (const Case& c : cases) {
    reset();
    auto seq = open(fs::write_sequence(c.frames, c.alpha_flag, {}));
    ASSERT_NE(seq, nullptr) << c.what;
    image::PixelImage image;
    EXPECT_EQ(show(*seq, 0, image), c.message == 0 ? 0 : -1) << c.what;
    EXPECT_EQ(message(), c.message) << c.what;
  }
}

// `n` is declared first, so it is variable 1000 and `r.n(i)` reads n[i]. Every element starts at
// -99, which marks lines that never ran.
constexpr const char* kVars = "GLOBAL INT n[20] = -99\nGLOBAL STR s = \"x\"\n";

using FrameSequenceCommands = LayerGame;

TEST_F(FrameSequenceCommands, AttachShowQueryAndRelease) {
  add_file("anim/walk.fsq", three_frames(true));
  // ア is 0x83 0x41 in CP932: its second byte must not be lower-cased.
  add_file("アニメ.fsq", three_frames(false));
  add_file("empty.fsq", fs::write_sequence(std::vector<fs::EncodedFrame>{}, 0, {}));
  add_file("bg.png", solid_png(320, 240, 0xFFFFFFFF));
  // `a.1` is first a 1 x 1 leaf without a sequence. The file name differs from the stored name in
  // letter case and is still found. Frames 77 and -3 clamp to the last and first frames. The `b.1`
  // line ends the run, so the lines after it never execute.
  Result r = run(R"(*SYSTEM_START
LAYER_SET "bg" order=1 file="bg"
LAYER_SET "a" number=1 order=2 file="" x=100 y=50
FRAMESEQ_GET "a.1" result=n[0] count=1
FRAMESEQ_SET "a" number=1 frame=1
LAYER_GET "a.1" result=n[1] width=1
FRAMESEQ_SET "a.1" file="Anim/Walk.FSQ" frame=1
LAYER_GET "a.1" result=n[2] width=1
FRAMESEQ_GET "a.1" result=n[3] count=1
FRAMESEQ_GET "a.1" result=n[4] value1=1
FRAMESEQ_GET "a.1" result=n[5] value2=1
FRAMESEQ_GET "a.1" result=n[6] value3=1
FRAMESEQ_GET "a.1" result=n[7] value3=1 count=1
FRAMESEQ_SET "a.1" frame=77
LAYER_GET "a.1" result=n[8] height=1
FRAMESEQ_SET "a.1" frame=-3
LAYER_GET "a.1" result=n[9] height=1
FRAMESEQ_GET "a.1" result=n[10]
FRAMESEQ_SET "a.1" frame=1
LAYER_SET "k" order=9 file=""
FRAMESEQ_SET "k" file="アニメ.FSQ"
FRAMESEQ_GET "k" result=n[12] count=1
FRAMESEQ_SET "b" number=1 file="anim/walk.fsq" frame=0
FRAMESEQ_RELEASE "b.1"
LAYER_SET "e" order=3 file="bg"
FRAMESEQ_SET "e" file="empty.fsq" frame=0
LAYER_GET "e" result=n[11] width=1
FRAMESEQ_SET file="empty.fsq"
WAIT 1
QUIT
)",
                 kVars);
  ASSERT_EQ(r.message(), 101250u);
  EXPECT_EQ(r.n(0), 0) << "no sequence: cleared";
  EXPECT_EQ(r.n(1), 1) << "no sequence: showing does nothing";
  // These are n[2] to n[10]. When value3 and count are both given, count wins (3, not 600). A
  // query with no selector gives 0.
  const std::int64_t expected[] = {16, 3, -4, 5, 600, 3, 24, 8, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(r.n(i + 2), expected[i]) << i;
  EXPECT_EQ(r.n(11), -99) << "the missing layer b.1 ended the run";
  EXPECT_EQ(r.n(12), 3) << "a Shift-JIS name";
}

TEST_F(FrameSequenceCommands, ShownFramesAreComposedWithTheirAlpha) {
  // The layer lies at (100, 50). Frame 1 is green with alpha 0xC0 over white, so red and blue
  // become 255 * (255 - 0xC0) / 255 = 0x3F. Column 116 and row 58 lie just past its 16 x 8 area.
  // The release clears the sequence query (n[0] = 0), but the last frame still appears on the
  // screen.
  add_file("walk.fsq", three_frames(true));
  add_file("bg.png", solid_png(320, 240, 0xFFFFFFFF));
  Result r = run(R"(*SYSTEM_START
LAYER_SET "bg" order=1 file="bg"
LAYER_SET "a" order=2 file="" x=100 y=50
FRAMESEQ_SET "a" file="walk.fsq" frame=0
FRAMESEQ_SET "a" frame=1
FRAMESEQ_RELEASE "a"
FRAMESEQ_GET "a" result=n[0] count=1
WAIT 1
QUIT
)",
                 kVars);
  EXPECT_EQ(r.message(), 0u);
  EXPECT_EQ(r.n(0), 0);
  ASSERT_EQ(r.screen.width, 320);
  // Frame 1: green at alpha 0xC0 over white, 16 x 8 at (100, 50).
  EXPECT_TRUE(near(r.rgb(105, 53), 0x3FFF3F)) << std::hex << r.rgb(105, 53);
  EXPECT_EQ(r.rgb(116, 53), 0xFFFFFFu);
  EXPECT_EQ(r.rgb(105, 58), 0xFFFFFFu);
}

struct FileErrorCase {
  const char* name;
  std::uint32_t message;
};

TEST_F(FrameSequenceCommands, FileErrors) {
  std::vector<std::uint8_t> damaged = three_frames(false);
  // Entry 0's offset is moved past the end of the file, so the table is refused when the file is
  // attached.
  put_i32(damaged, fs::kTableOffset, 0x7FFFFF00);
  add_file("damaged.fsq", damaged);
  add_file("bad.fsq", fs::write_sequence({{{1, 2, 3}, {}}}, 0, {}));
  const FileErrorCase cases[] = {
      {"missing.fsq", 104060}, {"../missing.fsq", 104060}, {"/etc/passwd", 104060},
      {"damaged.fsq", 104010}, {"bad.fsq", 100210},
  };
  // Every file error ends the run, so `n[0] = 1` never executes and n[0] stays -99.
  for (const FileErrorCase& c : cases) {
    Result r = run(std::string("*SYSTEM_START\nLAYER_SET \"a\" order=1 file=\"\"\n") +
                       "FRAMESEQ_SET \"a\" file=\"" + c.name + "\" frame=0\nn[0] = 1\nQUIT\n",
                   kVars);
    EXPECT_EQ(r.message(), c.message) << c.name;
    EXPECT_EQ(r.n(0), -99) << c.name;
  }
  // Each of the three commands on a missing layer gives message 101250.
  for (const char* line : {"FRAMESEQ_SET \"none\" file=\"x.fsq\"", "FRAMESEQ_RELEASE \"none\"",
                           "FRAMESEQ_GET \"none\" result=n[0] count=1"}) {
    Result r = run(std::string("*SYSTEM_START\n") + line + "\nQUIT\n", kVars);
    EXPECT_EQ(r.message(), 101250u) << line;
  }
}

}  // namespace
}  // namespace mireta::testing
