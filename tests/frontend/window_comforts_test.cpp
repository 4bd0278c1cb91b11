// The window's comforts on SDL's dummy drivers: a virtual game controller,
// key bindings from the settings, the mute key, and marks over the blocks.
#if __has_include(<SDL.h>)  // the window front-end is built
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <memory>

#include "frontend/window/gamepad.h"
#include "frontend/window/sound.h"
#include "frontend/window_door_host.h"
#include "machine/compose.h"
#include "machine/machine.h"
#include "machine/marks.h"
#include "rest_until.h"

namespace {

namespace key = machine::key;
using WindowHost = frontend::WindowDoorHost;

class WindowComfortsTest : public ::testing::Test {
 protected:
  void open(const frontend::FrontendOptions& options) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy display never gives the window the focus, and SDL keeps a
    // controller's input from windows without it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    std::string error;
    host = WindowHost::open(*torva_window_entry(), options, nullptr, &error);
    ASSERT_NE(host, nullptr) << error;
    m = std::make_unique<machine::Machine>(host.get());
    for (int i = 0; i < 5; ++i) host->rest(*m);
  }
  void TearDown() override {
    if (pad != nullptr) SDL_JoystickClose(pad);
    if (pad_index >= 0) SDL_JoystickDetachVirtual(pad_index);
    m.reset();
    host.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  }
  // A controller plugged in while the game runs.
  void plug_in() {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "test pad";
    pad_index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(pad_index, 0) << SDL_GetError();
    pad = SDL_JoystickOpen(pad_index);
    ASSERT_NE(pad, nullptr);
    settle();
    // A button goes unseen until the window has opened the controller (at
    // its first tick once caught up with the clock).
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    rest_until([&] { return SDL_GameControllerFromInstanceID(id) != nullptr; });
    ASSERT_NE(SDL_GameControllerFromInstanceID(id), nullptr) << "the window never opened the controller";
  }
  void button(SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0), 0) << SDL_GetError();
    settle();
  }
  void axis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(pad, a, static_cast<Sint16>(value));
    settle();
  }
  // Until the window has taken every event SDL holds (it takes them at its
  // first tick once caught up with the clock, which a busy machine puts
  // off), then long enough for a kept tap to go (30 ms).
  void settle() {
    SDL_PumpEvents();
    for (int i = 0; i < 100 && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0; ++i)
      host->rest(*m);
    for (int i = 0; i < 5; ++i) host->rest(*m);
  }
  template <class Done>
  void rest_until(Done done) {
    test::rest_until(*host, *m, done);
  }
  bool held(int code) const { return (m->key_state[code >> 3] >> (code & 7)) & 1; }
  std::string typed() {
    std::string s(m->typed.begin(), m->typed.end());
    m->typed.clear();
    return s;
  }
  void push_key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
    settle();
  }

  std::unique_ptr<WindowHost> host;
  std::unique_ptr<machine::Machine> m;
  int pad_index = -1;
  SDL_Joystick* pad = nullptr;
};

TEST_F(WindowComfortsTest, ControllerButtonsAreTheGameKeys) {
  open({});
  plug_in();
  struct Case {
    SDL_GameControllerButton button;
    int code;
    const char* typed;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, key::SPACE, " "},        // picks, and answers a prompt
      {SDL_CONTROLLER_BUTTON_B, key::KP0, "0"},          // drops the picks
      {SDL_CONTROLLER_BUTTON_X, key::RETURN, "\r"},      // confirms
      {SDL_CONTROLLER_BUTTON_START, key::RETURN, "\r"},  // confirms too
      {SDL_CONTROLLER_BUTTON_BACK, key::HELP, ""},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, key::LEFT, "\x08"},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, key::DOWN, "\x0A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    button(c.button, true);
    rest_until([&] { return held(c.code); });
    EXPECT_TRUE(held(c.code));
    EXPECT_EQ(typed(), c.typed);
    button(c.button, false);
    rest_until([&] { return !held(c.code); });
    EXPECT_FALSE(held(c.code));
  }
}

TEST_F(WindowComfortsTest, StartWithBackIsShiftEscape) {
  open({});
  plug_in();
  button(SDL_CONTROLLER_BUTTON_BACK, true);
  rest_until([&] { return held(key::HELP); });
  EXPECT_TRUE(held(key::HELP));
  button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_TRUE(held(key::SHIFT));
  EXPECT_TRUE(held(key::ESC));
  EXPECT_FALSE(held(key::RETURN));
  EXPECT_EQ(typed(), "\x1B");
  button(SDL_CONTROLLER_BUTTON_START, false);
  button(SDL_CONTROLLER_BUTTON_BACK, false);
  EXPECT_FALSE(held(key::SHIFT));
  EXPECT_FALSE(held(key::ESC));
  EXPECT_FALSE(held(key::HELP));
}

TEST_F(WindowComfortsTest, StickMovesPastItsDeadZoneAndUnpluggingLetsGo) {
  open({});
  plug_in();
  axis(SDL_CONTROLLER_AXIS_LEFTX, frontend::window::STICK_DEAD_ZONE / 2);
  EXPECT_FALSE(held(key::RIGHT));
  axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  rest_until([&] { return held(key::RIGHT); });
  EXPECT_TRUE(held(key::RIGHT));
  axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  EXPECT_FALSE(held(key::RIGHT));
  EXPECT_TRUE(held(key::LEFT));
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_FALSE(held(key::LEFT));
  axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
  EXPECT_TRUE(held(key::UP));
  button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(held(key::SPACE));
  // Pulled out with the stick pushed and A down: nothing stays held.
  SDL_JoystickClose(pad);
  pad = nullptr;
  SDL_JoystickDetachVirtual(pad_index);
  pad_index = -1;
  settle();
  EXPECT_FALSE(held(key::UP));
  EXPECT_FALSE(held(key::SPACE));
}

TEST_F(WindowComfortsTest, BoundKeysStandForTheirGameKeys) {
  frontend::FrontendOptions options;
  options.key_bindings = {{key::SPACE, "Z"}, {key::RETURN, "X"}};
  open(options);
  push_key(SDL_SCANCODE_Z, true);
  EXPECT_TRUE(held(key::SPACE));
  push_key(SDL_SCANCODE_Z, false);
  EXPECT_FALSE(held(key::SPACE));
  push_key(SDL_SCANCODE_X, true);
  EXPECT_TRUE(held(key::RETURN));
  push_key(SDL_SCANCODE_X, false);
  // The defaults stay.
  push_key(SDL_SCANCODE_SPACE, true);
  EXPECT_TRUE(held(key::SPACE));
  push_key(SDL_SCANCODE_SPACE, false);
}

TEST_F(WindowComfortsTest, F9TurnsTheSoundOffAndOnAndTheTitleSays) {
  open({});
  SDL_Window* w = SDL_GetWindowFromID(1);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "TORVA");
  push_key(SDL_SCANCODE_F9, true);
  push_key(SDL_SCANCODE_F9, false);
  EXPECT_NE(std::string(SDL_GetWindowTitle(w)).find("sound off"), std::string::npos);
  // F9 is the window's, not the game's f·9.
  EXPECT_FALSE(held(0x6A));
  push_key(SDL_SCANCODE_F9, true);
  push_key(SDL_SCANCODE_F9, false);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "TORVA");
}

TEST_F(WindowComfortsTest, MutedFromTheStartSaysSoInTheTitle) {
  frontend::FrontendOptions options;
  options.mute = true;
  open(options);
  SDL_Window* w = SDL_GetWindowFromID(1);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(std::string(SDL_GetWindowTitle(w)).find("sound off"), std::string::npos);
}

TEST(WindowSound, VolumeScalesTheToneAndAMutedBellRingsNothing) {
  using frontend::window::bell_samples;
  auto peak = [](const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
  };
  const int full = peak(bell_samples(48000));
  EXPECT_GT(full, 0);
  EXPECT_EQ(peak(bell_samples(48000, 50)), full / 2);
  EXPECT_EQ(peak(bell_samples(48000, 0)), 0);

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  frontend::window::Bell bell;
  bell.muted = true;
  bell.open_in_background();
  bell.ring();
  EXPECT_EQ(bell.queued_beeps(), 0);
  bell.muted = false;
  bell.ring();
  EXPECT_GT(bell.queued_beeps(), 0);
  bell.close();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
#endif
