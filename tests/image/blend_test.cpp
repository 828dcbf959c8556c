// Blend modes against hand-computed values, the members with their own
// arithmetic, table wiring, and the packed set against the plain set.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/blend_tables.h"
#include "image/pixel_routines.h"

namespace mireta::image {
namespace {

// One mode applied to destination byte d and source byte s, with the value it must give.
struct ModeCase {
  int mode, d, s, expected;
};

TEST(BlendModes, HandComputedValues) {
  // Traced examples: add clamps 200 + 100 to 255; subtract keeps source minus destination and
  // stops at 0; divide fits source / destination x 255 truncated, with 0/0 giving 0 and 5/0 giving
  // 255; linear burn gives 200 + 100 - 255 = 45; hard light mirrors overlay with d and s swapped.
  const ModeCase cases[] = {
      {kNormal, 10, 200, 200},
      {kAdd, 200, 100, 255},
      {kAdd, 20, 30, 50},
      {kSubtract, 200, 10, 0},
      {kSubtract, 10, 200, 190},
      {kMultiply, 255, 128, 128},
      {kMultiply, 100, 100, 39},
      {kDivide, 0, 5, 255},
      {kDivide, 0, 0, 0},
      {kDivide, 200, 100, 127},
      {kDivide, 10, 200, 255},
      {kScreen, 100, 100, 161},
      {kLighten, 10, 20, 20},
      {kDarken, 10, 20, 10},
      {kDifference, 10, 200, 190},
      {kExclusion, 100, 100, 122},
      {kOverlay, 128, 77, 77},
      {kOverlay, 64, 100, 50},
      {kOverlay, 200, 100, 186},
      {kColourDodge, 100, 255, 255},
      {kColourDodge, 100, 0, 100},
      {kColourDodge, 100, 128, 200},
      {kColourBurn, 255, 0, 255},
      {kColourBurn, 100, 0, 0},
      {kColourBurn, 200, 255, 200},
      {kLinearBurn, 100, 100, 0},
      {kLinearBurn, 200, 100, 45},
      {kHardLight, 77, 128, 77},
      {kHardLight, 100, 64, 50},
      {kVividLight, 100, 0, 0},
      {kVividLight, 100, 255, 255},
      {kVividLight, 200, 100, 184},
      {kVividLight, 100, 200, 231},
      {kLinearLight, 100, 200, 244},
      {kLinearLight, 10, 10, 0},
      {kPinLight, 100, 20, 40},
      {kPinLight, 10, 100, 10},
      {kPinLight, 100, 200, 145},
      {kPinLight, 200, 200, 200},
      // Soft light, W3C definition: black over white and white over black keep the backdrop.
      {kSoftLight, 255, 0, 255},
      {kSoftLight, 0, 255, 0},
      {kSoftLight, 128, 128, 128},
      {kSoftLight, 64, 255, 128},
      {kSoftLight, 128, 0, 64},
  };
  // Each case is checked against both the direct function and the prebuilt table, so the two must
  // agree at these points.
  const BlendTables& t = blend_tables();
  for (const auto& c : cases) {
    EXPECT_EQ(blend_function(c.mode, c.d, c.s), c.expected)
        << "mode " << c.mode << " d " << c.d << " s " << c.s;
    EXPECT_EQ(t.f(c.mode, c.d, c.s), c.expected) << "table of mode " << c.mode;
  }
}

using Pixels = std::vector<std::uint8_t>;
// Reads pixel i with memcpy in host order; of writes each value low byte first, so the two agree
// on a little-endian host and the top byte is alpha.
std::uint32_t px(const Pixels& p, std::size_t i) {
  std::uint32_t v;
  std::memcpy(&v, p.data() + 4 * i, 4);
  return v;
}
Pixels of(std::initializer_list<std::uint32_t> values) {
  Pixels p;
  for (std::uint32_t v : values)
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return p;
}

// Runs each test once for every routine set that all_sets returns.
class RoutineSets : public ::testing::TestWithParam<const PixelRoutines*> {};

TEST_P(RoutineSets, ModeZeroMembers) {
  const PixelRoutines& r = *GetParam();
  Pixels d = of({0x11223344, 0x00000000, 0x80808080}), s = of({0xAABBCCDD, 0x7FFFFFFF, 0xFF000000});
  // A row routine takes destination, source, opacity and a length in bytes, so d.size() covers all
  // three pixels.
  r.row(RowTable::kPlain, 0, 256)(d.data(), s.data(), 256, d.size());
  EXPECT_EQ(d, s);  // copies exactly, alpha included
  d = of({0x11223344, 0x00000000, 0x80808080});
  s = of({0x00FFFFFF, 0x7FFFFFFF, 0xFF102030});
  r.row(RowTable::kAlpha, 0, 256)(d.data(), s.data(), 256, d.size());
  EXPECT_EQ(px(d, 0), 0x11223344u);           // alpha 0 leaves the destination
  EXPECT_EQ(px(d, 1) & 0xFFFFFF, 0x7F7F7Fu);  // (255 x 128) >> 8
  EXPECT_EQ(px(d, 2), 0xFF102030u);           // alpha 255 gives the source
  // White over black at opacity 0, 128 and 256 gives 0, 0x7F in every byte including alpha, and
  // full white, so 256 is full strength.
  for (int a : {0, 128, 256}) {
    Pixels dc = of({0x00000000}), sc = of({0xFFFFFFFF});
    r.blend_const(dc.data(), sc.data(), a, 4);
    EXPECT_EQ(px(dc, 0), a == 0 ? 0u : a == 128 ? 0x7F7F7F7Fu : 0xFFFFFFFFu) << a;
  }
}

TEST_P(RoutineSets, GenericVariantsKeepDestinationAlphaAndMaskThreshold) {
  const PixelRoutines& r = *GetParam();
  std::vector<std::int32_t> mask_table(256);
  // An identity mask table, so each mask pixel's low byte is its own weight: 1 for the first
  // pixel, 255 for the second.
  for (int i = 0; i < 256; ++i) mask_table[i] = i;
  const Pixels mask = of({0x00000001, 0x000000FF});
  Pixels d = of({0x40C8C8C8, 0x40C8C8C8}), s = of({0x00000000, 0xFF646464});
  // With the alpha table, a source alpha of 255 still leaves the destination alpha at 0x40.
  r.row(RowTable::kAlpha, kMultiply, 256)(d.data(), s.data(), 256, d.size());
  EXPECT_EQ(px(d, 0), 0x40C8C8C8u);  // transparent source: unchanged in every mode
  EXPECT_EQ(px(d, 1) >> 24, 0x40u);
  d = of({0x40C8C8C8, 0x40C8C8C8});
  r.masked_row(RowTable::kMask, kMultiply, 256)(d.data(), s.data(), mask.data(), mask_table.data(),
                                                d.size());
  EXPECT_EQ(px(d, 0), 0x40C8C8C8u);  // mask 1: untouched
  EXPECT_EQ(px(d, 1), 0x404E4E4Eu);  // 200 + floor((78 - 200) x 255 / 256)
  d = of({0x40C8C8C8});
  // At opacity 128 with source 0xFF646464: colour 100 - 200 clamps to 0, then 200 + (0 - 200) x
  // 128 / 256 = 100; alpha 255 - 64 = 191, then 64 + (191 - 64) x 128 >> 8 = 127.
  r.row(RowTable::kPlain, kSubtract, 128)(d.data(), s.data() + 4, 128, 4);
  EXPECT_EQ(px(d, 0), 0x7F646464u);  // PLAIN-a touches alpha too
}

TEST_P(RoutineSets, OutOfRangeModeDrawsAsNormal) {
  const PixelRoutines& r = *GetParam();
  // Modes past the table (19, 255, 40) give mode 0's routine, whichever table and opacity are
  // asked for.
  EXPECT_EQ(r.row(RowTable::kPlain, 19, 256), r.row(RowTable::kPlain, 0, 256));
  EXPECT_EQ(r.row(RowTable::kAlpha, 255, 100), r.row(RowTable::kAlpha, 0, 100));
  EXPECT_EQ(r.masked_row(RowTable::kMaskAlpha, 40, 256), r.mask_alpha[0]);
  // Every plain, alpha and mask entry must be filled, but mask_alpha is checked only at even
  // indexes.
  for (int i = 0; i < kRowTableSize; ++i) {
    EXPECT_NE(r.plain[i], nullptr) << i;
    EXPECT_NE(r.alpha[i], nullptr) << i;
    EXPECT_NE(r.mask[i], nullptr) << i;
    if (i % 2 == 0) {
      EXPECT_NE(r.mask_alpha[i], nullptr) << i;
    }
  }
}

TEST_P(RoutineSets, OverAlphaWithBothAlphasZeroKeepsColour) {
  const PixelRoutines& r = *GetParam();
  Pixels d = of({0x00123456, 0x80FF0000}), s = of({0x00ABCDEF, 0x800000FF});
  r.over_alpha(d.data(), s.data(), d.size());
  EXPECT_EQ(px(d, 0), 0x00123456u);
  EXPECT_EQ(px(d, 1) >> 24, 0xC0u);  // 128 + 128 - 64
  Pixels d2 = of({0x00123456}), s2 = of({0x00ABCDEF});
  // The constant-opacity form keeps the colour too when both alphas are zero.
  r.over_alpha_const(d2.data(), s2.data(), 100, 4);
  EXPECT_EQ(px(d2, 0), 0x00123456u);
}

// The plain set always comes first, then the packed set, and the wide set only where wide_routines
// returns one.
std::vector<const PixelRoutines*> all_sets() {
  std::vector<const PixelRoutines*> sets = {&plain_routines(), &packed_routines()};
  if (wide_routines() != nullptr) sets.push_back(wide_routines());
  return sets;
}

// Each instance is named after the set's name field.
INSTANTIATE_TEST_SUITE_P(Sets, RoutineSets, ::testing::ValuesIn(all_sets()),
                         [](const auto& p) { return std::string(p.param->name); });

// ---- packed set against plain set ----

struct Rows {
  Pixels d, s, m;
};

// Each buffer holds the row plus the start shift plus 16 spare bytes, so shifted rows stay inside
// it.
Rows random_rows(std::mt19937& rng, std::size_t pixels, std::size_t shift) {
  Rows r;
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 3);
  for (Pixels* p : {&r.d, &r.s, &r.m}) {
    p->resize(4 * pixels + shift + 16);
    for (auto& b : *p) b = static_cast<std::uint8_t>(byte(rng));
  }
  // Alpha runs of 0 and 255 reach the packed set's shortcuts.
  for (std::size_t i = 0; i < pixels; ++i) {
    // pick gives 0 to 3, so about half the source alphas are forced to 0 or 255 and the rest stay
    // random.
    const int k = pick(rng);
    if (k < 2) r.s[shift + 4 * i + 3] = k == 0 ? 0 : 255;
  }
  return r;
}

class PackedSet : public ::testing::TestWithParam<const PixelRoutines*> {};

TEST_P(PackedSet, EveryRoutineGivesThePlainBytes) {
  const PixelRoutines& plain = plain_routines();
  const PixelRoutines& packed = *GetParam();
  // A ramp as the compositor builds it, and entries beyond it (negative, and
  // above 256 for a few mask values) that the routines must take as they come.
  std::vector<std::int32_t> mask_table(256), wild_table(256);
  for (int i = 0; i < 256; ++i) {
    // (i x 257) >> 8 maps 0 to 0 and 255 to 256, so the ramp reaches full weight; in wild_table
    // multiples of 61 jump past 300 and values below 100 go negative.
    mask_table[i] = (i * 257) >> 8;
    wild_table[i] = i % 61 == 0 ? 300 + i : 2 * i - 200;
  }
  std::mt19937 rng(7);
  // Opacities cover both ends, 0 and 256, and the neighbours of 128 and 256.
  const int opacities[] = {0, 1, 77, 127, 128, 129, 200, 255, 256};
  for (std::size_t pixels = 1; pixels <= 67; ++pixels) {
    // Shifts 0 to 3 start rows at every byte offset modulo 4.
    const std::size_t shift = pixels % 4;  // misaligned starts
    const std::size_t n = 4 * pixels;
    const Rows rows = random_rows(rng, pixels, shift);
    // Both sets run on copies of one destination and the whole buffer is compared, spare bytes
    // included, so a write past n shows up too.
    auto check = [&](const char* what, int index, auto run) {
      Pixels a = rows.d, b = rows.d;
      run(plain, a.data() + shift);
      run(packed, b.data() + shift);
      ASSERT_EQ(a, b) << what << " " << index << " pixels " << pixels;
    };
    const std::uint8_t* s = rows.s.data() + shift;
    const std::uint8_t* m = rows.m.data() + shift;
    for (int a : opacities) {
      for (int e = 0; e < kRowTableSize; ++e) {
        check("plain", e, [&](const PixelRoutines& r, std::uint8_t* d) { r.plain[e](d, s, a, n); });
        check("alpha", e, [&](const PixelRoutines& r, std::uint8_t* d) { r.alpha[e](d, s, a, n); });
      }
      check("add_const", a,
            [&](const PixelRoutines& r, std::uint8_t* d) { r.add_const(d, s, a, n); });
      check("crossfade", a,
            [&](const PixelRoutines& r, std::uint8_t* d) { r.crossfade(d, m, s, a, n); });
      check("over_alpha_const", a,
            [&](const PixelRoutines& r, std::uint8_t* d) { r.over_alpha_const(d, s, a, n); });
      check("over_alpha_faded", a,
            [&](const PixelRoutines& r, std::uint8_t* d) { r.over_alpha_faded(d, s, a, n); });
      check("over_alpha_scaled", a,
            [&](const PixelRoutines& r, std::uint8_t* d) { r.over_alpha_scaled(d, s, a, 200, n); });
    }
    for (int e = 0; e < kRowTableSize; ++e) {
      check("mask", e, [&](const PixelRoutines& r, std::uint8_t* d) {
        r.mask[e](d, s, m, mask_table.data(), n);
      });
      check("mask, wild table", e, [&](const PixelRoutines& r, std::uint8_t* d) {
        r.mask[e](d, s, m, wild_table.data(), n);
      });
      if (e % 2 == 0)
        check("mask_alpha", e, [&](const PixelRoutines& r, std::uint8_t* d) {
          r.mask_alpha[e](d, s, m, mask_table.data(), n);
        });
    }
    check("fill_pixels", 0,
          [&](const PixelRoutines& r, std::uint8_t* d) { r.fill_pixels(d, n, 0x12345678); });
    check("fill_bytes", 0,
          [&](const PixelRoutines& r, std::uint8_t* d) { r.fill_bytes(d, n, 0x1AB); });
    check("fill_zero", 0, [&](const PixelRoutines& r, std::uint8_t* d) { r.fill_zero(d, n); });
    check("over_alpha", 0, [&](const PixelRoutines& r, std::uint8_t* d) { r.over_alpha(d, s, n); });
    check("add_alpha", 0, [&](const PixelRoutines& r, std::uint8_t* d) { r.add_alpha(d, s, n); });
    check("average_2x2", 0,
          [&](const PixelRoutines& r, std::uint8_t* d) { r.average_2x2(d, s, 8, pixels / 2); });
  }
}

// Every (d, s) pair of every mode, full and part opacity, without and with
// the source alpha: a row of 65,536 pixels whose bytes hold one pair each.
TEST_P(PackedSet, EveryModeGivesThePlainBytesForEveryPair) {
  const PixelRoutines& plain = plain_routines();
  const PixelRoutines& packed = *GetParam();
  constexpr std::size_t kPairs = 65536;
  // Pixel i holds d = i's low byte and s = its high byte in every colour channel, so the row
  // covers all 65,536 pairs.
  Pixels d(4 * kPairs), s(4 * kPairs);
  for (std::size_t i = 0; i < kPairs; ++i) {
    for (int c = 0; c < 4; ++c) {
      d[4 * i + c] = static_cast<std::uint8_t>(i);
      s[4 * i + c] = static_cast<std::uint8_t>(i >> 8);
    }
    // 7 is odd, so i x 7 modulo 256 runs through every alpha, 0 and 255 among them.
    s[4 * i + 3] = static_cast<std::uint8_t>(i * 7);  // varied alpha, also 0 and 255
  }
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    for (int opacity : {256, 255, 128, 77, 0}) {
      for (RowTable table : {RowTable::kPlain, RowTable::kAlpha}) {
        Pixels a = d, b = d;
        plain.row(table, mode, opacity)(a.data(), s.data(), opacity, a.size());
        packed.row(table, mode, opacity)(b.data(), s.data(), opacity, b.size());
        // Bytes are compared one at a time so a failure reports the mode, opacity, table, pair and
        // channel.
        for (std::size_t i = 0; i < a.size(); ++i)
          ASSERT_EQ(int(a[i]), int(b[i]))
              << "mode " << mode << " opacity " << opacity << " table " << int(table) << " d "
              << int(d[i]) << " s " << int(s[i]) << " byte " << i % 4;
      }
    }
  }
}

std::vector<const PixelRoutines*> packed_sets() {
  std::vector<const PixelRoutines*> sets = all_sets();
  // Drops the plain set, which all_sets always puts first, so each packed set is compared against
  // it.
  sets.erase(sets.begin());
  return sets;
}

INSTANTIATE_TEST_SUITE_P(Packed, PackedSet, ::testing::ValuesIn(packed_sets()),
                         [](const auto& p) { return std::string(p.param->name); });

TEST(Selection, FollowsTheSettings) {
  // The packed result is the wide set where it exists, otherwise the packed set.
  const PixelRoutines* packed = wide_routines() ? wide_routines() : &packed_routines();
  // With both flags false the plain set is chosen, either flag picks the packed one, and
  // kForcePlain or kForcePacked overrides the flags.
  EXPECT_EQ(&select_pixel_routines(false, false), &plain_routines());
  EXPECT_EQ(&select_pixel_routines(true, false), packed);
  EXPECT_EQ(&select_pixel_routines(false, true), packed);
  EXPECT_EQ(&select_pixel_routines(true, true, RoutineChoice::kForcePlain), &plain_routines());
  EXPECT_EQ(&select_pixel_routines(false, false, RoutineChoice::kForcePacked), packed);
}

}  // namespace
}  // namespace mireta::image
