// The libretro core's plain logic: its keys by position, the characters
// they type, the RetroPad's buttons, the bell's queued beeps.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/bell_tone.h"
#include "frontend/libretro/core_input.h"
#include "frontend/libretro/libretro_api.h"
#include "machine/keys.h"

namespace {

namespace key = machine::key;
using namespace frontend::libretro;

// Several RETROK keys may share one PC-98 key: Insert, Backspace and keypad 0 all give KP0, and
// End and F1 both give HELP. F2 to F10 keep their own numbers, so F10 is F1 + 9.
TEST(LibretroKeys, EachKeyIsThePc98KeyAtItsPlace) {
  struct Case {
    unsigned retro;
    // -1 means the key has no PC-98 counterpart. The table tries it with RETROK_UNKNOWN, with the
    // last code below RETROK_LAST and with 100000, far past the end, so a lookup must check its
    // range.
    int pc98;
  } cases[] = {
      {RETROK_a, key::letter_or_digit('A')},
      {RETROK_z, key::letter_or_digit('Z')},
      {RETROK_0, key::letter_or_digit('0')},
      {RETROK_1, key::letter_or_digit('1')},
      {RETROK_9, key::letter_or_digit('9')},
      {RETROK_UP, key::UP},
      {RETROK_LEFT, key::LEFT},
      {RETROK_SPACE, key::SPACE},
      {RETROK_RETURN, key::RETURN},
      {RETROK_KP_ENTER, key::RETURN},
      {RETROK_KP0, key::KP0},
      {RETROK_INSERT, key::KP0},
      {RETROK_BACKSPACE, key::KP0},
      {RETROK_KP1 + 4, key::KP5},
      {RETROK_END, key::HELP},
      {RETROK_F1, key::HELP},
      {RETROK_F2, key::F1 + 1},
      {RETROK_F10, key::F1 + 9},
      {RETROK_HOME, key::HOME},
      {RETROK_ESCAPE, key::ESC},
      {RETROK_LSHIFT, key::SHIFT},
      {RETROK_RSHIFT, key::SHIFT},
      {RETROK_LCTRL, key::CTRL},
      {RETROK_LEFTBRACKET, key::AT},  // the JIS layout's @ is where US has [
      {RETROK_PAGEDOWN, key::ROLL_UP},
      {RETROK_UNKNOWN, -1},
      {RETROK_LAST - 1, -1},
      {100000, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(pc98_key_of_retro(c.retro), c.pc98) << "RETROK " << c.retro;
}

// The character the front-end sends decides what is typed. When it is 0 the key itself must do, as
// in the second RETURN case, which still gives 0x0D.
TEST(LibretroKeys, TheCharactersKeysType) {
  struct Case {
    unsigned retro;
    // A Unicode code point, or 0 when the front-end has none. U+FF71 becomes the single byte 0xB1.
    uint32_t character;
    bool shift, ctrl;
    // The console's character code, or -1 when nothing is typed, as for a lone Shift.
    int typed;
  } cases[] = {
      {RETROK_a, 'a', false, false, 'a'},
      {RETROK_a, 'A', true, false, 'A'},
      {RETROK_1, '!', true, false, '!'},
      {RETROK_RETURN, 13, false, false, 0x0D},
      {RETROK_RETURN, 0, false, false, 0x0D},
      {RETROK_KP_ENTER, 0, false, false, 0x0D},
      {RETROK_ESCAPE, 27, false, false, 0x1B},
      {RETROK_BACKSPACE, 8, false, false, 0x08},
      {RETROK_UP, 0, false, false, key::typed_char(key::UP, false, false)},
      {RETROK_a + 2, 'c', false, true, 0x03},  // Ctrl+C by the letter
      {RETROK_UNKNOWN, 0xA5, false, false, 0x5C},    // the yen sign
      {RETROK_UNKNOWN, 0xFF71, false, false, 0xB1},  // half-width katakana
      {RETROK_UNKNOWN, 0xE9, false, false, -1},      // no such character on the console
      {RETROK_LSHIFT, 0, true, false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(typed_of_retro(c.retro, c.character, c.shift, c.ctrl), c.typed)
        << "RETROK " << c.retro << " character " << c.character;
}

TEST(LibretroPad, ButtonsAreTheSharedMappingsWithYAsHelp) {
  const frontend::PadKeys pad(retro_pad_mapping());
  struct Case {
    unsigned retro_id;
    int pc98;
  } cases[] = {
      {RETRO_DEVICE_ID_JOYPAD_A, key::SPACE},     {RETRO_DEVICE_ID_JOYPAD_B, key::KP0},
      {RETRO_DEVICE_ID_JOYPAD_X, key::RETURN},    {RETRO_DEVICE_ID_JOYPAD_Y, key::HELP},
      {RETRO_DEVICE_ID_JOYPAD_START, key::RETURN}, {RETRO_DEVICE_ID_JOYPAD_SELECT, key::HELP},
      {RETRO_DEVICE_ID_JOYPAD_UP, key::UP},       {RETRO_DEVICE_ID_JOYPAD_DOWN, key::DOWN},
      {RETRO_DEVICE_ID_JOYPAD_LEFT, key::LEFT},   {RETRO_DEVICE_ID_JOYPAD_RIGHT, key::RIGHT},
  };
  for (const Case& c : cases) {
    // The mapping is indexed by the front-end's own button number, so the RetroPad id is first
    // looked up in RETRO_PAD_IDS. -1 stays when no entry has it.
    int button = -1;
    for (int b = 0; b < frontend::PAD_BUTTONS; ++b)
      if (RETRO_PAD_IDS[b] == c.retro_id) button = b;
    // This must be an ASSERT: going on would pass -1 to key_of.
    ASSERT_GE(button, 0) << "RetroPad id " << c.retro_id << " is not read";
    EXPECT_EQ(pad.key_of(button), c.pc98) << "RetroPad id " << c.retro_id;
  }
}

// Which of n samples are sounding.
std::vector<bool> sounding(BellVoice& v, size_t n) {
  // Filled with 1 so that play has to write the silence too. A sample it left alone would count as
  // sounding.
  std::vector<int16_t> s(n, 1);
  // Playing moves the voice on by n samples, so successive calls hear successive stretches of the
  // same sound.
  v.play(s.data(), n);
  std::vector<bool> on(n);
  for (size_t i = 0; i < n; ++i) on[i] = s[i] != 0;
  return on;
}

TEST(LibretroBell, BeepsQueueBackToBackAndSilenceBetween) {
  constexpr int RATE = 48000;
  // Lengths in samples: at 48000 a second, each millisecond is 48 samples. A beep is the tone plus
  // the gap after it.
  const size_t tone = RATE * frontend::BELL_TONE_MS / 1000, beep = RATE * (frontend::BELL_TONE_MS + frontend::BELL_GAP_MS) / 1000;
  BellVoice v(RATE);
  EXPECT_EQ(sounding(v, 100), std::vector<bool>(100, false)) << "silence before any beep";
  v.ring();
  v.ring();
  // Both rings count as queued before a sample of them has been played.
  EXPECT_EQ(v.queued(), 2);
  // Room for three beeps though two were rung, so the last third shows that the sound stops.
  const std::vector<bool> on = sounding(v, 3 * beep);
  for (size_t b = 0; b < 3; ++b) {
    size_t heard = 0;
    for (size_t i = b * beep; i < (b + 1) * beep; ++i) heard += on[i];
    // The tone's edges ramp from zero; the rest is silence.
    if (b < 2) EXPECT_EQ(heard, tone - 2) << "beep " << b;
    else EXPECT_EQ(heard, 0u) << "after the two beeps";
    for (size_t i = b * beep + tone; i < (b + 1) * beep; ++i) ASSERT_FALSE(on[i]) << "the rest after beep " << b;
  }
  EXPECT_EQ(v.queued(), 0);
}

TEST(LibretroBell, AFullQueueDropsMoreAndClearEmptiesIt) {
  BellVoice v(48000);
  // Five rings more than the queue holds; the count must stay at the maximum.
  for (int i = 0; i < frontend::BELL_QUEUE_MAX + 5; ++i) v.ring();
  EXPECT_EQ(v.queued(), frontend::BELL_QUEUE_MAX);
  // Starts the first beep, so that clear has to cut one already sounding and not just drop those
  // waiting.
  sounding(v, 10);
  v.clear();
  EXPECT_EQ(v.queued(), 0);
  EXPECT_EQ(sounding(v, 5000), std::vector<bool>(5000, false)) << "a cleared voice starts no beep half-way";
}

}  // namespace
