// The terminal front-end against a pseudo-terminal that plays the terminal:
// it answers the host's questions as a kitty-protocol terminal or a plain
// one would, types keys, and records every byte the host sends.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "frontend/paced_host.h"
#include "frontend/terminal/terminal.h"
#include "machine/machine.h"

namespace {

namespace k = machine::key;

bool held(const machine::Machine& m, int key) { return m.key_held(key); }

class FakeTerminal {
 public:
  FakeTerminal(int cols, int rows) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    resize(cols, rows);
    reader_ = std::thread([this] {
      char buf[4096];
      for (;;) {
        struct pollfd pfd = {master_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) > 0) {
          const ssize_t n = ::read(master_, buf, sizeof buf);
          if (n > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.append(buf, static_cast<size_t>(n));
          }
        }
        if (stop_) return;
      }
    });
  }
  ~FakeTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(slave_);
    if (master_ >= 0) close(master_);
  }
  void resize(int cols, int rows) {
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Bytes as the terminal sends them: keys, answers.
  void type(const std::string& bytes) { EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::string seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  // Waits (a few seconds at most) until the host has sent text.
  bool wait_seen(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (seen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  int slave() const { return slave_; }
  // The terminal goes away, as a closed terminal window does.
  void hang_up() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string seen_;
};

// Answers to the host's questions, typed before it asks: where the cursor
// stood after ■ (column 2: drawn narrow), then the device attributes that
// end the questions.
constexpr const char* PLAIN_ANSWERS = "\x1b[1;2R\x1b[?62;22c";
constexpr const char* KITTY_ANSWERS = "\x1b[1;2R\x1b[?0u\x1b[?62;22c";

// Lets the host run until cond holds (a few seconds at most), as the game's
// waits do.
template <typename F>
bool run_until(machine::Machine& m, F cond) {
  for (int i = 0; i < 500; ++i) {
    m.host()->pump(m);
    if (cond()) return true;
    m.host()->rest(m);
  }
  return false;
}

struct Session {
  FakeTerminal term;
  std::unique_ptr<machine::Host> host;
  machine::Machine m;
  Session(const char* answers, int cols = 80, int rows = 25) : term(cols, rows) {
    term.type(answers);
    std::string error;
    host = frontend::make_terminal_host_on(term.slave(), term.slave(), nullptr, &error);
    EXPECT_NE(host, nullptr) << error;
    m.set_host(host.get());
  }
};

TEST(TerminalHost, KittyKeysAreHeldExactlyAndTheProtocolIsGivenBack) {
  setenv("COLORTERM", "", 1);
  Session s(KITTY_ANSWERS);
  // Asked for press, repeat and release, and for focus reports.
  ASSERT_TRUE(s.term.wait_seen("\x1b[>27u\x1b[?1004h"));
  // SHIFT, then ESC with it; the terminal reports each key's own release.
  s.term.type("\x1b[57441;2u\x1b[27;2u");
  ASSERT_TRUE(run_until(s.m, [&] { return held(s.m, k::ESC); }));
  EXPECT_TRUE(held(s.m, k::SHIFT));
  ASSERT_EQ(s.m.typed.size(), 1u);
  EXPECT_EQ(s.m.typed.front(), 0x1B);
  // Held as long as the terminal says, however long that is.
  s.term.type("\x1b[27;2:2u");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run_until(s.m, [] { return true; });
  EXPECT_TRUE(held(s.m, k::ESC));
  s.term.type("\x1b[27;2:3u\x1b[57441;1:3u");
  ASSERT_TRUE(run_until(s.m, [&] { return !held(s.m, k::ESC) && !held(s.m, k::SHIFT); }));
  // A key held while the window loses the keyboard never reports its
  // release: losing focus lets go of it.
  s.term.type("\x1b[32;1;32u");
  ASSERT_TRUE(run_until(s.m, [&] { return held(s.m, k::SPACE); }));
  s.term.type("\x1b[O");
  ASSERT_TRUE(run_until(s.m, [&] { return !held(s.m, k::SPACE); }));
  // A kitty terminal draws true colour.
  s.m.console_write("A");
  ASSERT_TRUE(run_until(s.m, [&] { return s.term.seen().find("38;2;255;255;255") != std::string::npos; }));
  s.host.reset();
  ASSERT_TRUE(s.term.wait_seen("\x1b[<u"));
  const std::string out = s.term.seen();
  EXPECT_LT(out.rfind("\x1b[<u"), out.rfind("\x1b[?1049l"));
  EXPECT_NE(out.find("\x1b[?25h", out.rfind("\x1b[<u")), std::string::npos);
}

TEST(TerminalHost, APlainTerminalTypesShiftEscAsEscTwice) {
  setenv("COLORTERM", "", 1);
  Session s(PLAIN_ANSWERS);
  // One ESC: plain, once it is clear that no second one follows.
  s.term.type("\x1b");
  ASSERT_TRUE(run_until(s.m, [&] { return !s.m.typed.empty(); }));
  EXPECT_TRUE(held(s.m, k::ESC));
  EXPECT_FALSE(held(s.m, k::SHIFT));
  s.m.typed.clear();
  ASSERT_TRUE(run_until(s.m, [&] { return !held(s.m, k::ESC); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Two quickly: one ESC, with SHIFT.
  s.term.type("\x1b");
  s.term.type("\x1b");
  ASSERT_TRUE(run_until(s.m, [&] { return !s.m.typed.empty(); }));
  EXPECT_EQ(s.m.typed.size(), 1u);
  EXPECT_TRUE(held(s.m, k::ESC));
  EXPECT_TRUE(held(s.m, k::SHIFT));
  // Nothing said true colour: 256 colours. Nothing asked for kitty keys.
  s.m.console_write("A");
  ASSERT_TRUE(run_until(s.m, [&] { return s.term.seen().find("38;5;231") != std::string::npos; }));
  EXPECT_EQ(s.term.seen().find("\x1b[>"), std::string::npos);
}

// A loaded machine: the game gets no time from just after the first ESC
// until well past the pair's time on the wall clock, the second having come
// meanwhile. The ticks owed pass without input, and the pair still stands.
TEST(TerminalHost, ASecondEscReadLateOnABusyMachineIsStillShiftEsc) {
  setenv("COLORTERM", "", 1);
  Session s(PLAIN_ANSWERS);
  s.term.type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(run_until(s.m, [&] { return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(100); }));
  ASSERT_TRUE(s.m.typed.empty());  // still waiting for a second
  s.term.type("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(run_until(s.m, [&] { return !s.m.typed.empty(); }));
  EXPECT_EQ(s.m.typed.size(), 1u);
  EXPECT_TRUE(held(s.m, k::ESC));
  EXPECT_TRUE(held(s.m, k::SHIFT));
}

TEST(TerminalHost, ATerminalThatShowsTheColourAsSetGetsTrueColour) {
  setenv("COLORTERM", "", 1);
  for (const char* answer : {"\x1bP1$r0;48:2::1:2:3m\x1b\\", "\x1bP1$r48;2;1;2;3m\x1b\\"}) {
    SCOPED_TRACE(answer);
    Session s((std::string("\x1b[1;2R") + answer + "\x1b[?62;22c").c_str());
    s.m.console_write("A");
    ASSERT_TRUE(run_until(s.m, [&] { return s.term.seen().find("38;2;255;255;255") != std::string::npos; }));
  }
}

TEST(TerminalHost, ABreakKeyAsksToClose) {
  Session s(KITTY_ANSWERS);
  s.term.type("\x1b[99;5u");  // Ctrl+C as the kitty protocol reports it
  ASSERT_TRUE(run_until(s.m, [&] { return s.m.close_requested(); }));
}

TEST(TerminalHost, ATooSmallTerminalStopsTheClockUntilItIsLargeEnough) {
  setenv("COLORTERM", "truecolor", 1);
  Session s(PLAIN_ANSWERS, 60, 20);
  ASSERT_TRUE(s.term.wait_seen("80 x 25"));
  const uint64_t stopped = s.host->elapsed_ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(s.host->elapsed_ticks(), stopped);
  s.term.resize(100, 30);
  raise(SIGWINCH);
  s.m.console_write("Z");
  // The screen comes back centred in the larger terminal.
  ASSERT_TRUE(run_until(s.m, [&] { return s.term.seen().find("\x1b[3;11H") != std::string::npos; }));
  ASSERT_TRUE(run_until(s.m, [&] { return s.host->elapsed_ticks() > stopped; }));
}

// A recorded or replayed game paces its ticks to the terminal's clock;
// while that clock stands still (the terminal too small) the wait still
// sees the terminal: enlarged, the game goes on with no tick lost; a
// break, a hang-up or the terminal gone ends the wait with a close.
TEST(TerminalHost, PacedTimeStandsStillWithATooSmallTerminalAndStillHearsIt) {
  setenv("COLORTERM", "truecolor", 1);
  struct Case {
    const char* what;
    std::function<void(FakeTerminal&)> act;
    bool closes;
  };
  const Case cases[] = {
      {"enlarged",
       [](FakeTerminal& t) {
         t.resize(80, 25);
         raise(SIGWINCH);
       },
       false},
      {"Ctrl+C", [](FakeTerminal& t) { t.type("\x03"); }, true},
      {"SIGTERM", [](FakeTerminal&) { raise(SIGTERM); }, true},
      {"SIGHUP", [](FakeTerminal&) { raise(SIGHUP); }, true},
      {"terminal gone", [](FakeTerminal& t) { t.hang_up(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(PLAIN_ANSWERS, 60, 20);
    ASSERT_TRUE(s.term.wait_seen("80 x 25"));
    // Ticks the clock ran before it stood still (a slow start) are owed and
    // given first; the wait below must begin with the clock standing.
    for (uint64_t before = ~0ull; before != s.host->elapsed_ticks();) {
      before = s.host->elapsed_ticks();
      s.host->rest(s.m);
    }
    const uint64_t origin = s.host->elapsed_ticks();
    frontend::PacedHost paced(s.host.get());
    s.m.set_host(&paced);
    std::atomic<bool> back{false};
    std::thread outside([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      c.act(s.term);
      // A wait that never ends is the fault itself: no other way out.
      for (int i = 0; i < 500 && !back; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!back) {
        std::fprintf(stderr, "%s: the paced wait never ended\n", c.what);
        std::_Exit(1);
      }
    });
    paced.rest(s.m);
    back = true;
    outside.join();
    EXPECT_EQ(s.m.close_requested(), c.closes);
    // The 150 ms too small were no time of the game's.
    EXPECT_EQ(paced.elapsed_ticks(), 1u);
    if (!c.closes) {
      for (int i = 0; i < 5; ++i) paced.rest(s.m);
      EXPECT_EQ(paced.elapsed_ticks(), 6u);
      // Paced time never runs ahead of the terminal's clock (however busy
      // the machine, which may leave it behind and catching up).
      EXPECT_GE(s.host->elapsed_ticks(), origin + 6);
    }
    s.m.set_host(s.host.get());
  }
}

}  // namespace
