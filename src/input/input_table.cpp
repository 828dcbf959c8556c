/*
 * Runs one edge machine per entry of the input table. set_raw and clear_raw store each entry's raw
 * byte. run_edge turns that byte into a signed frame counter and a press count. A positive counter
 * is the frames held and a negative one the frames since release. set_held_frames and
 * set_press_count let scripts overwrite the counters, and set_held_frames only accepts values that
 * agree with the entry's edge state.
 */
#include "input/input_table.h"

#include <limits>

namespace mireta::input {

// The ranges add up to exactly 117 codes, which fills the array. Any extra code would write past
// its end, so the array size must change with the ranges.
const std::array<std::uint8_t, 117> kListedKeys = [] {
  std::array<std::uint8_t, 117> keys{};
  std::size_t n = 0;
  auto add = [&](int from, int to) {
    for (int k = from; k <= to; ++k) keys[n++] = static_cast<std::uint8_t>(k);
  };
  add(8, 9);
  add(13, 13);
  add(16, 19);
  add(27, 27);
  add(32, 40);
  add(44, 57);
  add(65, 90);
  add(96, 135);
  add(144, 145);
  add(160, 165);
  add(186, 192);
  add(219, 222);
  add(226, 226);
  return keys;
}();

void InputTable::set_held_frames(int e, std::int64_t value) {
  if (!in_range(e)) return;
  const bool down = state_[idx(e)] == 2;
  // A counter's sign must match the state: positive only while down (state 2), negative only while
  // up. For example, storing -5 while the entry is down stores 0, and the next run_edge then
  // counts up from 0.
  if ((value > 0 && !down) || (value < 0 && down)) value = 0;
  held_[idx(e)] = value;
}

namespace {

// Scripts may store any value into a counter: counting stops at the ends
// of the range instead of overflowing.
std::int64_t step(std::int64_t v, int by) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (by > 0) return v == kMax ? v : v + 1;
  return v == kMin ? v : v - 1;
}

}  // namespace

void InputTable::run_edge(int e) {
  if (!in_range(e)) return;
  const std::size_t i = idx(e);
  // state_ holds only 0 (up) or 2 (down), and raw_ >> 7 is 1 only for kDown, because set_raw
  // stores nothing else. The sum picks the case: 0 means still up and the counter goes further
  // negative; 1 is a new press, which sets the counter to 1 and adds a press; 2 is a release,
  // which sets -1; 3 means still down and the counter grows.
  switch (state_[i] + (raw_[i] >> 7)) {
    case 0:
      held_[i] = step(held_[i], -1);
      break;
    case 1:
      held_[i] = 1;
      state_[i] = 2;
      presses_[i] = step(presses_[i], 1);
      break;
    case 2:
      held_[i] = -1;
      state_[i] = 0;
      break;
    default:
      held_[i] = step(held_[i], 1);
      break;
  }
}

}  // namespace mireta::input
