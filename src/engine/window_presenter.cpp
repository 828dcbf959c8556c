/*
 * Holds the engine's window side once start-up has built it. start_windows creates the main-thread
 * window state (screen modes, request queue, drop list) and opens window 0, and start_display
 * creates the composer and sends input through on_input. Each frame, the frame thread calls
 * compose and then pace_frame, which presents only when the previous pacing decision did not ask
 * to skip. present_windows hands each frame either to the mailbox, which serve later delivers on
 * the main thread, or straight to the video, depending on flags_.frame_thread. The screenshot key
 * only raises a flag; the picture is written right after the next presentation.
 */
#include "engine/window_presenter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "base/startup_texts.h"
#include "display/png_writer.h"
#include "display/window_composer.h"
#include "engine/engine_windows.h"
#include "engine/screen_size.h"
#include "image/object_trees.h"
#include "persist/folders.h"
#include "persist/user_dirs.h"
#include "persist/user_settings.h"
#include "platform/files.h"
#include "sound/movie.h"
#include "sound/movie_rules.h"
#include "vm/interpreter.h"
#include "vm/project_config.h"

namespace mireta {
namespace {

// "ウィンドウが生成できませんでした。"
constexpr std::string_view kWindowNotCreated =
    "\x83"
    "E\x83"
    "B\x83\x93\x83h\x83"
    "E\x82\xAA\x90\xB6\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81"
    "B";

// The XDG pictures folder, else ~/Pictures.
std::string pictures_folder(const platform::Environment& env) {
  // A value from the XDG lookup wins; only without one is "Pictures" joined to the home folder.
  if (auto pictures = persist::user_dir(env, "XDG_PICTURES_DIR")) return *pictures;
  return platform::join_path(env.home(), "Pictures");
}

// "mireta-20261213-221530" in UTC.
std::string screenshot_stem() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // Flooring system_clock to whole days gives midnight UTC, and the time of day is what remains,
  // cut to whole seconds. For example, 22:15:30.7 prints as 221530.
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss time{floor<seconds>(now - day)};
  char text[64];
  std::snprintf(text, sizeof text, "mireta-%04d%02u%02u-%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

// Only stores the references. composer_ and windows_ stay null until start_display and
// start_windows, and most members check for that.
WindowPresenter::WindowPresenter(platform::Platform& platform, const EngineOptions& options,
                                 ProcessFlags& flags, Messages& messages, EngineClock& clock,
                                 InputPump& input)
    : platform_(platform),
      options_(options),
      flags_(flags),
      messages_(messages),
      clock_(clock),
      input_(input) {}

WindowPresenter::~WindowPresenter() = default;

display::ScreenModes* WindowPresenter::modes() {
  // Null before start_windows.
  return windows_ ? windows_->modes.get() : nullptr;
}

void WindowPresenter::start_display(const persist::UserSettings* settings, unsigned processor_count,
                                    const image::PixelRoutines* pixel_routines,
                                    image::ObjectTrees* trees) {
  // Without settings the cap is 4 workers, and a worker_limit of 0 or below caps it at 1. For
  // example, -1 gives 1 and 8 gives 8; worker_count then weighs the cap against processor_count.
  const unsigned max_workers = settings && settings->worker_limit <= 0 ? 1u
                               : settings ? static_cast<unsigned>(settings->worker_limit)
                                          : 4u;
  const unsigned workers = display::worker_count(processor_count, max_workers);
  const image::PixelRoutines& routines =
      pixel_routines != nullptr ? *pixel_routines : image::plain_routines();
  composer_ = std::make_unique<display::WindowComposer>(routines, messages_, workers);
  // The found node is stored in the trees' links and also shown in window 0, so both refer to the
  // same node. Without trees, nothing is bound to window 0 here.
  if (trees) {
    image::ObjectNode* w0 =
        image::find_node(trees->display.top, "W0", image::NodeKind::kGroup, messages_);
    trees->links.window_roots[0] = w0;
    composer_->show(0, w0);
  }
  // The handler captures this, and pacing is measured from this moment.
  platform_.video().set_input_handler([this](const platform::InputEvent& e) { on_input(e); });
  pacing_.reset(clock_.now_ms());
}

// Main thread. The screenshot key and the main window's focus concern the
// windows; everything else is the input pump's.
void WindowPresenter::on_input(const platform::InputEvent& e) {
  using Kind = platform::InputEvent::Kind;
  if (e.kind == Kind::kKey) note_screenshot_key(e.code, e.down);
  // Focus is recorded only for window 0 and only once windows_ exists. Every event, including the
  // screenshot key, still reaches the input pump.
  if (e.kind == Kind::kFocus && e.window == 0 && windows_) windows_->main_window_active = e.down;
  input_.on_event(e);
}

bool WindowPresenter::movie_covers() const {
  return movie_ != nullptr && movie_->occupies_window();
}

bool WindowPresenter::compose() {
  // A frame that pacing said to skip composes nothing, and the call reports success; so does a
  // missing composer. compose_all returns 0 on success.
  if (skip_next_draw_ || !composer_) return true;
  return composer_->compose_all(!movie_covers()) == 0;
}

bool WindowPresenter::present_movie(const display::WindowComposer::ViewState& state) {
  // When the movie stops covering, the overlay is ended once (movie_was_shown_ remembers the
  // previous frame), and the caller then presents window 0 normally.
  if (!movie_covers()) {
    if (movie_was_shown_) composer_->end_overlay();
    movie_was_shown_ = false;
    return false;
  }
  movie_was_shown_ = true;
  const display::ScreenRecord& screen = composer_->screen(0);
  const image::Layer* root = screen.root != nullptr ? screen.root->layer : nullptr;
  const display::Size game =
      root != nullptr ? display::Size{root->width(), root->height()} : display::Size{};
  // The game picture's output size and its offset inside the view place the movie in the same
  // rectangle as the game picture.
  const display::Size out = display::choose_output(game, state.view, state.mode);
  const display::Point at = display::output_offset(state.view, out);
  const sound::MovieState& m = movie_->state();
  sound::MovieView view{at.x, at.y, out.w, out.h, state.view.w, state.view.h, game.w, game.h};
  const bool fit = movie_->backend() == 0 && state.mode.scale_mode == 2;
  const sound::MovieRect rect = sound::movie_rectangle(view, m.x, m.y, m.width, m.height, fit);
  display::WindowComposer::Overlay overlay{};
  sound::MoviePlayer* player = movie_->player();
  // With an empty rectangle or no player the overlay stays zeroed, and the frame goes out without
  // a movie picture. The player is asked for the computed frame size before its picture is taken.
  if (!rect.empty() && player != nullptr) {
    const sound::PictureSize size =
        sound::movie_picture_size(rect, view, player->video_width(), player->video_height());
    player->set_frame_size(size.w, size.h);
    if (const sound::MovieFrame* f = player->picture()) {
      overlay = {f->bgra.data(), f->width, f->height, rect.x,
                 rect.y,         rect.w,   rect.h,    player->picture_serial()};
    }
  }
  const auto frame = composer_->frame_with_overlay(state, overlay);
  if (frame) {
    // Routed the same way as present_windows routes the other windows.
    if (flags_.frame_thread)
      windows_->mailbox.publish(0, *frame);
    else
      platform_.video().present(0, *frame);
  }
  return true;
}

std::vector<std::string> WindowPresenter::dropped_paths() const {
  return windows_->drops.entries();
}

void WindowPresenter::reset_pacing() {
  pacing_.reset(clock_.now_ms());
}

void WindowPresenter::pace_frame(vm::Interpreter* interpreter, image::ObjectTrees* trees) {
  // Without an interpreter: 60 frames per second, with skipping allowed.
  std::int32_t rate = 60;
  bool skip_allowed = true;
  if (interpreter) {
    rate = interpreter->settings().frame_rate;
    skip_allowed = interpreter->settings().frame_skip_allowed != 0;
  }
  EngineClockView view(clock_);
  // drawn is read before pace_frame overwrites skip_next_draw_. So whether this frame presents
  // depends on the previous pacing decision, and the new one governs the next compose and
  // pace_frame.
  const bool drawn = skip_next_draw_ == 0;
  skip_next_draw_ = pacing_.pace_frame(view, rate, skip_allowed);
  clock_.end_frame();
  if (drawn && composer_ && trees) {
    present_windows(interpreter);
    composer_->end_drawn_frame(trees->display.top.first_child);
  }
}

void WindowPresenter::write_screenshot() {
  const image::PixelImage* picture = nullptr;
  if (composer_) {
    // Marks made after the last drawn frame are composed first.
    if (composer_->compose_all() == 0) picture = composer_->picture(0);
  }
  std::vector<std::uint8_t> png;
  if (picture != nullptr) png = display::encode_png_rgb(*picture);
  if (png.empty()) {
    std::fputs("mireta: --screenshot: window 0 has no picture\n", stderr);
    return;
  }
  // write_file_atomic writes the whole PNG; on failure, only a message is printed.
  if (!platform::write_file_atomic(options_.screenshot_path, png))
    std::fprintf(stderr, "mireta: could not write %s\n", options_.screenshot_path.c_str());
}

// The window code and the main window. false, after telling the user, when
// the main window cannot be made.
bool WindowPresenter::start_windows(const persist::UserSettings* settings,
                                    const vm::ProjectConfig* config,
                                    const platform::DesktopMode& desktop,
                                    const display::DisplayOptions& choices,
                                    std::function<void()> close) {
  // settings gives the scale mode, the resolution change and bilinear. smooth_scaling then
  // combines the player's filter choice with that bilinear value.
  windows_ = std::make_unique<EngineWindows>();
  windows_->options = choices;
  display::ScreenSettings s;
  if (settings) {
    s.scale_mode = settings->scale_mode;
    s.change_resolution = settings->change_resolution;
    s.bilinear = settings->bilinear;
  }
  s.bilinear = display::smooth_scaling(windows_->options.filter, s.bilinear);
  s.choice = windows_->options.scaling;
  // Without a config, framed and resizable keep ScreenSettings' defaults.
  if (config) {
    s.framed = config->window_frame != 0;
    s.resizable = config->window_creation != 0;
  }
  s.screen_saver = flags_.screen_saver;
  // full_screen_bits is set only when display 0 reports its desktop mode.
  if (auto info = platform_.video().display_info(0)) s.full_screen_bits = info->desktop.bits;
  display::ScreenHooks hooks;
  hooks.quit = std::move(close);
  // Through this hook, the screen modes hold or release frames via flags_.frames_held.
  hooks.hold_frames = [this](bool held) { flags_.frames_held = held ? 1 : 0; };
  windows_->modes =
      std::make_unique<display::ScreenModes>(platform_.video(), messages_, s, std::move(hooks));
  windows_->requests = std::make_unique<display::WindowRequests>(*windows_->modes, windows_->queue);
  // Both handlers dereference windows_, which exists from here on.
  platform_.video().set_window_event_handler(
      [this](const platform::WindowEvent& e) { windows_->modes->on_event(e); });
  platform_.video().set_drop_handler(
      [this](std::vector<platform::DroppedPath> list) { windows_->drops.replace(list); });
  // Headless runs and runs without a config get the window code but no main window, and still
  // succeed.
  if (options_.headless || !config) return true;
  const display::Size game{config->screen_width, config->screen_height};
  // A game larger than the desktop opens at half the desktop's size.
  const InitialWindowSize first = scaled_window_size(game.w, game.h, choices.window_scale, desktop);
  if (windows_->modes->create_window(0, config->title, game, {first.width, first.height})) {
    // Full screen is entered only after window 0 exists; stop returns to mode 0.
    if (choices.full_screen) windows_->modes->set_screen_mode(1);
    return true;
  }
  messages_.message_box(startup_texts::kErrorCaption, kWindowNotCreated);
  return false;
}

void WindowPresenter::serve() {
  // Does nothing off the main thread or before the windows exist. Requests are served before the
  // frames are delivered, and the beat comes last, waking threads in wait_for_main_pass after this
  // pass's work.
  if (!windows_ || !windows_->queue.on_main_thread()) return;
  windows_->queue.serve();
  windows_->modes->follow_screen_saver_setting(windows_->suppress_screen_saver != 0);
  windows_->mailbox.deliver([this](int index, const platform::PresentFrame& frame) {
    platform_.video().present(index, frame);
  });
  windows_->pump_beat.beat();
}

bool WindowPresenter::wait_for_main_pass() {
  if (!windows_ || windows_->queue.on_main_thread()) return false;
  // The wait is bounded by 10 ms, and true is returned either way.
  windows_->pump_beat.wait_next(std::chrono::milliseconds(10));
  return true;
}

void WindowPresenter::run_on_main_thread(const std::function<void()>& work) {
  if (windows_) {
    windows_->queue.run(work);
  } else {
    work();
  }
}

void WindowPresenter::present_windows(vm::Interpreter* interpreter) {
  if (!composer_ || !windows_) return;
  // Copied each presentation so that serve, on the main thread, applies the interpreter's current
  // choice.
  if (interpreter) windows_->suppress_screen_saver = interpreter->settings().suppress_screen_saver;
  const display::PresentState p = windows_->modes->present_state();
  display::WindowComposer::ViewState state;
  state.view = p.view;
  state.mode = p.mode;
  state.bilinear = p.bilinear;
  state.reserve = p.reserve;
  state.refused = p.refused;
  state.open = p.open;
  for (int i = 0; i < display::kWindowCount; ++i)
    state.repaint[static_cast<std::size_t>(i)] = windows_->modes->take_repaint(i);
  const bool movie = present_movie(state);
  // While the movie covers window 0, present_movie has already presented it, so the loop starts at
  // window 1.
  for (int i = movie ? 1 : 0; i < display::kWindowCount; ++i) {
    auto frame = composer_->frame_for(i, state);
    if (!frame) continue;
    // The overlay runs only on frames that carry pixels, before either route.
    if (overlay_ && frame->pixels != nullptr) overlay_(i, *frame);
    // SDL's video calls stay on the main thread.
    if (flags_.frame_thread)
      windows_->mailbox.publish(i, *frame);
    else
      platform_.video().present(i, *frame);
  }
  // exchange clears the flag, so one key press gives one screenshot, taken from this
  // presentation's window 0 picture.
  if (windows_->screenshot_wanted.exchange(false)) write_key_screenshot();
}

// The screenshot key: window 0's picture at the game's size as a PNG in
// the pictures folder, never over an existing file.
void WindowPresenter::write_key_screenshot() {
  // Reached only from present_windows, which has already checked composer_.
  const image::PixelImage* picture = composer_->picture(0);
  if (picture == nullptr) return;
  const std::vector<std::uint8_t> png = display::encode_png_rgb(*picture);
  const std::string folder = pictures_folder(platform_.environment());
  if (png.empty() || !platform::make_directories(folder)) return;
  const std::string stem = platform::join_path(folder, screenshot_stem());
  std::string path = stem + ".png";
  // Suffixes -2, -3 and so on are tried while the previous name exists as a regular file. For
  // example, with stem.png and stem-2.png present, stem-3.png is written.
  for (int n = 2; platform::is_regular_file(path) && n < 1000; ++n)
    path = stem + "-" + std::to_string(n) + ".png";
  if (platform::write_file_atomic(path, png))
    std::fprintf(stderr, "mireta: screenshot saved as %s\n", path.c_str());
  else
    std::fprintf(stderr, "mireta: could not write %s\n", path.c_str());
}

void WindowPresenter::note_screenshot_key(int virtual_key, bool down) {
  // A screenshot_key of 0 never matches, so 0 turns the key off; only presses count, not releases.
  if (windows_ && down && virtual_key != 0 && virtual_key == windows_->options.screenshot_key)
    windows_->screenshot_wanted = true;
}

// The running play timers skip the time spent paused. Once per frame, and
// again while paused.
void WindowPresenter::check_inactive_pause(vm::Interpreter* interpreter) {
  if (!interpreter || !windows_) return;
  vm::EngineSettings& s = interpreter->settings();
  vm::PlayTimers& timers = interpreter->timers();
  const bool active = windows_->main_window_active.load();
  // The active state is read atomically from the main thread's focus events and published to the
  // scripts first.
  s.window_active = active ? 1 : 0;
  display::InactivePause pause;
  pause.run_when_inactive = s.run_when_inactive;
  pause.paused = s.paused;
  pause.pause_start = windows_->pause_start;
  // Play timers 1-4 are the time bases; their running bytes the compensation.
  for (int k = 0; k < display::InactivePause::kTimeBases; ++k) {
    // Timer index 0 is left out. Indices 1 to kTimeBases are copied in, and only the time bases
    // are written back after the check, not the compensation.
    pause.time_bases[k] = timers.base[static_cast<std::size_t>(k) + 1];
    pause.compensation[k] = timers.running[static_cast<std::size_t>(k) + 1];
  }
  // check may change paused, pause_start and the time bases; all three are stored back below, so
  // pause_start carries across frames.
  pause.check(active, clock_.now_ms());
  s.paused = pause.paused;
  windows_->pause_start = pause.pause_start;
  for (int k = 0; k < display::InactivePause::kTimeBases; ++k)
    timers.base[static_cast<std::size_t>(k) + 1] = pause.time_bases[k];
}

// Nobody waits for window requests any more, and full screen is left before
// the windows go.
void WindowPresenter::stop() {
  if (!windows_) return;
  // Closing the queue and stopping the beat come before leaving full screen.
  windows_->queue.close();
  windows_->pump_beat.stop();
  windows_->modes->set_screen_mode(0);
}

}  // namespace mireta
