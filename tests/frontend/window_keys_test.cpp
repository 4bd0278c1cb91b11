// Host keys to PC-98 keys, typed characters, and keys held through several
// host keys at once.
#if __has_include(<SDL.h>)  // the window front-end is built
#include <SDL.h>
#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/machine_keys.h"
#include "frontend/window/keymap.h"
#include "frontend/window/sound.h"
#include "machine/machine.h"

namespace {

namespace key = machine::key;
using frontend::window::pc98_key;

bool held(const machine::Machine& m, int code) { return m.key_held(code); }

TEST(WindowKeys, TheReadmeTable) {
  const struct {
    SDL_Scancode sc;
    int code;
  } table[] = {
      {SDL_SCANCODE_UP, key::UP},           {SDL_SCANCODE_DOWN, key::DOWN},
      {SDL_SCANCODE_LEFT, key::LEFT},       {SDL_SCANCODE_RIGHT, key::RIGHT},
      {SDL_SCANCODE_KP_2, key::KP2},        {SDL_SCANCODE_KP_4, key::KP4},
      {SDL_SCANCODE_KP_6, key::KP6},        {SDL_SCANCODE_KP_8, key::KP8},
      {SDL_SCANCODE_KP_5, key::KP5},        {SDL_SCANCODE_RETURN, key::RETURN},
      {SDL_SCANCODE_KP_ENTER, key::RETURN}, {SDL_SCANCODE_SPACE, key::SPACE},
      {SDL_SCANCODE_ESCAPE, key::ESC},      {SDL_SCANCODE_HOME, key::HOME},
      {SDL_SCANCODE_END, key::HELP},        {SDL_SCANCODE_F1, key::HELP},
      {SDL_SCANCODE_KP_0, key::KP0},        {SDL_SCANCODE_INSERT, key::KP0},
      {SDL_SCANCODE_BACKSPACE, key::KP0},   {SDL_SCANCODE_LSHIFT, key::SHIFT},
      {SDL_SCANCODE_RSHIFT, key::SHIFT},    {SDL_SCANCODE_LCTRL, key::CTRL},
      {SDL_SCANCODE_RCTRL, key::CTRL},      {SDL_SCANCODE_PAGEDOWN, key::ROLL_UP},
      {SDL_SCANCODE_PAGEUP, key::ROLL_DOWN},
      // By position on a JIS-shaped keyboard: @ is right of P.
      {SDL_SCANCODE_A, 0x1D},               {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_M, 0x2F},               {SDL_SCANCODE_1, 0x01},
      {SDL_SCANCODE_0, 0x0A},               {SDL_SCANCODE_LEFTBRACKET, key::AT},
      {SDL_SCANCODE_F2, key::F1 + 1},       {SDL_SCANCODE_F10, key::F1 + 9},
      // The window's own keys never reach the game.
      {SDL_SCANCODE_F11, -1},               {SDL_SCANCODE_F12, -1},
      {SDL_SCANCODE_UNKNOWN, -1},
  };
  for (const auto& row : table) EXPECT_EQ(pc98_key(row.sc), row.code) << "scancode " << row.sc;
}

TEST(WindowKeys, ControlCharacters) {
  using frontend::window::control_char;
  const struct {
    int sym, pc98;
    bool shift, ctrl;
    int want;
  } cases[] = {
      {SDLK_ESCAPE, key::ESC, false, false, 0x1B},
      {SDLK_RETURN, key::RETURN, false, false, 0x0D},
      {SDLK_KP_ENTER, key::RETURN, false, false, 0x0D},
      {SDLK_BACKSPACE, key::KP0, false, false, 0x08},  // the person typed BS
      {SDLK_TAB, key::TAB, false, false, 0x09},
      {SDLK_UP, key::UP, false, false, 0x0B},
      {SDLK_LEFT, key::LEFT, false, false, 0x08},
      {SDLK_HOME, key::HOME, false, false, 0x1E},
      {SDLK_HOME, key::HOME, true, false, 0x1A},
      {'c', 0x2B, false, true, 0x03},   // Ctrl+C by the layout's letter
      {'a', 0x1D, false, false, -1},    // printable: text input brings it
      {'2', 0x02, true, false, -1},
      {SDLK_END, key::HELP, false, false, -1},
      {SDLK_PAGEDOWN, key::ROLL_UP, false, false, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(control_char(c.sym, c.pc98, c.shift, c.ctrl), c.want) << "keycode " << c.sym;
}

TEST(WindowKeys, TextInputAsConsoleBytes) {
  using frontend::window::console_bytes;
  using B = std::vector<uint8_t>;
  EXPECT_EQ(console_bytes("@"), B{'@'});
  EXPECT_EQ(console_bytes("yY "), (B{'y', 'Y', ' '}));
  EXPECT_EQ(console_bytes("\xC2\xA5"), B{0x5C});                 // yen sign
  EXPECT_EQ(console_bytes("\xEF\xBD\xB1"), B{0xB1});             // half-width katakana A
  EXPECT_EQ(console_bytes("\xC3\xA9x"), B{'x'});                  // no PC-98 code: dropped
  EXPECT_EQ(console_bytes("\xE3\x81"), B{});                      // cut short
  EXPECT_EQ(console_bytes("\x80\xFF" "a"), B{'a'});               // not UTF-8
  EXPECT_EQ(console_bytes("\xF0\x9F\x98\x80z"), B{'z'});
}

TEST(WindowKeys, SharedKeyIsUpOnlyWhenTheLastHostKeyIs) {
  using frontend::window::MIN_HOLD_US;
  machine::Machine m;
  frontend::window::HeldKeys keys;
  frontend::MachineKeys k(m);
  const uint64_t T = 1'000'000;
  EXPECT_EQ(keys.down(k, SDL_SCANCODE_RETURN, key::RETURN, T), key::RETURN);
  EXPECT_EQ(keys.down(k, SDL_SCANCODE_KP_ENTER, key::RETURN, T + 1), -1);  // already held
  EXPECT_EQ(keys.down(k, SDL_SCANCODE_RETURN, key::RETURN, T + 2), -1);    // key repeat
  EXPECT_TRUE(held(m, key::RETURN));
  EXPECT_EQ(keys.up(k, SDL_SCANCODE_RETURN, T + MIN_HOLD_US), -1);
  EXPECT_TRUE(held(m, key::RETURN));
  EXPECT_EQ(keys.up(k, SDL_SCANCODE_KP_ENTER, T + MIN_HOLD_US + 1), key::RETURN);
  EXPECT_FALSE(held(m, key::RETURN));
  EXPECT_EQ(keys.up(k, SDL_SCANCODE_KP_ENTER, T + MIN_HOLD_US + 2), -1);  // an up without a down
  EXPECT_FALSE(held(m, key::RETURN));
}

TEST(WindowKeys, ShortTapIsHeldLongEnoughToBeSeen) {
  using frontend::window::MIN_HOLD_US;
  machine::Machine m;
  frontend::window::HeldKeys keys;
  frontend::MachineKeys k(m);
  const uint64_t T = 5'000;
  keys.down(k, SDL_SCANCODE_SPACE, key::SPACE, T);
  EXPECT_EQ(keys.up(k, SDL_SCANCODE_SPACE, T + 2'000), -1);  // down and up in one batch
  EXPECT_TRUE(held(m, key::SPACE));
  EXPECT_EQ(keys.next_due(), T + MIN_HOLD_US);
  EXPECT_TRUE(keys.settle(k, T + MIN_HOLD_US - 1).empty());
  EXPECT_TRUE(held(m, key::SPACE));
  EXPECT_EQ(keys.settle(k, T + MIN_HOLD_US), std::vector<int>{key::SPACE});
  EXPECT_FALSE(held(m, key::SPACE));
  EXPECT_EQ(keys.next_due(), UINT64_MAX);
  // Pressed again while the tap was kept: it stays down for good.
  keys.down(k, SDL_SCANCODE_UP, key::UP, T);
  keys.up(k, SDL_SCANCODE_UP, T + 1'000);
  keys.down(k, SDL_SCANCODE_UP, key::UP, T + 2'000);
  EXPECT_TRUE(keys.settle(k, T + 10 * MIN_HOLD_US).empty());
  EXPECT_TRUE(held(m, key::UP));
}

TEST(WindowKeys, FocusLostReleasesEverything) {
  machine::Machine m;
  frontend::window::HeldKeys keys;
  frontend::MachineKeys k(m);
  keys.down(k, SDL_SCANCODE_LSHIFT, key::SHIFT, 0);
  keys.down(k, SDL_SCANCODE_UP, key::UP, 0);
  keys.down(k, SDL_SCANCODE_SPACE, key::SPACE, 0);
  keys.up(k, SDL_SCANCODE_SPACE, 1);  // a kept tap goes too
  keys.release_all(k);
  for (uint8_t g : m.key_state) EXPECT_EQ(g, 0);
  EXPECT_EQ(keys.next_due(), UINT64_MAX);
  // The ups that come later (focus back) are harmless.
  EXPECT_EQ(keys.up(k, SDL_SCANCODE_UP, 1'000'000), -1);
  keys.down(k, SDL_SCANCODE_UP, key::UP, 1'000'001);
  EXPECT_TRUE(held(m, key::UP));
}

TEST(WindowBell, ShortTwoKilohertzToneThenSilence) {
  using namespace frontend::window;
  constexpr int RATE = 48000;
  std::vector<int16_t> s = bell_samples(RATE);
  const int tone = RATE * BELL_TONE_MS / 1000;
  ASSERT_EQ(static_cast<int>(s.size()), RATE * (BELL_TONE_MS + BELL_GAP_MS) / 1000);
  int changes = 0;
  for (int i = 1; i < tone; ++i)
    if ((s[i] > 0) != (s[i - 1] > 0)) ++changes;
  // Two sign changes a period.
  EXPECT_NEAR(changes, 2 * BELL_HZ * BELL_TONE_MS / 1000, 2);
  EXPECT_EQ(s.front(), 0);  // no click at either edge
  EXPECT_EQ(s[tone - 1], 0);
  for (int i = tone; i < static_cast<int>(s.size()); ++i) ASSERT_EQ(s[i], 0);
  // Heard as separate beeps: a rest at least half the tone.
  EXPECT_GE(BELL_GAP_MS * 2, BELL_TONE_MS);
}

TEST(WindowBell, BeepsQueueWithoutWaitingAndStopAtTheLimit) {
  using namespace frontend::window;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    Bell bell;
    bell.open_in_background();
    bell.ring();
    bell.ring();
    bell.ring();
    bell.ring();  // a cancel: four in a row, one after another
    // All four wait (what has played meanwhile aside: a beep lasts 120 ms).
    EXPECT_GT(bell.queued_beeps(), 2.0);
    for (int i = 0; i < 20; ++i) bell.ring();
    // One more joins while fewer than the limit wait: never a ninth whole one.
    EXPECT_LT(bell.queued_beeps(), BELL_QUEUE_MAX + 1);
    EXPECT_GT(bell.queued_beeps(), BELL_QUEUE_MAX - 2);
  }
  setenv("SDL_AUDIODRIVER", "no-such-device", 1);
  {
    Bell bell;
    bell.open_in_background();
    bell.ring();  // silent, and no harm
    EXPECT_EQ(bell.queued_beeps(), 0.0);
  }
  unsetenv("SDL_AUDIODRIVER");
  SDL_Quit();
}

}  // namespace
#endif
