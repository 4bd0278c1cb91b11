// The console operations and the console driver under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "machine/machine.h"
#include "pc98/console.h"
#include "test_support.h"

namespace {

using torva::locate;
using torva::print_dollar;
using torva::set_color;

uint16_t code_at(machine::Machine& m, int x, int y) { return m.cell_code(x, y); }

// Across the table the attribute is the low three bits of the code shifted left by five, plus
// 0x01, and codes 8 to 15 add 0x04. Code 5 gives 5 << 5 | 0x01 = 0xA1, and code 13 gives 0xA5.
struct ColorCase {
  int code;
  const char* sequence;
  uint8_t attr;
};

// set_color's sixteen sequences and the attribute the console makes of each.
const ColorCase COLOR_CASES[] = {
    {0, "\x1b[30m", 0x01},  {1, "\x1b[34m", 0x21},  {2, "\x1b[31m", 0x41},  {3, "\x1b[35m", 0x61},
    {4, "\x1b[32m", 0x81},  {5, "\x1b[36m", 0xA1},  {6, "\x1b[33m", 0xC1},  {7, "\x1b[37m", 0xE1},
    {8, "\x1b[40m", 0x05},  {9, "\x1b[44m", 0x25},  {10, "\x1b[41m", 0x45}, {11, "\x1b[45m", 0x65},
    {12, "\x1b[42m", 0x85}, {13, "\x1b[46m", 0xA5}, {14, "\x1b[43m", 0xC5}, {15, "\x1b[47m", 0xE5},
};

TEST(SetColor, EachCodeGivesItsAttribute) {
  for (const auto& c : COLOR_CASES) {
    // The torva calls take no machine argument, yet their effect is read back through tm, so a
    // TestMachine has to exist before the first of them. A new one per case also keeps the colour
    // of one code from leaking into the next.
    test::TestMachine tm;
    set_color(c.code);
    EXPECT_EQ(tm.m().con.attr, c.attr) << "code " << c.code;
    locate(3, 4);
    print_dollar("A$");
    EXPECT_EQ(tm.color_at(3, 4), c.code) << "code " << c.code;
    // The raw sequence reaches the same attribute from any previous one.
    tm.m().console_write("\x1b[7;34m");
    tm.m().console_write(c.sequence);
    EXPECT_EQ(tm.m().con.attr, c.attr) << "sequence of code " << c.code;
  }
}

TEST(SetColor, OutOfRangeLeavesTheColour) {
  // Masking a bad code to four bits would turn 16 and -16 into 0, 100 into 4 and -1 into 15. Each
  // of those would change the attribute from the 0xA1 of code 5, so the expectation tells
  // rejection from wrapping.
  for (int bad : {16, -1, 100, -16}) {
    test::TestMachine tm;
    set_color(5);
    set_color(bad);
    EXPECT_EQ(tm.m().con.attr, 0xA1) << bad;
  }
}

// Every sequence starts again from the default 0xE1, while the parameters inside one sequence
// combine. Hence 31 followed by a separate 7 gives 0xE5, with the red lost, but "31;7" gives 0x45.
// A number with no meaning of its own, such as 99 or 12, still resets to 0xE1.
TEST(ConsoleEscapes, AttributesDoNotAccumulate) {
  struct Case {
    const char* bytes;
    uint8_t attr;
  } cases[] = {
      {"\x1b[7m", 0xE5},      {"\x1b[31m\x1b[7m", 0xE5}, {"\x1b[31;7m", 0x45},
      {"\x1b[41m\x1b[0m", 0xE1}, {"\x1b[44m\x1b[m", 0xE1},  {"\x1b[33m\x1b[32m", 0x81},
      {"\x1b[7;0m", 0xE1},
      // One number of two digits, as set_color sends, whatever it is.
      {"\x1b[08m", 0xE0}, {"\x1b[05m", 0xE3}, {"\x1b[00m", 0xE1}, {"\x1b[99m", 0xE1}, {"\x1b[31m\x1b[30m", 0x01},
      {"\x1b[37m\x1b[47m", 0xE5}, {"\x1b[7m\x1b[12m", 0xE1},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    tm.m().console_write(c.bytes);
    // The + 1 skips the leading ESC, so that a failure message does not begin by sending an escape
    // sequence to the terminal.
    EXPECT_EQ(tm.m().con.attr, c.attr) << c.bytes + 1;
  }
}

TEST(ConsoleEscapes, ScreenCursorAndFunctionKeys) {
  test::TestMachine tm;
  auto& m = tm.m();
  // Text away from the origin gives the clear something to erase and the cursor somewhere to come
  // home from.
  locate(10, 10);
  print_dollar("HELLO$");
  torva::clear_screen();
  EXPECT_EQ(m.con.x, 0);
  EXPECT_EQ(m.con.y, 0);
  EXPECT_EQ(tm.row(10), std::string(80, ' '));
  torva::cursor_off();
  EXPECT_FALSE(m.con.cursor_visible);
  torva::cursor_on();
  EXPECT_TRUE(m.con.cursor_visible);
  torva::show_function_keys(0);
  EXPECT_FALSE(m.con.function_keys_shown);
  torva::show_function_keys(2);  // any non-zero shows it, like 1
  EXPECT_TRUE(m.con.function_keys_shown);
  // None of these sequences prints anything.
  EXPECT_EQ(tm.row(0), std::string(80, ' '));
}

// A write goes in whole where it can (plain characters, complete sequences)
// and byte by byte where it cannot: however a stream is cut into writes,
// text memory, the cursor, the colour and the bells come out the same.
TEST(ConsoleEscapes, AStreamCutAnywhereEndsTheSame) {
  std::string stream;
  // Many pieces are broken on purpose: an ESC inside an unfinished sequence, an overlong number,
  // and lead bytes followed by bytes that cannot complete a Shift-JIS pair. "\x81" and "A" must
  // remain separate literals, because in "\x81A" the A would be read as a third hex digit.
  for (const char* piece : {"\x1b[2J", "plain text ", "\x1b[1;31mred\x1b[0m", "\x1b[10;70H", "wraps past the end",
                            "\x1b[>1l\x1b[>5h", "\x82\xa0\x82\xa2", "\x1b[7;32;44m", "\x07", "\r\n",
                            "\x1b[5;5f", "\x1b[2K", "\x1b[K", "\x1b[1J", "\x1b[3A\x1b[2C\x1b[B\x1b[D", "\x1bX",
                            "\x1b[\x1b[33m", "\x81", "A", "\x81\x7f", "\x9f ", "\xfc\xfc", "\xa1",
                            "\x1b[123456789012345678901234567890123456789;32m", "\xb1\xb2",
                            "\x1b[", "\x1b[24;1H\n\n\n", "end\x08\x08!"})
    stream += piece;
  struct Seen {
    std::string screen;
    int x, y;
    uint8_t attr;
    bool keys, cursor;
    uint64_t bells;
  };
  // Each run gets its own machine and copies the results out before that machine is destroyed, so
  // two runs can be compared afterwards.
  auto run = [&](auto&& cuts) {
    test::TestMachine tm;
    machine::Machine& m = tm.m();
    cuts(m);
    return Seen{tm.screen(), m.con.x, m.con.y, m.con.attr, m.con.function_keys_shown, m.con.cursor_visible, m.bells()};
  };
  const Seen whole = run([&](machine::Machine& m) { m.console_write(stream); });
  const Seen bytes = run([&](machine::Machine& m) {
    for (char c : stream) m.console_putc(static_cast<uint8_t>(c));
  });
  auto same = [](const Seen& a, const Seen& b) {
    EXPECT_EQ(a.screen, b.screen);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.attr, b.attr);
    EXPECT_EQ(a.keys, b.keys);
    EXPECT_EQ(a.cursor, b.cursor);
    EXPECT_EQ(a.bells, b.bells);
  };
  same(whole, bytes);
  // Comparing runs with each other would also pass if all of them lost the bell, so the count is
  // pinned to the single 0x07 in the stream.
  EXPECT_EQ(whole.bells, 1u);
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("cuts of seed " + std::to_string(seed));
    const Seen cut = run([&](machine::Machine& m) {
      uint32_t r = seed;
      for (size_t at = 0; at < stream.size();) {
        // A fixed generator makes the cuts of a seed repeatable. The upper half of r picks a
        // length from 0 to 8, capped at what remains. Seed 1 gives r = 1103527590, r >> 16 =
        // 16838, and 16838 % 9 = 8 bytes for the first write. A length of 0 also tests an empty
        // write, and the loop simply draws again.
        r = r * 1103515245u + 12345u;
        const size_t n = std::min(stream.size() - at, static_cast<size_t>(r >> 16) % 9);
        m.console_write(stream.data() + at, n);
        at += n;
      }
    });
    same(whole, cut);
  }
}

TEST(Locate, OutOfRangeLeavesTheCursor) {
  struct Case {
    int x, y;
  } cases[] = {{80, 3}, {10, 25}, {-1, 0}, {0, -1}, {1000, 1000}};
  for (const auto& c : cases) {
    test::TestMachine tm;
    locate(5, 6);
    // The screen is 80 by 25, so 80 and 25 are the first values outside it. A rejected move
    // changes neither coordinate, even when the other one is valid, and the X therefore lands at
    // 5,6.
    locate(c.x, c.y);
    print_dollar("X$");
    EXPECT_EQ(code_at(tm.m(), 5, 6), 'X') << c.x << "," << c.y;
  }
  test::TestMachine tm;
  locate(79, 24);
  EXPECT_EQ(tm.m().con.x, 79);
  EXPECT_EQ(tm.m().con.y, 24);
}

TEST(PrintDollar, StopsAtTheDollar) {
  test::TestMachine tm;
  locate(0, 1);
  print_dollar("AB$CD");
  EXPECT_EQ(tm.row(1).substr(0, 4), "AB  ");
  EXPECT_EQ(tm.m().con.x, 2);
}

TEST(Beep, RingsWithoutMovingTheCursor) {
  test::TestMachine tm;
  locate(7, 7);
  torva::beep();
  torva::beep();
  EXPECT_EQ(tm.host().bells, 2u);
  EXPECT_EQ(tm.m().con.x, 7);
  EXPECT_EQ(code_at(tm.m(), 7, 7), ' ');
}

TEST(ShiftJis, FullWidthFillsTwoCellsAsPc98TextMemoryDoes) {
  test::TestMachine tm;
  locate(4, 2);
  print_dollar("\x82\xa0$");  // あ, JIS 2422
  // A cell holds the second JIS byte in its high byte and the first, less 0x20, in its low byte.
  // JIS 2422 gives 0x2204 for the left half, and the right half adds 0x80, making 0x2284.
  EXPECT_EQ(code_at(tm.m(), 4, 2), 0x2204);
  EXPECT_EQ(code_at(tm.m(), 5, 2), 0x2284);
  EXPECT_EQ(tm.m().con.x, 6);
  // NEC box drawing, JIS row 12: 86A3 is JIS 2C25.
  print_dollar("\x86\xa3$");
  EXPECT_EQ(code_at(tm.m(), 6, 2), 0x250C);
  EXPECT_EQ(code_at(tm.m(), 7, 2), 0x258C);
  // Half-width katakana stays one cell.
  print_dollar("\xb1$");
  EXPECT_EQ(code_at(tm.m(), 8, 2), 0x00B1);
  EXPECT_EQ(tm.m().con.x, 9);
}

TEST(ShiftJis, OverwritingOneHalfLeavesTheOther) {
  test::TestMachine tm;
  locate(10, 5);
  print_dollar("\x81\xa1$");  // ■
  locate(11, 5);
  print_dollar("x$");
  EXPECT_EQ(code_at(tm.m(), 10, 5), 0x2302);  // the left half stays
  EXPECT_EQ(code_at(tm.m(), 11, 5), 'x');
}

TEST(Wrap, DeferredAtTheLastColumn) {
  test::TestMachine tm;
  // With the function-key line hidden, row 24 belongs to the scrolling area.
  torva::show_function_keys(0);
  // The bottom-right corner of the frame: the screen must not scroll.
  locate(0, 0);
  print_dollar("T$");
  locate(78, 24);
  print_dollar("\x86\xbd$");
  EXPECT_EQ(code_at(tm.m(), 0, 0), 'T');
  EXPECT_EQ(code_at(tm.m(), 78, 24), 0x3F0C);
  // Filling column 79 only marks the wrap as due; the cursor moves when the next character
  // arrives.
  EXPECT_TRUE(tm.m().con.wrap_pending);
  // The next character goes to the next row, and past the bottom the screen
  // scrolls up.
  print_dollar("Z$");
  EXPECT_EQ(code_at(tm.m(), 0, 24), 'Z');
  EXPECT_EQ(code_at(tm.m(), 78, 23), 0x3F0C);
  EXPECT_NE(code_at(tm.m(), 0, 0), 'T');
}

TEST(Wrap, HalfAndFullWidthAtTheEndOfARow) {
  test::TestMachine tm;
  locate(78, 3);
  print_dollar("ab$");
  EXPECT_EQ(tm.m().con.y, 3);
  EXPECT_TRUE(tm.m().con.wrap_pending);
  print_dollar("c$");
  EXPECT_EQ(code_at(tm.m(), 0, 4), 'c');
  // A full-width character never straddles two rows.
  locate(79, 6);
  print_dollar("\x82\xa0$");
  EXPECT_EQ(code_at(tm.m(), 79, 6), ' ');
  EXPECT_EQ(code_at(tm.m(), 0, 7), 0x2204);
  EXPECT_EQ(code_at(tm.m(), 1, 7), 0x2284);
}

TEST(Wrap, ControlCharacters) {
  test::TestMachine tm;
  locate(5, 5);
  // The path is a and b at columns 5 and 6, CR to column 0, c there, LF to row 6 at column 1, BS
  // to column 0, then d.
  tm.m().console_write("ab\rc\n\bd\x07");
  EXPECT_EQ(tm.row(5).substr(0, 7), "c    ab");
  EXPECT_EQ(code_at(tm.m(), 0, 6), 'd');  // LF keeps the column; BS moved back
  EXPECT_EQ(tm.host().bells, 1u);
}

TEST(Wrap, ScrollStopsAboveTheFunctionKeyLine) {
  test::TestMachine tm;  // the function-key line is shown at power-on
  locate(0, 23);
  print_dollar("L$");
  tm.m().console_write("\n");
  // Row 23 is the last scrolling row while the key line is shown, so LF moves the text up and
  // leaves the cursor where it was.
  EXPECT_EQ(tm.m().con.y, 23);
  EXPECT_EQ(code_at(tm.m(), 0, 22), 'L');
}

TEST(FormattedOutput, NumbersAndTextModeLineEnds) {
  struct Case {
    const char* expected;
    int value;
    const char* fmt;
  } cases[] = {
      {"    0", 0, "%5d"},      {"-1234", -1234, "%5d"}, {"12345", 12345, "%5d"},
      {"-12000", -12000, "%4d"}, {"  7", 7, "%3d"},     {"TIME= 60", 60, "TIME=%3d"},
      {" 9", 9, "%2d"},       {"RATE=12", 12, "RATE=%d"}, {"007", 7, "%03d"},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    locate(0, 2);
    torva::con_printf(c.fmt, c.value);
    EXPECT_EQ(tm.row(2).substr(0, std::string(c.expected).size()), c.expected) << c.fmt;
  }
  test::TestMachine tm;
  locate(10, 2);
  // Here "\n" also returns to column 0, unlike a bare LF passed to console_write, which keeps the
  // column.
  torva::con_printf("%s<%c>\n", "ab", 'z');
  EXPECT_EQ(tm.row(2).substr(10, 5), "ab<z>");
  EXPECT_EQ(tm.m().con.x, 0);
  EXPECT_EQ(tm.m().con.y, 3);
}

TEST(StopKey, DisableThenRestoreLeavesTheHandlerByte) {
  test::TestMachine tm;
  // The byte is read first because stop_key_disable overwrites it with 0xCF, keeping the old value
  // for stop_key_restore.
  auto before = tm.m().stop_handler_first_byte;
  torva::stop_key_disable();
  EXPECT_EQ(tm.m().stop_handler_first_byte, 0xCF);
  EXPECT_EQ(torva::saved_stop_byte(), before);
  torva::stop_key_restore();
  EXPECT_EQ(tm.m().stop_handler_first_byte, before);
}

}  // namespace
