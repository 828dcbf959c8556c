// The menus against one frame at 60 fps (16.7 ms): building a pop-up of
// the most menus a set holds (126 submenus of 20 items under the top menu)
// from the menu tree and drawing it the first time on a 1280 x 720
// picture; and the per-frame work of the cursor's auto-hide and of the
// menu bar's strip layout, beside copying one 1280 x 720 frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/menu_model.h"
#include "commands/menu_renderer.h"
#include "commands/menu_tracker.h"
#include "image/object_node.h"
#include "input/cursor_state.h"
#include "input/input_table.h"
#include "text/font_list.h"

namespace {

using namespace mireta;

constexpr int kWidth = 1280, kHeight = 720;

struct Tree {
  image::ObjectNode top;
  std::vector<std::unique_ptr<image::ObjectNode>> nodes;
  commands::MenuItems items;
  image::ObjectNode& add(image::ObjectNode& parent, bool group, std::string text) {
    nodes.push_back(std::make_unique<image::ObjectNode>());
    image::ObjectNode& n = *nodes.back();
    n.name = "n" + std::to_string(nodes.size());
    n.is_group = group ? 1 : 0;
    image::insert_child(parent, n, static_cast<std::int64_t>(nodes.size()));
    items.attach(n, std::move(text)).command_id = static_cast<std::int64_t>(nodes.size());
    return n;
  }
};

const text::FontList& fonts() {
  static const text::FontList list = text::FontList::enumerate(nullptr);
  return list;
}

void BM_PopupOfAFullSetBuiltAndFirstDrawn(benchmark::State& state) {
  Tree tree;
  for (int g = 0; g < 126; ++g) {
    image::ObjectNode& group = tree.add(tree.top, true, "Submenu " + std::to_string(g));
    for (int i = 0; i < 20; ++i)
      tree.add(group, false, "&Item " + std::to_string(i) + "\tCtrl+" + std::to_string(i));
  }
  commands::MenuLook look(&fonts());
  ui::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    commands::MenuSet set;
    const bool built = commands::build_popup(set, tree.top, tree.items);
    commands::MenuTracker tracker(set, 1, 10, 10, kWidth, kHeight, look.metrics(kHeight));
    if (look.font() != nullptr) commands::draw_menus(canvas, *look.font(), tracker);
    benchmark::DoNotOptimize(built);
    benchmark::DoNotOptimize(canvas.pixels().data());
  }
  state.counters["fonts"] = look.font() != nullptr ? 1 : 0;
}
BENCHMARK(BM_PopupOfAFullSetBuiltAndFirstDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CursorAutoHideAndStripLayoutPerFrame(benchmark::State& state) {
  input::CursorState cursor;
  std::uint8_t visible = 1, pending = 0;
  input::InputTable table;
  commands::Menu bar;
  for (const char* t : {"&Game", "&View", "&Settings", "&Help"}) {
    commands::MenuEntry e;
    e.text = t;
    bar.entries.push_back(e);
  }
  commands::MenuLook look(&fonts());
  std::uint32_t now = 0;
  for (auto _ : state) {
    now += 16;
    input::AutoHideInputs in;
    in.now = in.frame_time = now;
    benchmark::DoNotOptimize(input::update_cursor_auto_hide(cursor, {visible, pending}, table, in));
    const commands::MenuStrip strip =
        commands::lay_out_menu_strip(bar, kWidth, look.metrics(kHeight));
    benchmark::DoNotOptimize(commands::menu_strip_item_at(strip, 100, 5));
  }
}
BENCHMARK(BM_CursorAutoHideAndStripLayoutPerFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick: one frame's pixels copied once.
void BM_CopyOneFrame(benchmark::State& state) {
  std::vector<std::uint8_t> from(std::size_t{4} * kWidth * kHeight, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_CopyOneFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
