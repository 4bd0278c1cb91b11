// Keys from a terminal: byte sequences to PC-98 keys, the terminal's
// answers, a lone ESC told by timing, and held keys from key repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/terminal/term_keys.h"
#include "machine/machine.h"

namespace {

namespace k = machine::key;
using frontend::term::InputDecoder;
using frontend::term::KeyEvent;
using frontend::term::KeyHolds;

std::vector<KeyEvent> decode(const std::string& bytes, int64_t at = 1000) {
  InputDecoder d;
  d.feed(bytes.data(), bytes.size(), 0);
  std::vector<KeyEvent> out;
  KeyEvent ev;
  while (d.next(at, ev)) out.push_back(ev);
  return out;
}

struct KeyCase {
  const char* bytes;
  KeyEvent::Kind kind;
  int key;
  int ch;
};

TEST(TerminalKeys, SequencesMapToTheWindowsPc98Keys) {
  const KeyCase cases[] = {
      // Plain terminals, cursor keys in either mode.
      {"\x1b[A", KeyEvent::PRESS, k::UP, 0x0B},
      {"\x1bOB", KeyEvent::PRESS, k::DOWN, 0x0A},
      {"\x1b[1;2D", KeyEvent::PRESS, k::LEFT, 0x08},
      {"\x1b[C", KeyEvent::PRESS, k::RIGHT, 0x0C},
      {"\x1b[H", KeyEvent::PRESS, k::HOME, 0x1E},
      {"\x1b[1~", KeyEvent::PRESS, k::HOME, 0x1E},
      {"\x1b[F", KeyEvent::PRESS, k::HELP, -1},
      {"\x1b[4~", KeyEvent::PRESS, k::HELP, -1},
      {"\x1bOP", KeyEvent::PRESS, k::HELP, -1},
      {"\x1b[11~", KeyEvent::PRESS, k::HELP, -1},
      {"\x1b[2~", KeyEvent::PRESS, k::KP0, '0'},
      {"\x1b[3~", KeyEvent::PRESS, k::DEL, 0x7F},
      {"\x1b[5~", KeyEvent::PRESS, k::ROLL_DOWN, -1},
      {"\x1b[6~", KeyEvent::PRESS, k::ROLL_UP, -1},
      // The application keypad.
      {"\x1bOp", KeyEvent::PRESS, k::KP0, '0'},
      {"\x1bOx", KeyEvent::PRESS, k::KP8, '8'},
      {"\x1bOr", KeyEvent::PRESS, k::KP2, '2'},
      {"\x1bOM", KeyEvent::PRESS, k::RETURN, 0x0D},
      // Bytes.
      {"\r", KeyEvent::PRESS, k::RETURN, 0x0D},
      {" ", KeyEvent::PRESS, k::SPACE, ' '},
      {"y", KeyEvent::PRESS, k::letter_or_digit('Y'), 'y'},
      {"Y", KeyEvent::PRESS, k::letter_or_digit('Y'), 'Y'},
      {"@", KeyEvent::PRESS, k::AT, '@'},
      {"8", KeyEvent::PRESS, k::KP8, '8'},  // keypad or top row: the keypad moves
      {"\x1b[56u", KeyEvent::PRESS, k::letter_or_digit('8'), '8'},  // kitty tells them apart
      {"\x7f", KeyEvent::PRESS, k::KP0, 0x08},
      {"\x03", KeyEvent::BREAK, -1, -1},
      {"\x1c", KeyEvent::BREAK, -1, -1},  // Ctrl+\, with the terminal's signals off
      {"\x1a", KeyEvent::SUSPEND, -1, -1},
      // The kitty keyboard protocol.
      {"\x1b[97;1:3u", KeyEvent::RELEASE, k::letter_or_digit('A'), -1},
      {"\x1b[97;2;65u", KeyEvent::PRESS, k::letter_or_digit('A'), 'A'},
      {"\x1b[57441u", KeyEvent::PRESS, k::SHIFT, -1},
      {"\x1b[57447;2:3u", KeyEvent::RELEASE, k::SHIFT, -1},
      {"\x1b[57442;5u", KeyEvent::PRESS, k::CTRL, -1},
      {"\x1b[32;1:1;32u", KeyEvent::PRESS, k::SPACE, ' '},
      {"\x1b[13u", KeyEvent::PRESS, k::RETURN, 0x0D},
      {"\x1b[27;2u", KeyEvent::PRESS, k::ESC, 0x1B},
      {"\x1b[1;1:2A", KeyEvent::REPEAT, k::UP, 0x0B},
      {"\x1b[1;1:3A", KeyEvent::RELEASE, k::UP, -1},
      {"\x1b[57399u", KeyEvent::PRESS, k::KP0, '0'},
      {"\x1b[57408;1:3u", KeyEvent::RELEASE, k::KP9, -1},
      {"\x1b[57417u", KeyEvent::PRESS, k::KP4, '4'},
      {"\x1b[57414u", KeyEvent::PRESS, k::RETURN, 0x0D},
      {"\x1b[127u", KeyEvent::PRESS, k::KP0, 0x08},
      {"\x1b[99;5u", KeyEvent::BREAK, -1, -1},
      {"\x1b[92;5u", KeyEvent::BREAK, -1, -1},
      {"\x1b[122;5u", KeyEvent::SUSPEND, -1, -1},
      {"\x1b[O", KeyEvent::FOCUS_OUT, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const auto evs = decode(c.bytes);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].kind, c.kind);
    if (c.key >= 0) {
      EXPECT_EQ(evs[0].key, c.key);
    }
    EXPECT_EQ(evs[0].ch, c.ch);
  }
}

TEST(TerminalKeys, TheTerminalsAnswersAreToldFromKeys) {
  auto evs = decode("\x1b[1;3R\x1b[?27u\x1bP1$r48:2::1:2:3m\x1b\\\x1b[?62;22c");
  ASSERT_EQ(evs.size(), 4u);
  EXPECT_EQ(evs[0].kind, KeyEvent::CURSOR);
  EXPECT_EQ(evs[0].b, 3);
  EXPECT_EQ(evs[1].kind, KeyEvent::KITTY_FLAGS);
  EXPECT_EQ(evs[1].a, 27);
  EXPECT_EQ(evs[2].kind, KeyEvent::STATUS);
  EXPECT_NE(evs[2].text.find("48:2::1:2:3"), std::string::npos);
  EXPECT_EQ(evs[3].kind, KeyEvent::ATTRIBUTES);
}

TEST(TerminalKeys, ALoneEscIsToldFromASequenceByTiming) {
  InputDecoder d;
  KeyEvent ev;
  d.feed("\x1b", 1, 0);
  EXPECT_FALSE(d.next(frontend::term::ESC_WAIT_MS - 1, ev));  // may still become a sequence
  d.feed("[", 1, 20);
  EXPECT_FALSE(d.next(30, ev));
  d.feed("B", 1, 40);
  ASSERT_TRUE(d.next(40, ev));
  EXPECT_EQ(ev.key, k::DOWN);

  d.feed("\x1b", 1, 100);
  EXPECT_FALSE(d.next(120, ev));
  EXPECT_EQ(d.wait_deadline(), 100 + frontend::term::ESC_WAIT_MS);
  ASSERT_TRUE(d.next(100 + frontend::term::ESC_WAIT_MS, ev));
  EXPECT_EQ(ev.key, k::ESC);
  EXPECT_EQ(ev.ch, 0x1B);
  EXPECT_EQ(d.wait_deadline(), -1);
}

TEST(TerminalKeys, EscEscIsTwoEscapesAndOtherBytesAreNotLost) {
  // The first ESC is alone at once; the second waits out its time.
  InputDecoder d;
  KeyEvent ev;
  d.feed("\x1b\x1b", 2, 0);
  ASSERT_TRUE(d.next(1, ev));
  EXPECT_EQ(ev.key, k::ESC);
  EXPECT_FALSE(d.next(2, ev));
  ASSERT_TRUE(d.next(frontend::term::ESC_WAIT_MS, ev));
  EXPECT_EQ(ev.key, k::ESC);

  // A UTF-8 character types nothing; what follows it still counts. A
  // sequence cut off by an unexpected byte gives way to it.
  const auto evs = decode("\xc3\xa9z\x1b[\x01q");
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(evs[0].ch, 'z');
  EXPECT_EQ(evs[1].ch, 0x01);  // Ctrl+A
  EXPECT_EQ(evs[2].ch, 'q');
}

// ESC ESC as SHIFT+ESC, on the game's ticks: an ESC taken ('e': whether it
// ends a pair), or a look at the keys ('l': whether the waiting ESC counts
// alone), at a tick, with bytes not yet read or not.
TEST(TerminalKeys, EscTwiceWithinItsTicksIsShiftEscWhateverIsReadLate) {
  using frontend::term::DOUBLE_ESC_TICKS;
  constexpr uint64_t T = DOUBLE_ESC_TICKS;
  struct Step {
    char what;
    uint64_t tick;
    bool waiting;  // bytes not yet read
    bool want;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"one ESC counts alone once its time is up, and once",
       {{'e', 5, false, false}, {'l', 5 + T - 1, false, false}, {'l', 5 + T, false, true}, {'l', 5 + T + 1, false, false}}},
      {"a second within the time is the pair",
       {{'e', 0, false, false}, {'l', T - 1, false, false}, {'e', T - 1, false, true}, {'l', 2 * T, false, false}}},
      {"a loaded machine reads the second late: still the pair",
       {{'e', 0, false, false}, {'l', T, true, false}, {'l', 3 * T, true, false}, {'e', 3 * T, false, true}}},
      {"a third ESC after a pair waits anew",
       {{'e', 0, false, false}, {'e', 1, false, true}, {'e', 2, false, false}, {'l', 2 + T, false, true}}},
      {"after a lone one the next waits anew",
       {{'e', 0, false, false}, {'l', T, false, true}, {'e', T, false, false}, {'l', 2 * T - 1, false, false},
        {'l', 2 * T, false, true}}},
      {"nothing waits: nothing counts", {{'l', 0, false, false}, {'l', 10 * T, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontend::term::EscPairs esc;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(std::string(1, s.what) + " at " + std::to_string(s.tick));
      EXPECT_EQ(s.what == 'e' ? esc.esc(s.tick) : esc.lone(s.tick, s.waiting), s.want);
    }
    EXPECT_EQ(esc.waiting(), false);
  }
}

TEST(TerminalKeys, GarbageNeverReadsOutsideTheBuffer) {
  // Long and broken sequences end; nothing is left waiting for ever.
  const std::string inputs[] = {std::string(300, '\x1b'), "\x1b[" + std::string(400, '1'), "\x1bP" + std::string(400, 'x'),
                                "\x1b[;;;;:::u", "\x1b[99999999999999;99999999999u", "\x1bO"};
  for (const auto& in : inputs) {
    InputDecoder d;
    d.feed(in.data(), in.size(), 0);
    KeyEvent ev;
    int n = 0;
    while (d.next(10'000, ev) && n < 10'000) ++n;
    EXPECT_EQ(d.wait_deadline(), -1);
  }
}

TEST(TerminalKeys, ATapHoldsBrieflyAndRepeatsHoldUntilTheyStop) {
  machine::Machine m;
  KeyHolds holds;
  auto held = [&] { return m.key_held(k::UP); };
  // The game reads keys and clock many times a tick.
  auto reads_at = [&](int64_t t) {
    for (int i = 0; i < frontend::term::MIN_READS; ++i) holds.expire(m, t);
  };
  // One tap: held long enough for one poll, shorter than a movement step.
  holds.press(m, k::UP, 0);
  reads_at(frontend::term::TAP_MS - 1);
  EXPECT_EQ(held(), 1);
  holds.expire(m, frontend::term::TAP_MS);
  EXPECT_EQ(held(), 0);

  // A game too slow to read within the tap still sees it.
  holds.press(m, k::UP, 200);
  for (int i = 1; i < frontend::term::MIN_READS; ++i) {
    holds.expire(m, 1000);
    EXPECT_EQ(held(), 1) << i;
  }
  holds.expire(m, 1000);
  EXPECT_EQ(held(), 0);

  // Held: the first repeat comes after the keyboard's delay, then every
  // 30 ms; the key stays down from the first repeat on until shortly after
  // the last.
  holds.press(m, k::UP, 2000);
  reads_at(2100);
  EXPECT_EQ(held(), 0);
  holds.press(m, k::UP, 2500);
  int64_t t = 2500;
  for (int i = 0; i < 20; ++i) {
    t += 30;
    reads_at(t - 1);
    EXPECT_EQ(held(), 1) << t;
    holds.press(m, k::UP, t);
  }
  EXPECT_NEAR(holds.repeat_interval(), 30, 3);
  reads_at(t + holds.repeat_interval() + frontend::term::REPEAT_SLACK_MS - 1);
  EXPECT_EQ(held(), 1);
  holds.expire(m, t + holds.repeat_interval() + frontend::term::REPEAT_SLACK_MS);
  EXPECT_EQ(held(), 0);
}

TEST(TerminalKeys, ReleasingAllClearsEveryHeldKey) {
  machine::Machine m;
  KeyHolds holds;
  holds.press(m, k::SPACE, 0);
  holds.press(m, k::SHIFT, 0);
  holds.release_all(m);
  for (int g = 0; g < 16; ++g) EXPECT_EQ(m.key_state[g], 0) << g;
  // And a press right after is a new tap, not a repeat.
  holds.press(m, k::SPACE, 10);
  for (int i = 0; i < frontend::term::MIN_READS; ++i) holds.expire(m, 10 + frontend::term::TAP_MS);
  EXPECT_EQ(m.key_state[k::SPACE >> 3], 0);
}

}  // namespace
