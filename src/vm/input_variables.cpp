#include "vm/input_variables.h"

namespace mireta::vm {
namespace {

constexpr std::int64_t kJoystickBase = 384, kJoystickEntries = 36;
constexpr std::uint64_t kMaxElement = 0xFFFFFFFFu;

// The three groups: the key map part, then joystick e's up, down, left and
// right entries, then button (e mod 32) + 1 of joystick e div 32.
struct Group {
  std::uint32_t first;
  std::uint32_t mapped;  // key-map entries before the joystick part
  InputVariable::Part part;
};
constexpr Group kGroups[] = {
    {147, 129, InputVariable::Part::kHeldFrames},
    {281, 129, InputVariable::Part::kPressCount},
    {415, 128, InputVariable::Part::kEntryNumber},
};

std::int64_t joystick_entry(std::uint32_t k, std::uint64_t e) {
  const auto n = static_cast<std::int64_t>(e);
  if (k < 4) return kJoystickBase + kJoystickEntries * n + k;
  return kJoystickBase + 4 + kJoystickEntries * (n / 32) + n % 32;
}

}  // namespace

std::optional<InputVariable> input_variable(std::uint32_t v, std::uint64_t e, const KeyMap& map) {
  if (v == 144) {
    if (e == 0 || e > kMaxElement) return std::nullopt;
    return InputVariable{InputVariable::Part::kHeldFrames, static_cast<std::int64_t>(e)};
  }
  for (const Group& g : kGroups) {
    if (v < g.first || v > g.first + g.mapped + 4) continue;
    const std::uint32_t o = v - g.first;
    if (o < g.mapped) return InputVariable{g.part, map[o]};
    if (e > kMaxElement) return std::nullopt;
    return InputVariable{g.part, joystick_entry(o - g.mapped, e)};
  }
  return std::nullopt;
}

}  // namespace mireta::vm
