// Held-key groups and the typed-key buffer.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "pc98/keyboard.h"
#include "test_support.h"

namespace {

namespace key = machine::key;

// Feeds keys to the simulated machine, directly or by a timed script, and reads them back through
// key groups, the typed buffer and getch. Key codes, group masks and typed characters are separate
// views of one key. A group is the code divided by 8 and the bit is the remainder: UP, 3Ah, is 58
// = 7 * 8 + 2, so group 7, mask 04h.
TEST(Keyboard, GroupsHoldTheBitsOfTheirKeys) {
  struct Case {
    int code, group;
    uint8_t mask;
  } cases[] = {
      {key::ESC, 0, 0x01},  {key::RETURN, 3, 0x10}, {key::SPACE, 6, 0x10}, {key::UP, 7, 0x04},
      {key::LEFT, 7, 0x08}, {key::RIGHT, 7, 0x10},  {key::DOWN, 7, 0x20},  {key::HOME, 7, 0x40},
      {key::HELP, 7, 0x80}, {key::KP8, 8, 0x08},    {key::KP4, 8, 0x40},   {key::KP6, 9, 0x01},
      {key::KP2, 9, 0x08},  {key::KP0, 9, 0x40},    {key::SHIFT, 14, 0x01}, {key::CTRL, 14, 0x10},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    tm.m().key_down(c.code);
    EXPECT_EQ(torva::key_group(c.group), c.mask) << c.code;
    tm.m().key_up(c.code);
    EXPECT_EQ(torva::key_group(c.group), 0) << c.code;
  }
}

TEST(Keyboard, KeyGroupDropsTypedKeys) {
  test::TestMachine tm;
  tm.m().type_char('a');
  tm.m().type_char('b');
  // Called for its side effect only: reading a group also empties the typed buffer.
  torva::key_group(14);
  EXPECT_TRUE(tm.m().typed.empty());
  tm.m().type_char('c');
  torva::flush_keys();
  EXPECT_TRUE(tm.m().typed.empty());
}


TEST(Keyboard, GetchWaitsForATypedCharacter) {
  test::TestMachine tm("wait 40\npress ESC\nwait 5\n");
  EXPECT_EQ(torva::getch(), 0x1B);
  EXPECT_GE(tm.now(), 40u);
}

TEST(Keyboard, SpinningOnAKeyLetsTimePass) {
  // help and the shell escape wait for a key's release by reading its group
  test::TestMachine tm("hold HELP\nwait 30\nrelease HELP\nwait 5\n");
  // Both loops have empty bodies, so key_group itself has to move the clock on. Without that the
  // script would never press or release HELP, bit 80h of group 7, and the test would hang.
  while (!(torva::key_group(7) & 0x80)) {
  }
  while (torva::key_group(7) & 0x80) {
  }
  EXPECT_GE(tm.now(), 30u);
}

TEST(KeyNames, ScriptNamesAndTypedCharacters) {
  struct Case {
    const char* name;
    int code;
    int typed;
  } cases[] = {
      {"ESC", 0x00, 0x1B}, {"RETURN", 0x1C, 0x0D}, {"SPACE", 0x34, 0x20}, {"@", 0x1A, '@'},
      {"A", 0x1D, 'a'},    {"Y", 0x15, 'y'},       {"N", 0x2E, 'n'},     {"1", 0x01, '1'},
      {"0", 0x0A, '0'},    {"KP0", 0x4E, '0'},     {"KP9", 0x44, '9'},   {"HELP", 0x3F, -1},
      {"SHIFT", 0x70, -1}, {"UP", 0x3A, 0x0B},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key::from_name(c.name), c.code) << c.name;
    // Two keys may type the same character, as 0 and KP0 do, and -1 marks a key that types none.
    EXPECT_EQ(key::typed_char(c.code, false, false), c.typed) << c.name;
  }
  EXPECT_EQ(key::typed_char(key::from_name("Y"), true, false), 'Y');
  EXPECT_EQ(key::from_name("F13"), -1);
  // Names are case-sensitive: "A" is a key, "a" is not.
  EXPECT_EQ(key::from_name("a"), -1);
}

}  // namespace
