// Help and the shell escape give back the text screen and the round's clock
// exactly as they found them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "pc98/console.h"
#include "pc98/graphics.h"
#include "screens/screens.h"
#include "screens_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using namespace screens_test;

namespace {

// A copy of both halves of the text screen, 4000 elements each, which is two for each of the 80 by
// 25 cells. Comparing codes and attributes together catches a restored text that came back in the
// wrong colour.
struct TextPlanes {
  std::vector<uint8_t> code, attr;
  explicit TextPlanes(const machine::Machine& m)
      : code(m.text_code, m.text_code + 4000), attr(m.text_attr, m.text_attr + 4000) {}
  bool operator==(const TextPlanes& o) const { return code == o.code && attr == o.attr; }
};

// A screen full of coloured text, the clock at a known value, the game's
// machine settings of a round (nothing here lets time pass).
void set_up_round(test::TestMachine& tm, uint16_t ticks) {
  stop_key_disable();
  cursor_off();
  show_function_keys(0);
  for (int y = 0; y < 25; ++y) {
    // Colours run 0 to 15 and then 0 to 8 down the rows, and the two texts alternate, so a row put
    // back in the wrong place or colour differs from the copy.
    set_color(y % 16);
    locate(0, y);
    print_dollar(y % 2 ? "\x81\xa1\x81\xa1 board ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 abcdefghijklmnopqrstuvwxyz$"
                       : "  panel 0123456789 0123456789 0123456789 0123456789 0123456789 01234567$");
  }
  graphics_on();
  tm.m().write_ticks(ticks);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// An executable shell script, removed at the end.
struct ScriptFile {
  std::string path;
  explicit ScriptFile(const std::string& body) {
    char tmpl[] = "/tmp/tvshXXXXXX";
    // mkstemp has already created the file, so the descriptor is not needed; only the unique name
    // is used from here on.
    close(mkstemp(tmpl));
    path = tmpl;
    // The stream is a temporary that closes at the end of this statement, so the whole script is
    // written out before anything can run it.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    // mkstemp gives the file no execute permission, and without it the script could not be started
    // as a program.
    chmod(path.c_str(), 0755);
  }
  ~ScriptFile() { std::remove(path.c_str()); }
};

}  // namespace

// The script holds HELP for 40 ticks and dumps the screen before letting go, then dumps again once
// the window's prompt is up. The two files and the copies made before the call show the three
// states: untouched, open and restored.
TEST(HelpScreen, WaitsForHelpToGoUpThenGivesEverythingBack) {
  TempFile held, open;
  test::TestMachine tm("hold HELP\nwait 40\nscreen " + held.path() + "\nrelease HELP\ntype \"a\"\nwait 5\n" +
                       "until \"Hit any key!\"\n" +
                       // the four-colour sample's blank cell, the window's blank bottom row
                       "expect 40 12 \"■  \"\nexpect 12 17 \"" + std::string(57, ' ') + "\"\nscreen " + open.path() + "\ntype \"x\"\nwait 5\n");
  set_up_round(tm, 1234);
  // The exact copy is for the comparison after the call; the dump beside it is for the file
  // written while HELP is still down, which holds text only in that form.
  const TextPlanes before(tm.m());
  const std::string before_dump = tm.screen();
  help_screen();
  EXPECT_TRUE(TextPlanes(tm.m()) == before);
  EXPECT_EQ(tm.m().peek_ticks(), 1234) << "the help takes no time from the round";
  EXPECT_TRUE(tm.m().graphics_display);
  // 40 ticks with HELP held and 5 more after the typed key make 45 at the least.
  EXPECT_GE(tm.now(), 45u);
  // Nothing is drawn while HELP is held.
  EXPECT_EQ(read_text(held.path()), before_dump);
  // The window, its table and its samples; the "a" typed before the prompt did not close it.
  const Dump d = read_dump(open.path());
  ASSERT_FALSE(d.empty());
  EXPECT_NE(d.rows[9].find("色  点  表"), std::string::npos);
  EXPECT_NE(d.rows[16].find("Hit any key!"), std::string::npos);
  EXPECT_EQ(d.colour(24, 16), 13);
  EXPECT_NE(d.rows[16].find("終 了：SHIFT+ESC"), std::string::npos);
  // Colours of the sample squares, four pairs to a row; 0 marks a blank cell, which the loop
  // passes over because the script's expect line has covered it.
  const int sample_colours[2][8] = {{1, 1, 2, 2, 4, 4, 1, 0}, {1, 1, 4, 4, 1, 2, 2, 4}};
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < 8; ++k) {
      // Pairs stand 8 columns apart and the two squares of a pair 2 apart: k = 3 gives 16 + 8 + 2
      // = 26.
      const int x = 16 + (k / 2) * 8 + (k % 2) * 2;
      if (sample_colours[row][k] != 0) {
        EXPECT_EQ(d.colour(x, 12 + row), sample_colours[row][k]) << x;
      }
    }
  }
}

TEST(ShellEscape, RunsTheShellWithTheGamesEnvironmentAndKeepsTheClock) {
  TempFile out;
  ScriptFile comspec("echo \"comspec $TORVA_TEST_MARK\" > " + out.path() + "\n");
  ScriptFile shell("echo \"shell $TORVA_TEST_MARK\" > " + out.path() + "\n");
  struct Case {
    const char* what;
    const char* comspec;  // nullptr: unset
    const char* shell;
    std::string wrote;
  };
  const std::vector<Case> cases = {
      {"COMSPEC names the shell", comspec.path.c_str(), shell.path.c_str(), "comspec here\n"},
      {"without COMSPEC, SHELL", nullptr, shell.path.c_str(), "shell here\n"},
      {"a COMSPEC that cannot start changes nothing", "/nonexistent/command", shell.path.c_str(), ""},
  };
  setenv("TORVA_TEST_MARK", "here", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is emptied for each case; otherwise the last case, which expects no output, would
    // read what the case before it wrote.
    std::ofstream(out.path(), std::ios::trunc).close();
    if (c.comspec) {
      setenv("COMSPEC", c.comspec, 1);
    } else {
      unsetenv("COMSPEC");
    }
    setenv("SHELL", c.shell, 1);
    // HOME held on entry, RETURN held as the shell ends.
    test::TestMachine tm("hold HOME\nwait 30\nrelease HOME\nhold RETURN\nwait 25\ntype \"q\"\nrelease RETURN\nwait 5\n");
    WatchingHost watch(tm.m());
    // The machine's settings have to be noted as the child starts, since shell_escape has put the
    // round's own back by the time it returns.
    struct Seen { bool cursor, keys, graphics, cleared; uint8_t stop; } seen{};
    watch.on_child = [&](machine::Machine& m) {
      seen = {m.con.cursor_visible, m.con.function_keys_shown, m.graphics_display,
              m.cell_code(0, 0) == 0x20 && m.cell_code(45, 10) == 0x20, m.stop_handler_first_byte};
    };
    set_up_round(tm, 2300);
    const TextPlanes before(tm.m());
    shell_escape();
    EXPECT_EQ(read_text(out.path()), c.wrote);
    // One program is tried in each case, so a COMSPEC that fails to start does not fall back to
    // SHELL.
    ASSERT_EQ(watch.programs.size(), 1u);
    EXPECT_TRUE(seen.cursor && seen.keys && !seen.graphics && seen.cleared);
    EXPECT_EQ(seen.stop, machine::BIOS_STOP_FIRST_BYTE) << "STOP works while the shell runs";
    EXPECT_TRUE(TextPlanes(tm.m()) == before);
    // The clock is compared in ticks, of which 2300 make the 23 seconds.
    EXPECT_EQ(tm.m().peek_ticks(), 2300) << "23 seconds left before, 23 after";
    EXPECT_TRUE(tm.m().graphics_display);
    EXPECT_FALSE(tm.m().con.cursor_visible);
    EXPECT_FALSE(tm.m().con.function_keys_shown);
    EXPECT_EQ(tm.m().stop_handler_first_byte, 0xCF);
    // HOME is held for the first 30 ticks and RETURN for the next 25, so the call cannot properly
    // end before tick 55.
    EXPECT_GE(tm.now(), 55u) << "it waited for HOME and then RETURN to go up";
    EXPECT_TRUE(tm.m().typed.empty()) << "keys typed meanwhile never reach the game";
  }
  // COMSPEC still holds the last case's nonexistent path, which later tests in this process would
  // inherit.
  unsetenv("COMSPEC");
  unsetenv("TORVA_TEST_MARK");
}
