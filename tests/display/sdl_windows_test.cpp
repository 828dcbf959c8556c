// The SDL windows on the dummy video driver: synthetic events come out as
// the window code's events, and the calls the window code makes succeed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/messages.h"
#include "display/screen_modes.h"
#include "platform/platform.h"

namespace mireta::platform {
namespace {

using Kind = WindowEvent::Kind;

// Each test starts a fresh SDL platform with two windows open: index 0 titled "Main" at 64 x 48
// and index 1 titled "Sub" at 32 x 24. The handlers append every window event to events and
// replace drops with the latest dropped list.
class SdlWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform = make_sdl_platform();
    ASSERT_NE(platform, nullptr);
    video().set_window_event_handler([this](const WindowEvent& e) { events.push_back(e); });
    video().set_drop_handler([this](std::vector<DroppedPath> d) { drops = std::move(d); });
    // The titles are the only link between a window index and its SDL window id in these tests,
    // because id_of searches by title; they must stay distinct.
    WindowSpec main{"Main", 64, 48, true, true, true};
    WindowSpec sub{"Sub", 32, 24, false, true, false};
    ASSERT_TRUE(video().open_window(0, main));
    ASSERT_TRUE(video().open_window(1, sub));
  }
  Video& video() { return platform->video(); }

  // Scans SDL window ids 1 to 63 and returns the first whose title matches. It returns 0 when no
  // window has that title, and a second window with the same title is never found.
  static std::uint32_t id_of(const char* title) {
    for (std::uint32_t id = 1; id < 64; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w != nullptr && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return id;
    }
    return 0;
  }
  // The event is only queued; the window code sees it when the test next calls pump_events. Its
  // other fields stay zero from the value initialisation.
  static void push_window_event(const char* title, std::uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = id_of(title);
    SDL_PushEvent(&e);
  }
  // The path is copied with SDL_strdup so it outlives this call until the event is pumped. Begin
  // and complete markers pass null and carry no file.
  static void push_drop(std::uint32_t type, const char* file) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = file != nullptr ? SDL_strdup(file) : nullptr;
    SDL_PushEvent(&e);
  }

  // Owns the platform for the whole test; the handlers set in SetUp capture this fixture and write
  // into events and drops.
  std::unique_ptr<Platform> platform;
  std::vector<WindowEvent> events;
  std::vector<DroppedPath> drops;
};

// The window index reported must match the title the event was aimed at: Sub gives 1 and Main
// gives 0, for each kind, including close.
TEST_F(SdlWindowsTest, WindowEventsNameTheirWindow) {
  struct Case {
    const char* title;
    std::uint8_t sdl;
    Kind kind;
    int window;
  };
  const Case cases[] = {
      {"Sub", SDL_WINDOWEVENT_MAXIMIZED, Kind::kMaximised, 1},
      {"Main", SDL_WINDOWEVENT_MINIMIZED, Kind::kMinimised, 0},
      {"Main", SDL_WINDOWEVENT_RESTORED, Kind::kRestored, 0},
      {"Main", SDL_WINDOWEVENT_EXPOSED, Kind::kExposed, 0},
      {"Sub", SDL_WINDOWEVENT_CLOSE, Kind::kClose, 1},
      {"Main", SDL_WINDOWEVENT_CLOSE, Kind::kClose, 0},
  };
  for (const Case& c : cases) {
    // Cleared per case, so the size check counts only this row's event.
    events.clear();
    push_window_event(c.title, c.sdl);
    EXPECT_TRUE(video().pump_events());  // closing is the window code's decision
    ASSERT_EQ(events.size(), 1u) << c.title << " " << int{c.sdl};
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_EQ(events[0].window, c.window);
  }
}

// The pushed event's size fields are zero, so the expected 64 x 48 can only come from the window
// itself, not from the event.
TEST_F(SdlWindowsTest, ResizeReportsTheClientInPixels) {
  push_window_event("Main", SDL_WINDOWEVENT_SIZE_CHANGED);
  video().pump_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kResized);
  EXPECT_EQ(events[0].w, 64);
  EXPECT_EQ(events[0].h, 48);
}

// A quit from outside only turns into a kClose event and pumping goes on. Only after the program
// posts its own close request for window 0 does pump_events return false.
TEST_F(SdlWindowsTest, QuitFromOutsideAsksAndTheProgramsOwnCloseEnds) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_TRUE(video().pump_events());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kClose);
  video().post_close_request(0);
  EXPECT_FALSE(video().pump_events());
}

// Return with left Alt held on Main comes out as exactly one window event, kToggleFullScreen.
TEST_F(SdlWindowsTest, AltEnterAsksForFullScreen) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = id_of("Main");
  key.key.keysym.sym = SDLK_RETURN;
  key.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&key);
  video().pump_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kToggleFullScreen);
}

// Begin, two files and complete are pumped in one call and arrive as one list of two, in push
// order. The temp directory exists and is flagged as a directory; the missing path is not.
TEST_F(SdlWindowsTest, DropsArriveAsOneListWithFolderFlags) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  push_drop(SDL_DROPBEGIN, nullptr);
  push_drop(SDL_DROPFILE, folder.c_str());
  push_drop(SDL_DROPFILE, "/no/such/file.png");
  push_drop(SDL_DROPCOMPLETE, nullptr);
  video().pump_events();
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].native, folder);
  EXPECT_TRUE(drops[0].directory);
  EXPECT_FALSE(drops[1].directory);
}

TEST_F(SdlWindowsTest, ModesAndWindowCalls) {
  const std::optional<DisplayInfo> info = video().display_info(0);
  ASSERT_TRUE(info.has_value());
  EXPECT_FALSE(info->modes.empty());
  EXPECT_GT(info->desktop.bits, 0);
  // A real mode from the display list is accepted, an empty request returns to windowed, and a
  // made-up 7 x 7 mode at 7 bits is refused.
  EXPECT_TRUE(video().set_full_screen(0, {FullScreenRequest::Kind::kMode, info->modes[0]}));
  EXPECT_TRUE(video().full_screen(0));
  EXPECT_TRUE(video().set_full_screen(0, {}));
  EXPECT_FALSE(video().full_screen(0));
  EXPECT_FALSE(video().set_full_screen(0, {FullScreenRequest::Kind::kMode, {7, 7, 7}}));
  video().set_client_limits(0, 16, 12, 128, 96);
  // 80 x 60 lies inside the limits of 16 to 128 by 12 to 96, so view_size reports it unchanged.
  video().resize_client(0, 80, 60);
  int w = 0, h = 0;
  ASSERT_TRUE(video().view_size(0, w, h));
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 60);
  const std::uint8_t pixels[16] = {};
  // A 2 x 2 picture is sent with its destination covering the whole 32 x 24 sub-window.
  video().present(1, {pixels, 2, 2, 0, 0, 32, 24});
  video().present(1, {});  // black
  video().close_window(1);
  // Once window 1 is closed, view_size fails for it.
  EXPECT_FALSE(video().view_size(1, w, h));
  video().set_screen_saver_allowed(false);
  // The switch is checked against SDL's own screen-saver state.
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  video().set_screen_saver_allowed(true);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

// The destination runs from x 8 to 39 and y 6 to 29 of the 64 x 48 window, so (20, 20) falls
// inside and (2, 2) and (50, 40) fall in the margin.
TEST_F(SdlWindowsTest, ThePictureLandsInItsRectangleOnBlack) {
  // Two by two pixels, B, G, R, A: all (10, 20, 30), drawn at 8,6 in 32 x 24.
  std::uint8_t pixels[16];
  for (int i = 0; i < 16; i += 4) {
    pixels[i] = 10;
    pixels[i + 1] = 20;
    pixels[i + 2] = 30;
    pixels[i + 3] = 0;  // alpha is not shown
  }
  video().present(0, {pixels, 2, 2, 8, 6, 32, 24});
  SDL_Renderer* r = SDL_GetRenderer(SDL_GetWindowFromID(id_of("Main")));
  ASSERT_NE(r, nullptr);
  const auto read = [&](int x, int y) {
    std::uint32_t px = 0;
    const SDL_Rect one{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0);
    // The mask drops the alpha byte of the ARGB8888 read, so only red, green and blue are
    // compared.
    return px & 0xFFFFFFu;
  };
  EXPECT_EQ(read(20, 20), 0x1E140Au);  // inside: R 30, G 20, B 10
  EXPECT_EQ(read(2, 2), 0u);           // the margin is black
  EXPECT_EQ(read(50, 40), 0u);
}

// Main's top-left is the work-area centre less half its 64 x 48 size. With a usable area of 1024 x
// 768 at the origin, it would sit at 480, 360. Sub opens at 0, 0.
TEST_F(SdlWindowsTest, TheMainWindowOpensCentredInTheWorkAreaAFramedSubWindowAtTheTopLeft) {
  SDL_Rect work{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &work), 0);
  int x = -1, y = -1;
  SDL_GetWindowPosition(SDL_GetWindowFromID(id_of("Main")), &x, &y);
  EXPECT_EQ(x, work.x + work.w / 2 - 32);  // 64 x 48
  EXPECT_EQ(y, work.y + work.h / 2 - 24);
  SDL_GetWindowPosition(SDL_GetWindowFromID(id_of("Sub")), &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// Motion and focus reach the input handler rather than the window-event handler, each tagged with
// the index of the window it hit.
TEST_F(SdlWindowsTest, MotionAndFocusNameTheirWindow) {
  std::vector<InputEvent> input;
  video().set_input_handler([&](const InputEvent& e) { input.push_back(e); });
  const auto move = [](std::uint32_t window_id, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  };
  move(id_of("Sub"), 5, 7);
  move(id_of("Main"), 30, 20);
  move(999, 1, 1);  // no window of ours: not reported
  push_window_event("Sub", SDL_WINDOWEVENT_FOCUS_GAINED);
  video().pump_events();
  // Two motions and the focus gain; the motion for id 999 was dropped.
  ASSERT_EQ(input.size(), 3u);
  EXPECT_EQ(input[0].kind, InputEvent::Kind::kMotion);
  EXPECT_EQ(input[0].window, 1);
  EXPECT_EQ(input[0].x, 5);
  EXPECT_EQ(input[0].y, 7);
  EXPECT_EQ(input[1].window, 0);
  EXPECT_EQ(input[1].x, 30);
  EXPECT_EQ(input[2].kind, InputEvent::Kind::kFocus);
  EXPECT_EQ(input[2].window, 1);
  // Focus gained is reported with down set.
  EXPECT_TRUE(input[2].down);
}

// The project's frame and sizing switches, through the window code, end up
// as the SDL window's flags.
TEST_F(SdlWindowsTest, TheConfiguredStyleReachesTheWindow) {
  struct Case {
    bool framed, resizable, screen_saver;
    std::uint32_t on, off;
  };
  // The rows mirror the window_style table: unframed means borderless and off the task bar, and
  // the screen-saver switch on a framed window keeps it on top.
  const Case cases[] = {
      {true, true, false, SDL_WINDOW_RESIZABLE,
       SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR},
      {true, false, false, 0,
       SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP},
      {false, false, false, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR,
       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALWAYS_ON_TOP},
      {true, false, true, SDL_WINDOW_ALWAYS_ON_TOP,
       SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR},
  };
  RecordingMessageSink sink;
  std::atomic<std::uint8_t> quit{0};
  // ScreenModes reports through Messages, which needs a sink and a quit flag that outlive every
  // case.
  Messages messages(sink, quit);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.framed) + std::to_string(c.resizable) +
                 std::to_string(c.screen_saver));
    display::ScreenSettings s;
    s.framed = c.framed;
    s.resizable = c.resizable;
    s.screen_saver = c.screen_saver;
    // Each case builds its own ScreenModes from the switches and opens window 0 titled "Styled"
    // through it.
    display::ScreenModes modes(video(), messages, s, {});
    ASSERT_TRUE(modes.create_window(0, "Styled", {64, 48}));
    const std::uint32_t flags = SDL_GetWindowFlags(SDL_GetWindowFromID(id_of("Styled")));
    // Every flag in on must be set, and none in off.
    EXPECT_EQ(flags & c.on, c.on);
    EXPECT_EQ(flags & c.off, 0u);
  }
}

}  // namespace
}  // namespace mireta::platform
