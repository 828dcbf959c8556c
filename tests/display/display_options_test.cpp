/*
 * Checks the display options: their defaults, the parsing of a key = value text into options plus
 * one error string per bad line, and the screenshot-key names that apply_display_option accepts. A
 * bad line records its error and leaves the earlier value in place, and a refused key name leaves
 * the default screenshot key.
 */
#include "display/display_options.h"

#include <gtest/gtest.h>

namespace mireta::display {
namespace {

TEST(DisplayOptions, DefaultsKeepTheGamesBehaviour) {
  const DisplayOptions d;
  EXPECT_EQ(d.scaling, ScalingChoice::kOriginal);
  EXPECT_EQ(d.filter, ScalingFilter::kSettings);
  // Under kSettings, smooth_scaling follows its second argument.
  EXPECT_TRUE(smooth_scaling(d.filter, true));
  EXPECT_FALSE(smooth_scaling(d.filter, false));
}

TEST(DisplayOptions, ConfigurationFile) {
  std::vector<std::string> errors;
  const DisplayOptions o = parse_display_config(
      "# player choices\n"
      "scaling = Integer\n"
      "\n"
      "filter=nearest\r\n"
      "screenshot-key = f5\n"
      "scaling = sideways\n"
      "volume = 3\n"
      "just words\n",
      errors);
  EXPECT_EQ(o.scaling, ScalingChoice::kInteger);
  EXPECT_EQ(o.filter, ScalingFilter::kNearest);
  // Lower-case f5 is accepted and gives 116.
  EXPECT_EQ(o.screenshot_key, 116);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "line 6: scaling must be original, integer or stretch",
                        "line 7: unknown setting 'volume'", "line 8: expected key = value"}));
}

TEST(DisplayOptions, ScreenshotKeys) {
  struct Case {
    const char* name;
    int vk;
  };
  const Case cases[] = {{"F1", 112}, {"F24", 135}, {"PrintScreen", 44}, {"none", 0},  {"F25", -1},
                        {"F0", -1},  {"F", -1},    {"F1x", -1},         {"Enter", -1}};
  for (const Case& c : cases) {
    DisplayOptions o;
    const std::string error = apply_display_option(o, "screenshot-key", c.name);
    if (c.vk < 0) {
      EXPECT_FALSE(error.empty()) << c.name;
      // A refused name leaves the default of 123.
      EXPECT_EQ(o.screenshot_key, 123) << c.name;
    } else {
      EXPECT_EQ(o.screenshot_key, c.vk) << c.name;
    }
  }
}

}  // namespace
}  // namespace mireta::display
