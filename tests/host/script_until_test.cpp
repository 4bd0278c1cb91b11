// A script's until searches again only the rows that changed since its last
// search; it must still end at the very read where its text first stands,
// wherever and however that text came to be written.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frontend/headless/headless.h"
#include "host/script/script.h"
#include "machine/machine.h"
#include "machine/screen_dump.h"
#include "machine/textcodes.h"

namespace {

struct Run {
  frontend::ScriptRunner script;
  frontend::HeadlessHost host{&script, 10'000'000};
  machine::Machine m{&host};
};

// Random writes at random places (some wrapping, some scrolling the screen,
// some clearing it) until the until has ended; the first read at which a
// full search finds TEXT must be the read at which the script moves on to
// the key press after it.
void play(uint32_t seed, const std::string& text, const std::string& letters, int wait_first) {
  SCOPED_TRACE("seed " + std::to_string(seed) + ", text " + text);
  Run r;
  std::string error;
  const std::string script = "wait " + std::to_string(wait_first) + "\nuntil \"" + text +
                             "\" 1000000\npress HELP 1000000\n";
  ASSERT_TRUE(r.script.load_text(script, "test", &error)) << error;
  std::vector<uint16_t> cells;
  ASSERT_TRUE(machine::utf8_to_cells(text, cells));
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  for (int read = 0; read < 200000; ++read) {
    const int what = pick(100);
    if (what < 2) {
      r.m.console_write("\x1b[2J");
    } else if (what < 5) {
      r.m.console_locate(pick(80), 22);
      r.m.console_write("\n\n");
    } else {
      std::string s;
      for (int n = 1 + pick(5); n > 0; --n) s += letters[pick(static_cast<int>(letters.size()))];
      r.m.console_locate(pick(80), pick(25));
      r.m.console_write(s);
    }
    r.m.read_ticks();
    const bool there = machine::find_text(r.m, cells);
    if (r.m.key_held(machine::key::HELP)) {
      ASSERT_TRUE(there) << "the until ended at read " << read << " with its text not on the screen";
      return;
    }
    // From the read that ended the wait on, the until is searching.
    ASSERT_FALSE(there && r.host.elapsed_ticks() >= static_cast<uint64_t>(wait_first))
        << "the text stands at read " << read << " and the until goes on\n"
        << machine::dump_text_screen(r.m);
  }
  FAIL() << "the text never came";
}

TEST(ScriptUntil, EndsAtTheFirstReadItsTextStands) {
  struct Case {
    const char* text;
    const char* letters;
  };
  const Case cases[] = {
      {"XYZ", "XYZ "},
      {"XYZW", "XYZW "},
      {"Q", "QR  "},       // one cell
      {"AA  AA", "A "},    // spaces inside the text
  };
  for (const Case& c : cases)
    for (uint32_t seed = 1; seed <= 40; ++seed) play(seed, c.text, c.letters, static_cast<int>(seed % 3) * 20);
}

}  // namespace
