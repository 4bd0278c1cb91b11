// The terminal front-end: the 80 x 25 text screen in an xterm-compatible
// terminal, the picture showing through blank cells as half blocks.
//
// Implements: UTF-8 cells in true colour (256 colours where the terminal
// does not say it has more), only changed cells sent, one write a frame at
// most once per display refresh; held keys from the kitty keyboard protocol,
// or from key repeats where the terminal has no such protocol; the bell as
// BEL; the shell escape in the terminal; the terminal given back on every
// way out (quit, break, hang-up, crash, any signal that ends it), with what
// was written on standard error meanwhile shown after it; Ctrl+Z; a child
// killed or stopped giving the terminal back; a screen too small paused
// with a request to enlarge it.
// Does not: blink, show the text cursor, or hear SHIFT alone in a plain
// terminal (ESC twice quickly stands for SHIFT+ESC there).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "frontend/child.h"
#include "frontend/draw_pace.h"
#include "frontend/signals.h"
#include "frontend/sleep_on.h"
#include "frontend/terminal/term_cells.h"
#include "frontend/terminal/term_keys.h"
#include "frontend/terminal/terminal.h"

namespace frontend {

namespace {

using namespace std::chrono;
using term::KeyEvent;

constexpr int64_t REFRESH_MS = 16;        // one display refresh
constexpr int64_t DETECT_WAIT_MS = 700;   // how long the terminal may take to answer
constexpr int64_t READ_EVERY_MS = 4;      // input latency while the game never waits
constexpr int TYPED_WAIT_MS = 1000;        // waiting on a typed key: a look a second at most
// Kitty keyboard flags: disambiguate, event types, every key as a report,
// the text a key types.
constexpr int KITTY_FLAGS = 1 | 2 | 8 | 16;

// ---- what every way out needs, reachable from signal handlers

int term_in = 0, term_out = 1;
struct termios saved_termios;
char restore_bytes[1200];
size_t restore_length = 0;
volatile std::sig_atomic_t terminal_changed = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspend_asked = 0;
volatile std::sig_atomic_t continued = 0;

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd pfd = {fd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return;  // the terminal is gone
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// What the program writes on standard error while the screen is ours would
// land in the game's picture and vanish with the alternate screen: it is
// kept here and shown once the terminal is back.
int stderr_saved = -1;
int stderr_kept = -1;

void keep_stderr() {
  struct stat err, out;
  if (stderr_saved >= 0 || fstat(STDERR_FILENO, &err) != 0 || fstat(term_out, &out) != 0) return;
  if (!isatty(STDERR_FILENO) || err.st_rdev != out.st_rdev) return;
  if (stderr_kept < 0) stderr_kept = memfd_create("torva-stderr", MFD_CLOEXEC);
  if (stderr_kept < 0) return;
  stderr_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (stderr_saved >= 0) dup2(stderr_kept, STDERR_FILENO);
}

// Async-signal-safe: dup2, lseek, read, write, ftruncate.
void show_kept_stderr() {
  if (stderr_saved < 0) return;
  dup2(stderr_saved, STDERR_FILENO);
  close(stderr_saved);
  stderr_saved = -1;
  lseek(stderr_kept, 0, SEEK_SET);
  char buf[1024];
  for (ssize_t n; (n = ::read(stderr_kept, buf, sizeof buf)) > 0;) write_all(STDERR_FILENO, buf, static_cast<size_t>(n));
  // Emptied for the next time; if it cannot be, the lines show again then,
  // which is better than losing them.
  if (ftruncate(stderr_kept, 0) == 0) lseek(stderr_kept, 0, SEEK_SET);
}

// Async-signal-safe: only write, tcsetattr and the above.
void restore_terminal() {
  if (terminal_changed == 0) return;
  terminal_changed = 0;
  write_all(term_out, restore_bytes, restore_length);
  tcsetattr(term_in, TCSANOW, &saved_termios);
  show_kept_stderr();
}

// Every signal whose default ends the program, but the breaks (SIGINT,
// SIGTERM, SIGHUP), which end the game through quit_game: crashes, and the
// ones another program may send (SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE ...).
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGSYS,  SIGTRAP,
                                 SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
                                 SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGIO,   SIGPWR};
constexpr size_t FATAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];
// The named ones, then the real-time signals, whose number is known at run time.
struct sigaction previous_fatal[FATAL_COUNT + 64];
int fatal_signal_at(size_t i) { return i < FATAL_COUNT ? FATAL_SIGNALS[i] : SIGRTMIN + static_cast<int>(i - FATAL_COUNT); }
size_t fatal_signal_count() { return FATAL_COUNT + static_cast<size_t>(SIGRTMAX - SIGRTMIN + 1); }

void on_fatal(int sig) {
  restore_terminal();
  // Whatever handled the signal before us (the default, a sanitizer) runs.
  for (size_t i = 0; i < fatal_signal_count(); ++i)
    if (fatal_signal_at(i) == sig) sigaction(sig, &previous_fatal[i], nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(sig);
}

void on_resize(int) { resized = 1; }
void on_suspend(int) { suspend_asked = 1; }
void on_continue(int) { continued = 1; }

void set_handler(int sig, void (*fn)(int), int flags = SA_RESTART) {
  struct sigaction sa = {};
  sa.sa_handler = fn;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

// Set once the terminal has hung up.
volatile std::sig_atomic_t terminal_gone = 0;
bool terminal_used = false;

}  // namespace

// LeakSanitizer asks this at exit. Its stop-the-world was seen to spin for
// good in a program whose terminal had vanished (the terminal's closing
// continues the stopped process group, which undoes the stop it waits for),
// so such a program ends without it; every other run is still checked.
extern "C" int __lsan_is_turned_off() {
  if (frontend::terminal_gone != 0) return 1;
  if (frontend::terminal_changed == 0 && !frontend::terminal_used) return 0;
  // A hang-up may come before the terminal closes (tmux sends one first).
  if (frontend::hangup_seen != 0) return 1;
  // A hang-up may have ended the game as a break before it was read.
  struct pollfd pfd = {frontend::term_in, POLLIN, 0};
  return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

namespace {

void install_way_out_handlers() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(restore_terminal);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(restore_terminal);
  for (size_t i = 0; i < fatal_signal_count() && i < sizeof previous_fatal / sizeof previous_fatal[0]; ++i) {
    const int sig = fatal_signal_at(i);
    // A signal the program was started ignoring (nohup, a pipe's writer)
    // stays ignored.
    if (sigaction(sig, nullptr, &previous_fatal[i]) != 0 || previous_fatal[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = on_fatal;
    sa.sa_flags = SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  set_handler(SIGWINCH, on_resize);
  set_handler(SIGTSTP, on_suspend);
  set_handler(SIGCONT, on_continue);
}

int64_t now_ms() {
  static const auto start = steady_clock::now();
  return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

class TerminalHost : public OnPacedTicks<machine::Host> {
 public:
  TerminalHost(ScriptFeed* script, bool marks, bool mute) : script_(script), marks_(marks), mute_(mute) {}
  ~TerminalHost() override { leave(); }

  bool start(std::string* error);

  void pump(machine::Machine& m) override;
  void rest(machine::Machine& m) override { rest_ticking(m, false); }
  void wait_typed(machine::Machine& m) override;
  void rest_for_typed(machine::Machine& m) override { rest_ticking(m, true); }
  void show_wipe_step(machine::Machine& m) override;
  bool run_child(machine::Machine& m, const std::string& program) override;

 private:
  void sound_bell() override {
    if (!too_small_ && !mute_) write_all(term_out, "\a", 1);
  }
  void enter();
  void arm_restore();
  void leave();
  void detect();
  void read_input(machine::Machine* m);
  void handle(machine::Machine& m, const KeyEvent& ev, int64_t now);
  void deliver(machine::Machine& m, int key, int ch, bool shift, int64_t now);
  void check_size();
  // The screen changed since the frame last sent (and can be seen).
  bool frame_due(const machine::Machine& m) const {
    return !too_small_ && (redraw_ || m.generation != sent_generation_);
  }
  // Looked at in every pump: the common case, nothing new, costs a compare.
  void maybe_frame(machine::Machine& m, bool force) {
    if (force || frame_due(m)) send_frame(m, force);
  }
  void send_frame(machine::Machine& m, bool force);
  // A rest: one tick; typed, one of a wait for a typed key.
  void rest_ticking(machine::Machine& m, bool typed);
  // Sleeps until bytes come, a signal, or the timeout.
  void wait_input(int timeout_ms);
  // Bytes wait to be read or decoded.
  bool input_waits();
  void pause_clock(bool paused);
  void suspend(machine::Machine& m);
  // Ticks slept through pass before the input that woke the sleep is
  // taken, in the rest of its own tick (PacedTicks::takes_input); while
  // they are given, nothing waits on the clock unless a key does.
  bool catching_up() const {
    return ticks_.surely_behind() && !esc_.waiting() && !holds_.any_down() && decoder_.wait_deadline() < 0;
  }
  // Out of line, so that the few compares of a quiet pump pay for no more.
  [[gnu::noinline]] void pump_all(machine::Machine& m);
  // What the terminal sent and the keys' times, at a pump.
  [[gnu::noinline]] void take_input(machine::Machine& m);
  // A stop asked, a continue or a resize came (a signal's flag is set).
  void signalled(machine::Machine& m);
  // The clock's ticks since the start, but for the time stopped.
  uint64_t wall_tick() const { return wall_tick(now_ms()); }
  // The same with the clock read at now.
  uint64_t wall_tick(int64_t now) const {
    const int64_t ms = (paused_since_ >= 0 ? paused_since_ : now) - start_ms_ - paused_ms_;
    return ms < 0 ? 0 : static_cast<uint64_t>(ms / 10);
  }

  ScriptFeed* script_;
  bool marks_ = false;
  bool mute_ = false;
  int64_t start_ms_ = 0;
  int64_t paused_ms_ = 0;
  int64_t paused_since_ = -1;

  // What the terminal can do.
  bool kitty_ = false;
  term::CellOptions cells_;

  int cols_ = 80, rows_ = 25;
  bool too_small_ = false;
  bool redraw_ = true;
  term::Screen shown_{}, next_{};
  term::ScreenCache cache_;
  term::Pen pen_;
  std::string out_;
  uint64_t sent_generation_ = ~uint64_t{0};
  int64_t last_frame_ms_ = -REFRESH_MS;

  term::InputDecoder decoder_;
  term::KeyHolds holds_;
  term::EscPairs esc_;  // a plain ESC waiting to see if another follows
  bool input_ready_ = true;
  int64_t last_read_ms_ = 0;
  bool hung_up_ = false;
  void hung_up() {
    hung_up_ = true;
    terminal_gone = 1;
  }
  bool child_ran_ = false;  // the normal screen holds another program's text
};

bool TerminalHost::start(std::string* error) {
  if (tcgetattr(term_in, &saved_termios) != 0) {
    *error = "cannot read the terminal settings: " + std::string(std::strerror(errno));
    return false;
  }
  start_ms_ = now_ms();
  terminal_used = true;
  install_break_handlers();
  install_way_out_handlers();
  enter();
  detect();
  if (kitty_) {
    const std::string push = "\x1b[>" + std::to_string(KITTY_FLAGS) + "u\x1b[?1004h";
    write_all(term_out, push.data(), push.size());
    arm_restore();
  }
  check_size();
  return true;
}

void TerminalHost::enter() {
  struct termios raw = saved_termios;
  // Bytes as typed, no echo, no signals from the keyboard: Ctrl+C, Ctrl+Z
  // and Ctrl+\ come as keys and the game acts on them (break, stop, break),
  // so none of them can end it with the terminal left raw.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(term_in, TCSANOW, &raw);
  arm_restore();
  keep_stderr();

  // Alternate screen, cursor hidden, no automatic margins, application keypad.
  std::string setup = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=";
  // With exact releases a key held while the window loses focus would stay
  // down: focus reports let go of everything then.
  if (kitty_) setup += "\x1b[>" + std::to_string(KITTY_FLAGS) + "u\x1b[?1004h";
  setup += "\x1b[0m\x1b[2J";
  write_all(term_out, setup.data(), setup.size());
  pen_ = term::Pen{};
  redraw_ = true;
}

// The way back, ready for a signal handler.
void TerminalHost::arm_restore() {
  std::string restore;
  if (kitty_) restore += "\x1b[?1004l\x1b[<u";
  restore += "\x1b>\x1b[?7h\x1b[0m\x1b[?25h\x1b[?1049l";
  // A program that ran meanwhile may have left the cursor after its own
  // text (a shell killed at its prompt): a line's width of blanks wraps
  // onto a fresh line only then, so what follows starts a line of its own.
  if (child_ran_) restore += std::string(static_cast<size_t>(std::min(cols_, 1024)), ' ') + "\r";
  std::memcpy(restore_bytes, restore.data(), restore.size());
  restore_length = restore.size();
  terminal_changed = 1;
}

void TerminalHost::leave() { restore_terminal(); }

// Asks the terminal what it can do: how wide it draws ■, whether it speaks
// the kitty keyboard protocol and true colour. Every xterm-like terminal
// answers the device attributes, the last question, so that answer ends
// the wait.
void TerminalHost::detect() {
  std::string ask = "\x1b[H\xe2\x96\xa0\x1b[6n";  // ■ then: where is the cursor?
  // The Linux console reads ESC P as a palette change; it has neither.
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strncmp(term, "linux", 5) != 0) {
    ask += "\x1b[?u";                              // kitty keyboard flags?
    ask += "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";  // which background is set?
  }
  ask += "\x1b[c";
  write_all(term_out, ask.data(), ask.size());
  bool true_color = false;
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    true_color = true;
  const int64_t until = now_ms() + DETECT_WAIT_MS;
  bool answered = false;
  while (!answered) {
    const int64_t left = until - now_ms();
    if (left <= 0) break;
    struct pollfd pfd = {term_in, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    read_input(nullptr);
    KeyEvent ev;
    // Answers only; keys typed this early are dropped.
    while (decoder_.next(now_ms(), ev)) {
      if (ev.kind == KeyEvent::CURSOR) cells_.ambiguous_wide = ev.b >= 3;
      if (ev.kind == KeyEvent::KITTY_FLAGS) kitty_ = true;
      // "48:2::1:2:3" (xterm), "48:2:1:2:3" or "48;2;1;2;3": the colour as
      // set; a terminal without it reports the nearest of its palette.
      if (ev.kind == KeyEvent::STATUS && (ev.text.find(":1:2:3") != std::string::npos ||
                                          ev.text.find("2;1;2;3") != std::string::npos))
        true_color = true;
      if (ev.kind == KeyEvent::ATTRIBUTES) answered = true;
    }
  }
  // The kitty protocol's terminals all draw true colour.
  cells_.mode = (true_color || kitty_) ? term::ColorMode::TRUECOLOR : term::ColorMode::COLOR256;
  decoder_.clear();
}

void TerminalHost::read_input(machine::Machine* m) {
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(term_in, buf, sizeof buf);
    if (n > 0) {
      decoder_.feed(buf, static_cast<size_t>(n), now_ms());
      if (static_cast<size_t>(n) < sizeof buf) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) hung_up();
    break;
  }
  if (m == nullptr) return;
  const int64_t now = now_ms();
  KeyEvent ev;
  while (decoder_.next(now, ev)) {
    handle(*m, ev, now);
    ticks_.input();
  }
}

void TerminalHost::deliver(machine::Machine& m, int key, int ch, bool shift, int64_t now) {
  if (shift) holds_.press(m, machine::key::SHIFT, now);
  holds_.press(m, key, now);
  if (ch >= 0) m.type_char(static_cast<uint8_t>(ch));
}

void TerminalHost::handle(machine::Machine& m, const KeyEvent& ev, int64_t now) {
  if (ev.kind == KeyEvent::BREAK) {
    m.request_close();  // Ctrl+C reported as a key: the STOP key
    return;
  }
  if (ev.kind == KeyEvent::SUSPEND) {
    suspend_asked = 1;
    return;
  }
  if (ev.kind == KeyEvent::FOCUS_OUT) {
    holds_.release_all(m);
    m.release_all_keys();
    return;
  }
  if (ev.kind != KeyEvent::PRESS && ev.kind != KeyEvent::REPEAT && ev.kind != KeyEvent::RELEASE) return;
  // Nothing can be seen: no key counts, but a key let go is up.
  if (too_small_ && ev.kind != KeyEvent::RELEASE) return;
  if (kitty_) {
    if (ev.kind == KeyEvent::PRESS) m.key_down(ev.key);
    if (ev.kind == KeyEvent::RELEASE) m.key_up(ev.key);
    if (ev.kind != KeyEvent::RELEASE && ev.ch >= 0) m.type_char(static_cast<uint8_t>(ev.ch));
    return;
  }
  if (ev.key == machine::key::ESC) {
    // SHIFT cannot be seen here: ESC twice quickly is SHIFT+ESC, so a single
    // ESC waits a moment before it counts.
    if (esc_.esc(ticks_.tick())) deliver(m, machine::key::ESC, 0x1B, true, now);
    return;
  }
  deliver(m, ev.key, ev.ch, ev.shift, now);
}

void TerminalHost::check_size() {
  struct winsize ws = {};
  if (ioctl(term_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
  }
  const bool small = cols_ < machine::TEXT_COLS || rows_ < machine::TEXT_ROWS;
  std::string s = "\x1b[0m\x1b[2J";
  if (small) {
    std::string line = "TORVA needs a terminal of 80 x 25: please make this one larger (now " +
                       std::to_string(cols_) + " x " + std::to_string(rows_) + ")";
    if (line.size() > static_cast<size_t>(cols_)) line = "80 x 25, please";
    if (line.size() > static_cast<size_t>(cols_)) line.resize(static_cast<size_t>(cols_));
    s += "\x1b[" + std::to_string(rows_ / 2 + 1) + ";" + std::to_string((cols_ - static_cast<int>(line.size())) / 2 + 1) +
         "H" + line;
  }
  write_all(term_out, s.data(), s.size());
  if (small != too_small_) pause_clock(small);
  too_small_ = small;
  pen_ = term::Pen{};
  redraw_ = true;
  if (child_ran_) arm_restore();  // its blanks as wide as the terminal now
}

// While nothing can be seen the round's clock stands still.
void TerminalHost::pause_clock(bool paused) {
  if (paused && paused_since_ < 0) {
    paused_since_ = now_ms();
  } else if (!paused && paused_since_ >= 0) {
    paused_ms_ += now_ms() - paused_since_;
    paused_since_ = -1;
  }
}

void TerminalHost::send_frame(machine::Machine& m, bool force) {
  if (too_small_ || hung_up_) return;
  const int64_t now = now_ms();
  if (!force && now - last_frame_ms_ < REFRESH_MS) return;
  // Only the rows built again can differ from what the terminal shows.
  const uint32_t rows = cache_.update(m, cells_, marks_, next_);
  out_.clear();
  const int ox = (cols_ - machine::TEXT_COLS) / 2, oy = (rows_ - machine::TEXT_ROWS) / 2;
  term::encode_diff(redraw_ ? nullptr : &shown_, next_, cells_.mode, ox, oy, pen_, out_, rows);
  if (!out_.empty()) write_all(term_out, out_.data(), out_.size());
  for (int y = 0; y < machine::TEXT_ROWS; ++y)
    if (redraw_ || (rows >> y & 1u)) std::memcpy(shown_.cells[y], next_.cells[y], sizeof shown_.cells[y]);
  sent_generation_ = m.generation;
  redraw_ = false;
  last_frame_ms_ = now;
}

void TerminalHost::suspend(machine::Machine& m) {
  pause_clock(true);
  leave();
  set_handler(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until continued
  set_handler(SIGTSTP, on_suspend);
  continued = 0;
  enter();
  holds_.release_all(m);
  m.release_all_keys();
  check_size();
  if (!too_small_) pause_clock(false);
}

void TerminalHost::pump(machine::Machine& m) {
  // The game pumps several times a tick, and an idle round's ticks come a
  // hundred at once after a sleep: in a tick owed with nothing to take, to
  // send or to act on, a pump is a few compares.
  if (catching_up() && script_ == nullptr && !hung_up_ && (break_seen | suspend_asked | continued | resized) == 0 &&
      !frame_due(m)) {
    // So until the next rest: a signal meanwhile is seen a tick owed later.
    m.pumps_quiet();
    return;
  }
  pump_all(m);
}

void TerminalHost::pump_all(machine::Machine& m) {
  if (!catching_up()) take_input(m);
  if (take_break() || hung_up_) m.request_close();
  if ((suspend_asked | continued | resized) != 0) signalled(m);
  if (script_ != nullptr) script_->step(m);
  maybe_frame(m, false);
}

void TerminalHost::take_input(machine::Machine& m) {
  const int64_t now = now_ms();
  // The game reads keys and clock many times a tick: look at the terminal
  // when a wait saw bytes come, and otherwise every few ms.
  if (!ticks_.takes_input(wall_tick(now))) {
  } else if (input_ready_ || now - last_read_ms_ >= READ_EVERY_MS) {
    input_ready_ = false;
    last_read_ms_ = now;
    read_input(&m);
  } else {
    KeyEvent ev;
    while (decoder_.next(now, ev)) handle(m, ev, now);  // a lone ESC's time ran out
  }
  // A plain ESC counts alone once its time is up on the game's clock, in a
  // tick owed too (as it would have then), unless bytes not yet taken may
  // be its pair.
  const uint64_t tick = ticks_.tick();
  if (esc_.due(tick) && esc_.lone(tick, input_waits())) deliver(m, machine::key::ESC, 0x1B, false, now);
  holds_.expire(m, now);
}

void TerminalHost::signalled(machine::Machine& m) {
  if (suspend_asked != 0) {
    suspend_asked = 0;
    suspend(m);
  }
  if (continued != 0) {
    // Continued after a stop we did not ask for: the shell may have reset
    // the terminal.
    continued = 0;
    enter();
    check_size();
  }
  if (resized != 0) {
    resized = 0;
    check_size();
  }
}

void TerminalHost::rest_ticking(machine::Machine& m, bool typed) {
  const bool held = holds_.any_down();
  if (ticks_.catch_up_with([this] { return wall_tick(); }, m.generation, held)) return;
  maybe_frame(m, false);
  const int64_t now = now_ms();
  // Until the next tick, a frame that is due, or bytes that wait to be
  // told from a lone ESC; while the game's drawing keeps a pace (or it
  // waits for a typed key) and nothing else is due, until its next draw
  // (or a second on). Bytes end the sleep, and are read once the ticks
  // slept through have passed.
  const bool due = frame_due(m);
  const bool may_wait = script_ == nullptr && !due && !held && decoder_.wait_deadline() < 0 &&
                        !esc_.waiting() && !m.close_requested() && !input_ready_;
  int64_t wake = start_ms_ + paused_ms_ + static_cast<int64_t>(ticks_.wake_tick(may_wait, typed)) * 10;
  if (due) wake = std::min(wake, last_frame_ms_ + REFRESH_MS);
  if (decoder_.wait_deadline() >= 0) wake = std::min(wake, decoder_.wait_deadline());
  wait_input(static_cast<int>(std::max<int64_t>(0, wake - now)));
  // A terminal gone ends the game at once, whether or not a pump follows
  // this rest (paced time may have reached its tick).
  if (hung_up_) m.request_close();
  // Never ahead of the clock: bytes that ended the sleep early are read in
  // the tick they came in.
  if (ticks_.behind(wall_tick())) ticks_.rested();
}

void TerminalHost::wait_input(int timeout_ms) {
  struct pollfd pfd = {term_in, POLLIN, 0};
  const int r = ::poll(&pfd, 1, timeout_ms);
  if (r > 0 && (pfd.revents & POLLIN)) input_ready_ = true;
  else if (r == 0) last_read_ms_ = now_ms();  // it looked: nothing to read, no read needed
  // A terminal that is there never hangs up.
  if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) hung_up();
}

bool TerminalHost::input_waits() {
  if (input_ready_ || decoder_.wait_deadline() >= 0) return true;
  struct pollfd pfd = {term_in, POLLIN, 0};
  return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
}

void TerminalHost::wait_typed(machine::Machine& m) {
  maybe_frame(m, false);
  // Anything due on time (a frame, a lone ESC, a tap to let go of, a
  // script's next step) keeps the ticks coming; otherwise sleep until the
  // terminal has bytes or a signal comes.
  if (script_ != nullptr || frame_due(m) || decoder_.wait_deadline() >= 0 || esc_.waiting() ||
      holds_.any_down() || m.close_requested()) {
    rest(m);
    return;
  }
  bool broke = false;
  const short r = sleep_on(term_in, TYPED_WAIT_MS, [&] {
    broke = take_break();
    return broke || resized != 0 || continued != 0 || suspend_asked != 0;
  });
  if (broke) m.request_close();
  ticks_.skip_to(wall_tick());  // this wait has no ticks of its own
  if (r & POLLIN) input_ready_ = true;
  if (r & (POLLHUP | POLLERR | POLLNVAL)) hung_up();
}

void TerminalHost::show_wipe_step(machine::Machine& m) {
  maybe_frame(m, true);
  const int64_t until = now_ms() + REFRESH_MS;
  for (int64_t left; (left = until - now_ms()) > 0;) {
    struct pollfd pfd = {term_in, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) > 0) {
      if (!(pfd.revents & POLLIN)) break;
      read_input(&m);
    }
  }
  ticks_.skip_to(wall_tick());  // the wipe's time is its own, as it was on the clock
}

bool TerminalHost::run_child(machine::Machine& m, const std::string& program) {
  if (program.empty()) return false;
  maybe_frame(m, true);
  leave();
  // Our SIGTSTP handler becomes the default in the child, so a shell can
  // stop its own jobs; a stop asked of us meanwhile is forgotten.
  const bool started = run_child_program(program, false);
  child_ran_ = child_ran_ || started;
  suspend_asked = 0;
  // Keys typed into the shell never reach the game.
  tcflush(term_in, TCIFLUSH);
  decoder_.clear();
  esc_.clear();
  enter();
  holds_.release_all(m);
  m.release_all_keys();
  check_size();
  maybe_frame(m, true);
  ticks_.skip_to(wall_tick());  // the child's time passed on the clock
  return started;
}

}  // namespace

std::unique_ptr<machine::Host> make_terminal_host(const FrontendOptions& options, ScriptFeed* script,
                                                  StartError* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error->why = "the terminal front-end needs standard input and output to be a terminal";
    return nullptr;
  }
  return make_terminal_host_on(STDIN_FILENO, STDOUT_FILENO, script, &error->why, &options);
}

std::unique_ptr<machine::Host> make_terminal_host_on(int in_fd, int out_fd, ScriptFeed* script,
                                                     std::string* error, const FrontendOptions* options) {
  term_in = in_fd;
  term_out = out_fd;
  auto host = std::make_unique<TerminalHost>(script, options != nullptr && options->marks,
                                             options != nullptr && options->mute);
  if (!host->start(error)) return nullptr;
  return host;
}

}  // namespace frontend
