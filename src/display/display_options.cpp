#include "display/display_options.h"

#include <cctype>
#include <charconv>

#include "base/ascii.h"

namespace mireta::display {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// F1 .. F24 are virtual keys 112 .. 135; print screen is 44.
int key_number(std::string_view name) {
  if (ascii::equal_ignoring_case(name, "none")) return 0;
  if (ascii::equal_ignoring_case(name, "PrintScreen")) return 44;
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return -1;
  int n = 0;
  const char* end = name.data() + name.size();
  auto [p, ec] = std::from_chars(name.data() + 1, end, n);
  if (ec != std::errc{} || p != end || n < 1 || n > 24) return -1;
  return 111 + n;
}

}  // namespace

std::string apply_display_option(DisplayOptions& options, std::string_view key,
                                 std::string_view value) {
  if (key == "scaling") {
    if (ascii::equal_ignoring_case(value, "original"))
      options.scaling = ScalingChoice::kOriginal;
    else if (ascii::equal_ignoring_case(value, "integer"))
      options.scaling = ScalingChoice::kInteger;
    else if (ascii::equal_ignoring_case(value, "stretch"))
      options.scaling = ScalingChoice::kStretch;
    else
      return "scaling must be original, integer or stretch";
  } else if (key == "filter") {
    if (ascii::equal_ignoring_case(value, "settings"))
      options.filter = ScalingFilter::kSettings;
    else if (ascii::equal_ignoring_case(value, "nearest"))
      options.filter = ScalingFilter::kNearest;
    else if (ascii::equal_ignoring_case(value, "smooth"))
      options.filter = ScalingFilter::kSmooth;
    else
      return "filter must be settings, nearest or smooth";
  } else if (key == "screenshot-key") {
    const int vk = key_number(value);
    if (vk < 0) return "screenshot-key must be F1 to F24, PrintScreen or none";
    options.screenshot_key = vk;
  } else {
    return "unknown setting '" + std::string(key) + "'";
  }
  return {};
}

DisplayOptions parse_display_config(std::string_view text, std::vector<std::string>& errors) {
  DisplayOptions options;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    std::string error =
        eq == std::string_view::npos
            ? std::string("expected key = value")
            : apply_display_option(options, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    if (!error.empty()) errors.push_back("line " + std::to_string(line_number) + ": " + error);
  }
  return options;
}

bool smooth_scaling(ScalingFilter filter, bool settings_bilinear) {
  switch (filter) {
    case ScalingFilter::kNearest:
      return false;
    case ScalingFilter::kSmooth:
      return true;
    case ScalingFilter::kSettings:
      break;
  }
  return settings_bilinear;
}

}  // namespace mireta::display
