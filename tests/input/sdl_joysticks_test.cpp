// Sticks through SDL with virtual devices (no hardware, no display).
#include <gtest/gtest.h>

#include <SDL.h>

#include "input/joystick_reading.h"
#include "platform/sdl_joysticks.h"

namespace mireta::platform {
namespace {

// SDL controller buttons map to stick button bits: A to bit 0, Y to 3, left shoulder to 4, back to
// 6, start to 7 and right stick to 9. D-pad buttons set only hat bits.
TEST(ControllerButtons, MapToTheStickLayout) {
  struct Case {
    std::uint32_t pressed;  // bit i: SDL controller button i
    std::uint32_t buttons;
    std::uint8_t hat;
  };
  const Case cases[] = {
      {1u << SDL_CONTROLLER_BUTTON_A, 1u << 0, 0},
      {1u << SDL_CONTROLLER_BUTTON_Y, 1u << 3, 0},
      {1u << SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1u << 4, 0},
      {1u << SDL_CONTROLLER_BUTTON_BACK, 1u << 6, 0},
      {1u << SDL_CONTROLLER_BUTTON_START, 1u << 7, 0},
      {1u << SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1u << 9, 0},
      {1u << SDL_CONTROLLER_BUTTON_DPAD_UP, 0, kHatUp},
      {(1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN) | (1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT), 0,
       kHatDown | kHatLeft},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controller_button_bits(c.pressed), c.buttons) << c.pressed;
    EXPECT_EQ(controller_hat(c.pressed), c.hat) << c.pressed;
  }
}

class VirtualStick : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test makes its own joysticks, and TearDown calls SDL_Quit, so the virtual devices of
    // one test never reach the next.
    sticks_ = make_sdl_joysticks();
    ASSERT_NE(sticks_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    sticks_.reset();
    SDL_Quit();
  }
  // A plain stick: 2 axes, 32 buttons, a hat.
  SDL_Joystick* attach() {
    // Matches the plain stick in the comment above: 2 axes, 32 buttons and 1 hat, no hardware
    // needed.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 32, 1);
    EXPECT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(device);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    return j;
  }
  int read() { return sticks_->read(states_); }

  std::unique_ptr<Joysticks> sticks_;
  JoystickStates states_{};
};

TEST_F(VirtualStick, AxesButtonsHatAndAttachState) {
  // With nothing attached, both detect and read report 0 sticks.
  EXPECT_EQ(sticks_->detect(), 0);
  EXPECT_EQ(read(), 0);
  SDL_Joystick* j = attach();  // plugged in after start-up
  // A stick attached after start-up is picked up by the next read.
  ASSERT_EQ(read(), 1);
  EXPECT_TRUE(states_[0].attached);
  EXPECT_EQ(input::reading_from_stick(states_[0]).x, 0x7FFFu);  // resting: centred
  SDL_JoystickSetVirtualAxis(j, 0, -32768);
  SDL_JoystickSetVirtualAxis(j, 1, 32767);
  SDL_JoystickSetVirtualButton(j, 0, 1);
  SDL_JoystickSetVirtualButton(j, 31, 1);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_UP);
  read();
  const input::JoystickReading r = input::reading_from_stick(states_[0]);
  EXPECT_EQ(r.x, 0u);
  EXPECT_EQ(r.y, 0u);  // the hat's up wins over the axis
  EXPECT_EQ(r.buttons, (1u << 0) | (1u << 31));
  SDL_JoystickClose(j);
  // Detaching device 0 keeps its slot counted but unattached; attaching again fills the same slot.
  SDL_JoystickDetachVirtual(0);
  EXPECT_EQ(read(), 1);  // the slot stays, unplugged
  EXPECT_FALSE(states_[0].attached);
  SDL_Joystick* again = attach();  // plugged in again: back in its slot
  EXPECT_EQ(read(), 1);
  EXPECT_TRUE(states_[0].attached);
  SDL_JoystickClose(again);
}

}  // namespace
}  // namespace mireta::platform
