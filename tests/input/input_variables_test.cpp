/*
 * Checks input_variable, which turns a system variable number and an element index into an
 * input-table part and entry. The parts are held frames, press count or entry number. Some numbers
 * name an entry directly, some name a key-map byte and translate it through the map, and some
 * number joystick entries. Unknown numbers and impossible element indices give nullopt.
 */
#include <gtest/gtest.h>

#include "vm/input_variables.h"

namespace mireta::vm {
namespace {

TEST(InputVariables, NumbersNameTheirEntries) {
  KeyMap map{};
  // Each byte holds 255 minus its index, so the entry shows which byte was read: byte 0 gives 255
  // and byte 128 gives 127.
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(255 - i);
  using P = InputVariable::Part;
  struct Case {
    std::uint32_t v;
    std::uint64_t e;
    std::optional<InputVariable> expect;
  };
  auto at = [](P p, std::int64_t entry) { return std::optional<InputVariable>({p, entry}); };
  // For 147-275 the element is ignored and the variable number picks the byte: 147 reads byte 0
  // even with element 9.
  const Case cases[] = {
      {144, 0, std::nullopt},  // entry 0 is not reachable through 144
      {144, 7, at(P::kHeldFrames, 7)},
      {144, 5000, at(P::kHeldFrames, 5000)},  // beyond the table: ignored by it
      {147, 9, at(P::kHeldFrames, 255)},      // key-map byte 0
      {275, 0, at(P::kHeldFrames, 127)},      // key-map byte 128
      {276, 2, at(P::kHeldFrames, 384 + 72)},
      {279, 0, at(P::kHeldFrames, 387)},
      {280, 33, at(P::kHeldFrames, 388 + 36 + 1)},
      {281, 0, at(P::kPressCount, 255)},
      {409, 0, at(P::kPressCount, 127)},  // key-map byte 128 (writes only)
      {410, 15, at(P::kPressCount, 384 + 540)},
      {414, 511, at(P::kPressCount, 388 + 36 * 15 + 31)},
      {415, 0, at(P::kEntryNumber, 255)},
      {542, 0, at(P::kEntryNumber, 128)},  // key-map byte 127
      {543, 1, at(P::kEntryNumber, 420)},
      {547, 0, at(P::kEntryNumber, 388)},
      {143, 0, std::nullopt},
      {145, 0, std::nullopt},
      {548, 0, std::nullopt},
      {276, std::uint64_t{1} << 40, std::nullopt},  // no such element index
  };
  for (const Case& c : cases) {
    const auto got = input_variable(c.v, c.e, map);
    ASSERT_EQ(got.has_value(), c.expect.has_value()) << c.v << "[" << c.e << "]";
    if (!got) continue;
    EXPECT_EQ(got->part, c.expect->part) << c.v;
    EXPECT_EQ(got->entry, c.expect->entry) << c.v << "[" << c.e << "]";
  }
}

}  // namespace
}  // namespace mireta::vm
