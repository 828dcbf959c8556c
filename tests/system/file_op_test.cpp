// FILE_OP and FILE_QUERY in whole games: pictures saved from layers, the
// resident-file cache, folders, copies, deletions and program starts, all
// inside the game's folders.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/message_numbers.h"
#include "layers/layer_game.h"
#include "resource/resources.h"

namespace mireta::testing {
namespace {

namespace fs = std::filesystem;

// The globals every game in this file declares; n and all eight q elements start at -1, so a value
// still -1 afterwards shows nothing was stored. Result::n numbers them in declaration order from
// 1000, so n(0) reads n and n(i, 1001) reads q[i].
constexpr const char* kDeclarations = R"(GLOBAL INT n = -1
GLOBAL INT q[8] = -1
)";

class FileGame : public LayerGame {
 protected:
  void SetUp() override {
    LayerGame::SetUp();
    // 3 x 2: rows of 3 pixels show the BMP's row padding.
    image::fixtures::PngSpec spec{3, 2, 6, 8, {}};
    // Pixel (1,0) has alpha 128 and pixel (2,1) is 70, 80, 90, so a saved PNG must give them back
    // as 0x8000FF00 and 0xFF46505A.
    const std::uint8_t rgba[6][4] = {{255, 0, 0, 255},  {0, 255, 0, 128},  {0, 0, 255, 255},
                                     {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}};
    for (const auto& p : rgba) spec.samples.insert(spec.samples.end(), p, p + 4);
    add_file("pic.png", image::fixtures::write_png(spec));
    add_file("data/a.txt", {'a', 'b', 'c'});
  }
  Result play(const std::string& body, std::uint64_t frames = 4,
              const std::function<void(Engine&)>& inspect = {}) {
    // Every game first loads pic.png into layer "pic" number 1, which gives the body's FILE_OP
    // commands a layer to save. QUIT ends the script after the body.
    return run("*SYSTEM_START\nLAYER_SET \"pic\" number=1 file=\"pic.png\"\n" + body + "QUIT\n",
               kDeclarations, frames, inspect);
  }
  // Only the bytes are returned; the ReadResult's other fields are dropped.
  std::vector<std::uint8_t> file(const fs::path& p) {
    platform::ReadResult r = platform::read_file(p.string());
    return r.bytes;
  }
  // Everything below `dir`: relative names and contents.
  static std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // Folders map to "<dir>", so a new empty folder changes the map just as a new file would.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      out[fs::relative(e.path(), dir).string()] =
          e.is_regular_file() ? read_text(e.path()) : std::string("<dir>");
    }
    return out;
  }
  // Unlike the path checker test's helper, this one leaves the '/' separators as they are.
  std::string drive(const fs::path& p) const { return "z:" + p.string(); }
};

// Decodes a saved picture back to pixels. The Messages built over a local recording sink and quit
// flag give the decoder somewhere to report, and the names passed are only labels.
image::PixelImage decoded(const std::vector<std::uint8_t>& bytes, bool jpeg) {
  platform::RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  Messages messages(sink, quit);
  image::PixelImage out;
  if (jpeg)
    image::decode_jpeg(bytes, out, "x.jpg", messages);
  else
    image::decode_png(bytes, out, "x.png", messages);
  return out;
}

TEST_F(FileGame, SavesALayerInTheChosenFormat) {
  struct Case {
    const char* what;
    std::string keywords;
    const char* written;
  };
  const Case cases[] = {
      {"PNG by default", "", "shot.png"},
      {"bmp=1", "bmp=1", "shot.bmp"},
      {"bmp=2 means PNG", "bmp=2", "shot.png"},
      {"png=1 wins over bmp=1", "bmp=1 png=1", "shot.png"},
      {"jpeg=1 wins over both", "bmp=1 png=1 jpeg=1", "shot.jpg"},
  };
  // prepare runs before each play and empties shots, so the one-file count sees only that case's
  // output.
  prepare = [this](platform::HeadlessPlatform&) {
    fs::remove_all(game_ / "shots");
    fs::create_directories(game_ / "shots");
  };
  for (const Case& c : cases) {
    // "Shots/Shot" differs in case from the shots folder on disk, so each write also shows that
    // names match without case. The extension comes from the chosen format.
    Result r = play("FILE_OP \"Shots/Shot\" layer=\"pic\" number=1 " + c.keywords + "\n");
    ASSERT_EQ(r.message(), 0u) << c.what;
    EXPECT_TRUE(fs::exists(game_ / "shots" / c.written)) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(game_ / "shots"), fs::directory_iterator()), 1)
        << c.what << ": one file, no temporary left";
  }

  // A name that already ends in .png keeps it, as the absence of a.png.png shows. quality=-5 is
  // accepted and must make a smaller file than the default.
  Result r = play(
      "FILE_OP \"shots/a.png\" layer=\"pic\" number=1 png=1\n"
      "FILE_OP \"shots/b\" layer=\"pic\" number=1 bmp=1\n"
      "FILE_OP \"shots/c\" layer=\"pic\" number=1 jpeg=1\n"
      "FILE_OP \"shots/d\" layer=\"pic\" number=1 jpeg=1 quality=-5\n");
  ASSERT_EQ(r.message(), 0u);
  image::PixelImage png = decoded(file(game_ / "shots" / "a.png"), false);
  ASSERT_EQ(png.width, 3);
  EXPECT_EQ(png.pixel(1, 0), 0x8000FF00u) << "the layer's own alpha";
  EXPECT_EQ(png.pixel(2, 1), 0xFF46505Au);
  EXPECT_FALSE(fs::exists(game_ / "shots" / "a.png.png"));

  const std::vector<std::uint8_t> bmp = file(game_ / "shots" / "b.bmp");
  // Each row is 3 pixels of 3 bytes, 9 bytes, padded to 12. Two rows make 24 bytes after the
  // 54-byte header, 78 in all, and alpha is dropped.
  const std::vector<std::uint8_t> rows = {
      // bottom row first: B,G,R of each pixel, 3 zero bytes of padding
      30, 20, 10,  60, 50,  40, 90,  80, 70, 0, 0, 0,  //
      0,  0,  255, 0,  255, 0,  255, 0,  0,  0, 0, 0};
  ASSERT_EQ(bmp.size(), 54u + rows.size());
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 2),
            (std::vector<std::uint8_t>{'B', 'M'}));
  // The BMP header fields read here are the file size at offset 2, the pixel offset 54 at 10, the
  // header size 40 at 14, width 3 at 18, height 2 at 22 and 24 bits per pixel at 28. Only the low
  // byte of each field is compared.
  EXPECT_EQ(bmp[2], 54 + rows.size());
  EXPECT_EQ(bmp[10], 54);
  EXPECT_EQ(bmp[14], 40);
  EXPECT_EQ(bmp[18], 3);
  EXPECT_EQ(bmp[22], 2);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 54, bmp.end()), rows);

  const std::vector<std::uint8_t> good = file(game_ / "shots" / "c.jpg");
  const std::vector<std::uint8_t> poor = file(game_ / "shots" / "d.jpg");
  image::PixelImage jpeg = decoded(good, true);
  ASSERT_EQ(jpeg.width, 3);
  ASSERT_EQ(jpeg.height, 2);
  EXPECT_GT(good.size(), poor.size()) << "quality 90 against quality 1";
}

TEST_F(FileGame, APictureThatCannotBeWrittenSaysSo) {
  // Three ways a write can fail: a folder that does not exist, a climb above the game folder, and
  // a symlink leading to root_/outside.
  const char* names[] = {"missing/shot", "../shot", "link/shot"};
  fs::create_directories(root_ / "outside");
  // The link is made only when it is missing, because std::filesystem throws when asked to create
  // one that already exists.
  prepare = [this](platform::HeadlessPlatform&) {
    if (!fs::is_symlink(game_ / "link"))
      fs::create_directory_symlink(root_ / "outside", game_ / "link");
  };
  for (const char* name : names) {
    // Only one frame runs, so if the failed save did not end the turn, n = 1 would run and n would
    // read 1.
    Result r = play("FILE_OP \"" + std::string(name) + "\" layer=\"pic\" number=1\nn = 1\n", 1);
    ASSERT_FALSE(r.messages.empty()) << name;
    EXPECT_EQ(r.messages.front().kind, platform::DialogKind::kSystemBox) << name;
    EXPECT_EQ(r.messages.front().text, "File Create Error.") << name;
    EXPECT_EQ(r.n(0), -1) << name << ": the turn ended";
  }
  // None of the three attempts reached the outside folder, not even through the link.
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
  Result missing = play("FILE_OP \"shot\" layer=\"nothing\" number=1\n");
  EXPECT_EQ(missing.message(), msg::kNoSuchLayer);
}

TEST_F(FileGame, TheCacheKeepsTheNewest512OfAGroup) {
  // 513 files, one more than a cache group holds.
  for (int i = 0; i <= 512; ++i) add_file("c/" + std::to_string(i) + ".png", {'x'});
  add_file("a.png", {'a'});
  add_file("b.png", {'b'});
  std::vector<std::string> group0, group1, group2;
  // The loop fills image_cache=1 with c/0.png to c/512.png in order. a.png is then deleted from
  // disk while cached and refilled, and "b" with no extension must find b.png for image_cache=3.
  Result r = play(
      "n = 0\nLOOP 513\nFILE_OP \"c/\" + str(n) + \".png\" image_cache=1\nn += 1\nLOOP_END\n"
      "FILE_OP \"a.png\" image_cache=2\nFILE_OP \"b.png\" image_cache=2\n"
      "FILE_OP \"a.png\" delete=1\n"
      "FILE_OP \"a.png\" image_cache=2\n"
      "FILE_OP \"b\" image_cache=3\n"
      "FILE_OP \"b.png\" image_cache=5\nFILE_OP \"b.png\" sound_cache=0\n"
      "FILE_QUERY file=\"a.png\" exists=1 target=q[0]\n"
      "FILE_QUERY file=\"c/0.png\" exists=1 target=q[1]\n",
      4, [&](Engine& e) {
        // Cache groups are read from zero: names(0) holds what the script put in image_cache=1,
        // names(1) image_cache=2 and names(2) image_cache=3.
        group0 = e.resources()->cache().names(0);
        group1 = e.resources()->cache().names(1);
        group2 = e.resources()->cache().names(2);
      });
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  ASSERT_EQ(group0.size(), 512u);
  // Names are kept with '\\' separators in load order, oldest first. With 513 loads and room for
  // 512, c\0.png was dropped, which leaves c\1.png at the front.
  EXPECT_EQ(group0.front(), "c\\1.png") << "the first fill was evicted";
  EXPECT_EQ(group0.back(), "c\\512.png");
  EXPECT_EQ(group1, (std::vector<std::string>{"b.png", "a.png"}))
      << "a refill moved the entry last without reading the deleted file";
  EXPECT_EQ(group2, (std::vector<std::string>{"b.png"})) << "found in group 2, copied into 3";
  EXPECT_FALSE(fs::exists(game_ / "a.png"));
  EXPECT_EQ(r.n(0, 1001), 1) << "held by the cache";
  EXPECT_EQ(r.n(1, 1001), 1) << "the evicted file is still on the disk";
}

TEST_F(FileGame, FoldersCopiesAndDeletionsStayInsideTheFolders) {
  // The outside tree is fixed before the run, so the final tree() comparison shows nothing there
  // was created, overwritten or deleted.
  fs::create_directories(root_ / "outside" / "empty");
  std::ofstream(root_ / "outside" / "victim.txt") << "v";
  prepare = [this](platform::HeadlessPlatform&) {
    fs::create_directory_symlink(root_ / "outside", game_ / "link");
    fs::create_directories(root_ / "saves");
  };
  // The save folder is the other place a write may go, reached here through its z: absolute form.
  save_dir = (root_ / "saves").string();
  const std::string outside = drive(root_ / "outside");
  // The first six commands succeed. Every later copy, deletion or folder creation points outside
  // the two folders and is refused without stopping the script: the queries at the end still run,
  // and no message is raised.
  Result r = play(
      "FILE_OP folder=\"made/deeper\" create_folder=1\n"
      "FILE_OP \"data/a.txt\" to=\"made/deeper/b.txt\" copy=1\n"
      "FILE_OP \"data/a.txt\" to=\"made/c.txt\" copy=1\n"
      "FILE_OP \"made/c.txt\" delete=1\n"
      "FILE_OP folder=\"made/gone/\" create_folder=1\nFILE_OP folder=\"made/gone\" delete=1\n"
      "FILE_OP \"data/a.txt\" to=\"" +
      drive(root_ / "saves" / "s.txt") +
      "\" copy=1\n"
      // Every way out of the folders, each refused without a trace.
      "FILE_OP \"data/a.txt\" to=\"../outside/x.txt\" copy=1\n"
      "FILE_OP \"data/a.txt\" to=\"" +
      outside +
      "/y.txt\" copy=1\n"
      "FILE_OP \"data/a.txt\" to=\"link/z.txt\" copy=1\n"
      "FILE_OP \"link/victim.txt\" to=\"stolen.txt\" copy=1\n"
      "FILE_OP \"../outside/victim.txt\" delete=1\n"
      "FILE_OP \"link/victim.txt\" delete=1\n"
      "FILE_OP \"" +
      outside +
      "/victim.txt\" delete=1\n"
      "FILE_OP folder=\"../outside/new/\" create_folder=1\n"
      "FILE_OP folder=\"link/new/\" create_folder=1\n"
      "FILE_OP folder=\"" +
      outside +
      "/empty\" delete=1\n"
      "FILE_OP folder=\"c:/windows/\" create_folder=1\n"
      "FILE_QUERY folder=\"made\" exists=1 target=q[0]\n"
      "FILE_QUERY file=\"made/deeper/b.txt\" exists=1 target=q[1]\n"
      "FILE_QUERY folder=\"made/deeper/b.txt\" exists=1 target=q[2]\n"
      "FILE_QUERY file=\"made/deeper/b.txt\" size=1 target=q[3]\n"
      "FILE_QUERY file=\"made\" size=1 target=q[4]\n"
      "FILE_QUERY folder=\"" +
      outside +
      "\" exists=1 target=q[5]\n"
      "FILE_QUERY file=\"link/victim.txt\" size=1 target=q[6]\n");
  ASSERT_EQ(r.message(), 0u) << r.messages.front().text;
  EXPECT_EQ(read_text(game_ / "made" / "deeper" / "b.txt"), "abc");
  EXPECT_FALSE(fs::exists(game_ / "made" / "c.txt"));
  EXPECT_FALSE(fs::exists(game_ / "made" / "gone"));
  EXPECT_EQ(read_text(root_ / "saves" / "s.txt"), "abc");
  EXPECT_FALSE(fs::exists(game_ / "stolen.txt"));
  EXPECT_EQ(tree(root_ / "outside"),
            (std::map<std::string, std::string>{{"empty", "<dir>"}, {"victim.txt", "v"}}));
  // In order: the made folder exists, b.txt exists, a file asked about as a folder reads 0, b.txt
  // has 3 bytes, a folder's size reads 0, the outside folder is not seen, and the linked victim's
  // size reads 0.
  const std::int64_t expected[] = {1, 1, 0, 3, 0, 0, 0};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(r.n(i, 1001), expected[i]) << "q[" << i << "]";
}

TEST_F(FileGame, QueriesTryTheExtensionsOfEachKind) {
  // Only a .png exists for "only", while "tune" has both a .wav and an .ogg.
  add_file("only.png", {'p'});
  add_file("tune.wav", {'w'});
  add_file("tune.ogg", {'o'});
  Result r = play(
      "FILE_QUERY image=\"ONLY\" exists=1 target=q[0]\n"
      "FILE_QUERY sound=\"tune\" exists=1 target=q[1]\n"
      "FILE_QUERY file=\"only\" exists=1 target=q[2]\n"
      "FILE_QUERY image=\"none\" exists=1 target=q[3]\n"
      "FILE_QUERY file=\"only.png\" program=1 target=q[4]\n");
  ASSERT_EQ(r.message(), 0u);
  // image="ONLY" finds only.png regardless of case or extension, and sound="tune" finds a sound
  // file. file= tries no extension, "none" matches no file, and program=1 reports 0 for a picture.
  const std::int64_t expected[] = {1, 1, 0, 0, 0};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(r.n(i, 1001), expected[i]) << "q[" << i << "]";
}

// Ends the program it "starts" after a few looks.
class CountingSpawner final : public platform::Spawner {
 public:
  // looks points at a counter owned by the test, which must outlive the spawner.
  explicit CountingSpawner(int* looks) : looks_(looks) {}
  bool spawn(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return true;
  }
  std::optional<std::int64_t> spawn_watched(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return 7;
  }
  // Only handle 7 can end, and only on its third call, so a waiting command must ask at least
  // three times. Every call for handle 7 is counted.
  bool has_ended(std::int64_t handle) override { return handle == 7 && ++*looks_ >= 3; }
  std::vector<std::vector<std::string>> started;

 private:
  int* looks_;
};

TEST_F(FileGame, ProgramsStartWithoutAShell) {
  add_file("doc.txt", {'d'});
  add_file("tool.sh", {'#', '!', '/', 'b', 'i', 'n', '/', 't', 'r', 'u', 'e', '\n'});
  add_file("setup.exe", {'M', 'Z'});
  std::vector<std::vector<std::string>> started;
  // In the first game the platform's own spawner starts programs, and the inspect callback copies
  // what the last spawner recorded.
  Result r = play(
      "FILE_OP \"https://example.com/Page?a=1\" start=1\n"
      "FILE_OP \"doc.txt\" start=1\n"
      "FILE_OP \"setup.exe\" start=1\n"
      "FILE_OP \"../outside.sh\" start=1\n"
      "FILE_OP \"\" start=1\n"
      "n = 1\n",
      4, [&](Engine&) { started = spawners_.back()->started; });
  // setup.exe raises the only message. The climb out of the folder and the empty name start
  // nothing and say nothing.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages.front().number, msg::kWindowsProgram);
  EXPECT_EQ(r.n(0), 1) << "the game goes on";
  ASSERT_EQ(started.size(), 2u);
  // A URL goes to xdg-open exactly as written, with its case and query kept. A game file goes by
  // its absolute native path. Each is a separate argument, not a shell line.
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.com/Page?a=1"}));
  EXPECT_EQ(started[1], (std::vector<std::string>{"xdg-open", (game_ / "doc.txt").string()}));

  int looks = 0;
  CountingSpawner* spawner = nullptr;
  // The second game gets the counting spawner, installed before the run, and tool.sh is made
  // executable first.
  prepare = [&](platform::HeadlessPlatform& p) {
    ::chmod((game_ / "tool.sh").c_str(), 0755);
    auto owned = std::make_unique<CountingSpawner>(&looks);
    spawner = owned.get();
    p.set_spawner(std::move(owned));
  };
  // The parameters are split on spaces except inside double quotes, and the non-ASCII word passes
  // through unchanged. The script itself is the first argument, with no xdg-open in front.
  Result waited =
      play("FILE_OP \"tool.sh\" start_wait=1 parameters='-x \"two words\" 表'\nn = 2\n", 4,
           [&](Engine&) {
             ASSERT_NE(spawner, nullptr);
             ASSERT_EQ(spawner->started.size(), 1u);
             EXPECT_EQ(spawner->started[0], (std::vector<std::string>{(game_ / "tool.sh").string(),
                                                                      "-x", "two words", "表"}));
           });
  EXPECT_EQ(waited.message(), 0u);
  EXPECT_EQ(looks, 3) << "waited until the program ended";
  // n = 2 runs only after the wait, so the script resumed once has_ended reported the end.
  EXPECT_EQ(waited.n(0), 2);
}

}  // namespace
}  // namespace mireta::testing
