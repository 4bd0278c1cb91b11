// Keys from a terminal: the bytes it sends (xterm sequences, the kitty
// keyboard protocol, its answers to our questions) as PC-98 key events, and
// the timing that turns a plain terminal's key repeats into held keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace frontend::term {

struct KeyEvent {
  enum Kind {
    PRESS,
    REPEAT,
    RELEASE,     // the kitty protocol only
    BREAK,       // Ctrl+C or Ctrl+\ reported as a key
    SUSPEND,     // Ctrl+Z reported as a key
    FOCUS_OUT,   // the terminal's window lost the keyboard
    CURSOR,      // answer to CSI 6n: a = row, b = column (1-based)
    ATTRIBUTES,  // answer to CSI c (primary device attributes)
    KITTY_FLAGS, // answer to CSI ? u: a = flags
    STATUS,      // answer to DECRQSS: text = its body
  };
  Kind kind = PRESS;
  int key = -1;  // PC-98 key code, -1 when none
  int ch = -1;   // character for the console read, -1 when none
  bool shift = false, ctrl = false;
  int a = 0, b = 0;
  std::string text;
  bool kitty = false;  // came as a kitty protocol report (events are exact)
};

// How long a lone ESC byte waits for the rest of a sequence.
inline constexpr int64_t ESC_WAIT_MS = 50;

class InputDecoder {
 public:
  // Bytes read from the terminal at time now (ms).
  void feed(const char* bytes, size_t n, int64_t now_ms);
  // The next complete event. Bytes that may still become a sequence wait
  // up to ESC_WAIT_MS after the latest came, then are taken as a lone ESC.
  bool next(int64_t now_ms, KeyEvent& ev);
  // When the waiting bytes time out (ms), or -1 when none wait.
  int64_t wait_deadline() const { return buf_.empty() ? -1 : since_ms_ + ESC_WAIT_MS; }
  void clear() { buf_.clear(); }

 private:
  // Parses buf_ from its start; returns bytes used, 0 when incomplete.
  size_t parse(KeyEvent& ev, bool* have_event, bool timed_out);
  std::string buf_;
  int64_t since_ms_ = 0;
};

// A plain terminal cannot show SHIFT: ESC twice within DOUBLE_ESC_TICKS
// stands for SHIFT+ESC, so a lone ESC counts only once that time is up.
// Timed on the game's ticks, not the wall clock: ticks a loaded machine
// owes are given without input, so a second ESC it reads late still makes
// the pair, as it would have had the machine kept up.
inline constexpr uint64_t DOUBLE_ESC_TICKS = 30;

class EscPairs {
 public:
  // An ESC taken in tick: true when it is the second of a pair (SHIFT+ESC),
  // false when it waits for one.
  bool esc(uint64_t tick) {
    if (waiting_) {
      waiting_ = false;
      return true;
    }
    waiting_ = true;
    since_ = tick;
    return false;
  }
  // The waiting ESC's time is up at tick: it counts alone unless bytes not
  // yet read or decoded may hold its pair.
  bool due(uint64_t tick) const { return waiting_ && tick >= since_ + DOUBLE_ESC_TICKS; }
  // due, and nothing waits to be read (true once: the ESC is taken alone).
  bool lone(uint64_t tick, bool bytes_waiting) {
    if (!due(tick) || bytes_waiting) return false;
    waiting_ = false;
    return true;
  }
  bool waiting() const { return waiting_; }
  void clear() { waiting_ = false; }

 private:
  bool waiting_ = false;
  uint64_t since_ = 0;
};

// The PC-98 key of a kitty key code (a Unicode code point or one of the
// protocol's private-use numbers); -1 when none.
int kitty_key(int code);
// The PC-98 key and shift state that type printable ASCII c; false if none.
bool key_of_char(int c, int* key, bool* shift);

// A plain terminal reports only presses and their auto-repeats. A key counts
// as held from its first report for TAP_MS (so one tap moves the cursor
// once), and while repeats keep coming, until the repeat interval plus
// REPEAT_SLACK_MS after the last one.
inline constexpr int64_t TAP_MS = 40;
// And for this many reads of the keys or clock at least, so that a game
// slowed down (a loaded machine) still sees a tap once.
inline constexpr int MIN_READS = 8;
inline constexpr int64_t REPEAT_SLACK_MS = 80;
// Two reports of one key closer than this are a repeat, not a new press.
inline constexpr int64_t REPEAT_GAP_MS = 100;

class KeyHolds {
 public:
  void press(machine::Machine& m, int key, int64_t now_ms);
  // At every read of the keys or clock: lets go of every key whose time
  // has run out. Looked at many times a tick: with nothing held, nothing
  // to look at.
  void expire(machine::Machine& m, int64_t now_ms) {
    if (held_ > 0) expire_held(m, now_ms);
  }
  void release_all(machine::Machine& m);
  // Some key is held and waits to be let go of.
  bool any_down() const { return held_ > 0; }
  // The repeat interval seen so far (ms).
  int64_t repeat_interval() const { return interval_ms_; }

 private:
  void expire_held(machine::Machine& m, int64_t now_ms);
  struct Hold {
    bool down = false;
    int64_t until = 0;
    int64_t last = -1'000'000;
    int reads_left = 0;
  };
  Hold holds_[128];
  int held_ = 0;  // keys down
  int64_t interval_ms_ = 40;
};

}  // namespace frontend::term
