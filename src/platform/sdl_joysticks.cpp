// Sticks through SDL. Every call here belongs on the main thread.
#include "platform/sdl_joysticks.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace mireta::platform {
namespace {

// SDL controller button -> joystick button number (0: none).
constexpr std::array<std::uint8_t, SDL_CONTROLLER_BUTTON_MAX> kControllerButtons = [] {
  // Indexed by SDL controller button, holding the 1-based joystick button number. Unlisted
  // entries, such as the d-pad, stay 0 and are never reported as buttons. For example, START gives
  // 8, which becomes bit 7 of the mask.
  std::array<std::uint8_t, SDL_CONTROLLER_BUTTON_MAX> t{};
  t[SDL_CONTROLLER_BUTTON_A] = 1;
  t[SDL_CONTROLLER_BUTTON_B] = 2;
  t[SDL_CONTROLLER_BUTTON_X] = 3;
  t[SDL_CONTROLLER_BUTTON_Y] = 4;
  t[SDL_CONTROLLER_BUTTON_LEFTSHOULDER] = 5;
  t[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] = 6;
  t[SDL_CONTROLLER_BUTTON_BACK] = 7;
  t[SDL_CONTROLLER_BUTTON_START] = 8;
  t[SDL_CONTROLLER_BUTTON_LEFTSTICK] = 9;
  t[SDL_CONTROLLER_BUTTON_RIGHTSTICK] = 10;
  t[SDL_CONTROLLER_BUTTON_GUIDE] = 11;
  t[SDL_CONTROLLER_BUTTON_MISC1] = 12;
  t[SDL_CONTROLLER_BUTTON_PADDLE1] = 13;
  t[SDL_CONTROLLER_BUTTON_PADDLE2] = 14;
  t[SDL_CONTROLLER_BUTTON_PADDLE3] = 15;
  t[SDL_CONTROLLER_BUTTON_PADDLE4] = 16;
  t[SDL_CONTROLLER_BUTTON_TOUCHPAD] = 17;
  return t;
}();

bool pressed_bit(std::uint32_t pressed, int button) {
  return ((pressed >> button) & 1u) != 0;
}

// A slot is in use when stick is non-null. pad is null for devices opened through the plain
// joystick API. id is the SDL instance id that is_open matches against.
struct Slot {
  SDL_GameController* pad = nullptr;
  SDL_Joystick* stick = nullptr;  // the pad's own joystick, or the plain one
  SDL_JoystickID id = -1;
};

// Builds a mask with bit b set for each pressed SDL button b, then converts it. The shift relies
// on SDL_CONTROLLER_BUTTON_MAX staying within 32.
JoystickState read_pad(SDL_GameController* pad) {
  JoystickState s;
  s.attached = SDL_GameControllerGetAttached(pad) == SDL_TRUE;
  s.axis_x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  s.axis_y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  std::uint32_t pressed = 0;
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) != 0)
      pressed |= 1u << b;
  }
  s.buttons = controller_button_bits(pressed);
  s.hat = controller_hat(pressed);
  return s;
}

JoystickState read_stick(SDL_Joystick* stick) {
  JoystickState s;
  s.attached = SDL_JoystickGetAttached(stick) == SDL_TRUE;
  s.axis_x = SDL_JoystickGetAxis(stick, 0);
  s.axis_y = SDL_JoystickGetAxis(stick, 1);
  if (SDL_JoystickNumHats(stick) > 0) s.hat = SDL_JoystickGetHat(stick, 0);
  const int buttons = SDL_JoystickNumButtons(stick);
  // Buttons past the 32nd do not fit the mask and are not reported.
  for (int b = 0; b < buttons && b < 32; ++b) {
    if (SDL_JoystickGetButton(stick, b) != 0) s.buttons |= 1u << b;
  }
  return s;
}

class SdlJoysticks final : public Joysticks {
 public:
  SdlJoysticks() = default;
  ~SdlJoysticks() override {
    // Each slot is closed before the Quit that pairs with the init in make_sdl_joysticks.
    for (Slot& s : slots_) close(s);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  SdlJoysticks(const SdlJoysticks&) = delete;
  SdlJoysticks& operator=(const SdlJoysticks&) = delete;

  int detect() override {
    open_new();
    // Counts every device SDL sees, which can exceed the number of slots.
    return SDL_NumJoysticks() > 0 ? SDL_NumJoysticks() : 0;
  }

  int read(JoystickStates& out) override {
    // Refreshes stick state even when no event pump has run since the last read.
    SDL_JoystickUpdate();
    bool detached = false;
    for (Slot& s : slots_) {
      if (s.stick != nullptr && SDL_JoystickGetAttached(s.stick) != SDL_TRUE) {
        close(s);
        detached = true;
      }
    }
    // Rescans after a detach or when the device count has changed since the last scan, so new
    // devices land in free slots.
    if (detached || SDL_NumJoysticks() != devices_seen_) open_new();
    for (std::size_t j = 0; j < slots_.size(); ++j) {
      const Slot& s = slots_[j];
      // Each slot gets one entry: controller state, plain stick state, or a default state for an
      // empty slot.
      out[j] = s.pad != nullptr     ? read_pad(s.pad)
               : s.stick != nullptr ? read_stick(s.stick)
                                    : JoystickState{};
    }
    // used_ only ever grows, so a slot emptied by unplugging still counts toward the value
    // returned.
    return used_;
  }

 private:
  static void close(Slot& s) {
    // A controller owns its joystick, so only the controller is closed; closing both would close
    // the stick twice.
    if (s.pad != nullptr) {
      SDL_GameControllerClose(s.pad);
    } else if (s.stick != nullptr) {
      SDL_JoystickClose(s.stick);
    }
    s = Slot{};
  }

  bool is_open(SDL_JoystickID id) const {
    for (const Slot& s : slots_)
      if (s.stick != nullptr && s.id == id) return true;
    return false;
  }

  // Opens every device not yet in a slot into the first free slot.
  void open_new() {
    devices_seen_ = SDL_NumJoysticks();
    for (int i = 0; i < devices_seen_; ++i) {
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      if (id < 0 || is_open(id)) continue;
      for (std::size_t j = 0; j < slots_.size(); ++j) {
        if (slots_[j].stick != nullptr) continue;
        // The loop breaks at the first free slot whether or not the open worked; a device with no
        // free slot is skipped.
        if (open(i, slots_[j])) used_ = std::max(used_, static_cast<int>(j) + 1);
        break;
      }
    }
  }

  static bool open(int device, Slot& s) {
    if (SDL_IsGameController(device) == SDL_TRUE) {
      s.pad = SDL_GameControllerOpen(device);
      if (s.pad != nullptr) s.stick = SDL_GameControllerGetJoystick(s.pad);
    }
    // Also the path for a controller SDL could not open, which is then read as a plain joystick.
    if (s.stick == nullptr) s.stick = SDL_JoystickOpen(device);
    if (s.stick == nullptr) return false;
    s.id = SDL_JoystickInstanceID(s.stick);
    return true;
  }

  std::array<Slot, kMaxJoysticks> slots_{};
  int used_ = 0;
  int devices_seen_ = 0;
};

}  // namespace

std::uint32_t controller_button_bits(std::uint32_t pressed) {
  std::uint32_t bits = 0;
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    const std::uint8_t n = kControllerButtons[static_cast<std::size_t>(b)];
    // A pressed together with START gives bits 0 and 7. D-pad buttons have table value 0 and are
    // skipped.
    if (n != 0 && pressed_bit(pressed, b)) bits |= 1u << (n - 1);
  }
  return bits;
}

std::uint8_t controller_hat(std::uint32_t pressed) {
  std::uint8_t hat = 0;
  // Bits combine, so a diagonal on the d-pad sets two hat bits.
  if (pressed_bit(pressed, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= kHatUp;
  if (pressed_bit(pressed, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= kHatRight;
  if (pressed_bit(pressed, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= kHatDown;
  if (pressed_bit(pressed, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= kHatLeft;
  return hat;
}

std::unique_ptr<Joysticks> make_sdl_joysticks() {
  // Sticks are read whether or not a window has the focus, as the game
  // reads them every frame.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // The hint above is set before the subsystem starts.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
  return std::make_unique<SdlJoysticks>();
}

}  // namespace mireta::platform
