// The pace of the game's own screen changes (the round's clock once a
// second, the cursor running under a held key), so that a front-end can
// sleep until the next one instead of waking every tick. Two equal gaps in
// a row make a pace; a draw input may have caused suspends it until the
// next draw on the pace, and a due tick that passes without a draw ends it
// until two equal gaps come again. Plain logic, tested natively.
#pragma once

#include <algorithm>
#include <cstdint>

namespace frontend {

class DrawPace {
 public:
  // The game drew during tick (ticks never decrease).
  void drew(uint64_t tick, bool by_input) {
    if (by_input) {
      steady_ = false;  // the pace is kept: it may go on after the input's draw
      return;
    }
    if (have_ && tick == last_) return;  // more of the same tick's drawing
    if (have_) {
      const uint64_t gap = tick - last_;
      equal_ = gap == gap_ ? equal_ + 1 : 1;
      gap_ = gap;
    }
    have_ = true;
    last_ = tick;
    // A pace of one tick is no reason to sleep longer.
    steady_ = equal_ >= 2 && gap_ >= 2;
  }

  // The tick of the next draw when the pace is known, else 0.
  uint64_t next(uint64_t now_tick) {
    if (!steady_) return 0;
    if (now_tick >= last_ + gap_) {  // due, and nothing drawn: the pace is over
      steady_ = false;
      equal_ = 0;
      return 0;
    }
    return last_ + gap_;
  }

 private:
  uint64_t last_ = 0, gap_ = 0;
  int equal_ = 0;  // gaps in a row of gap_ ticks
  bool have_ = false, steady_ = false;
};

// The game's ticks for a front-end that may sleep through several: one
// tick a rest, never ahead of the wall clock, and ticks slept through given
// on waking one a rest without sleeping or input, so that the game sees
// every tick as a headless run does and no deadline of its own moves. The
// sleep is long only while the game's own drawing keeps a pace, or in a
// wait for a typed key that is ticks too (a run on the headless run's
// time); a draw or a beep off the pace ends it.
class PacedTicks {
 public:
  static constexpr uint64_t MAX_SLEEP_TICKS = 200;
  // What a key does shows within a few ticks (the cursor moves on the
  // game's 5-tick step).
  static constexpr uint64_t INPUT_DRAW_TICKS = 10;
  // A tick of a wait for a typed key may sleep this long (nothing is drawn
  // meanwhile): a look a second at most, as a prompt's wait of its own.
  static constexpr uint64_t TYPED_WAIT_TICKS = 100;

  uint64_t tick() const { return tick_; }
  // Behind the wall clock: this rest gives the next tick at once, and takes
  // no input (input is taken in the tick it came in).
  bool behind(uint64_t wall_tick) const { return tick_ < wall_tick; }
  // Input was taken in this tick.
  void input() {
    input_seen_ = true;
    input_tick_ = tick_;
  }
  // At each rest, first: what the game drew in this tick is noted, and
  // when behind the wall clock the next tick is given at once (true: the
  // rest is over). A draw in a tick caught up is so seen in its own tick,
  // and a sleep that ended late (a loaded machine) keeps the pace.
  bool catch_up(uint64_t wall_tick, uint64_t generation, bool held) {
    wall_seen_ = std::max(wall_seen_, wall_tick);
    note(generation, held);
    if (!behind(wall_tick)) {
      before_rest_ = false;
      return false;
    }
    rested();
    return true;
  }
  // The same with the clock read (wall()) only when it must be: while
  // surely behind it, the tick is given without a look.
  template <class Wall>
  bool catch_up_with(Wall&& wall, uint64_t generation, bool held) {
    if (!surely_behind()) return catch_up(wall(), generation, held);
    note(generation, held);
    rested();
    return true;
  }
  // Input may be taken now: not while ticks slept through are owed, nor in
  // a tick before its first rest, so that a key that ended a long sleep is
  // taken where it would have been had the host woken every tick (in the
  // rest of the tick it came in), and a recording of the game is the same.
  bool takes_input(uint64_t wall_tick) const { return !behind(wall_tick) && !before_rest_; }
  // Behind the wall clock as a rest last read it, so behind it now (it
  // never goes back): the many looks of a tick caught up need not read it.
  bool surely_behind() const { return tick_ < wall_seen_; }
  // The screen's generation now, and whether keys are held (their drawing
  // is input's).
  void note(uint64_t generation, bool held) {
    if (generation == generation_) return;
    generation_ = generation;
    pace_.drew(tick_, held || by_input());
  }
  // The bell rang in this tick: heard as a draw is seen, so that one off
  // the pace ends it.
  void heard() { pace_.drew(tick_, by_input()); }
  // The wall tick the rest may sleep until (woken early by input): the
  // next tick, or while nothing else is due (may_wait), the tick of the
  // next draw on the pace; in a wait for a typed key (typed), which draws
  // nothing, a second on. Input taken in this tick is due at the next: a
  // recording gives it to the game at that tick's first look, so a long
  // sleep would keep it from the game (and let later keys join it there).
  uint64_t wake_tick(bool may_wait, bool typed = false) {
    may_wait = may_wait && !(input_seen_ && input_tick_ == tick_);
    uint64_t due = may_wait ? pace_.next(tick_) : 0;
    if (may_wait && typed) due = std::max(due, tick_ + TYPED_WAIT_TICKS);
    if (due > tick_ + 1) return std::min(due, tick_ + MAX_SLEEP_TICKS);
    return tick_ + 1;
  }
  // The rest is over: the next tick.
  void rested() {
    ++tick_;
    before_rest_ = true;
  }
  // A wait that takes no ticks of its own (for a typed key): the ticks it
  // slept through pass at once. It is a rest: input is taken after it.
  void skip_to(uint64_t wall_tick) {
    tick_ = std::max(tick_, wall_tick);
    before_rest_ = false;
  }

 private:
  DrawPace pace_;
  bool by_input() const { return input_seen_ && tick_ <= input_tick_ + INPUT_DRAW_TICKS; }

  uint64_t tick_ = 0;
  uint64_t wall_seen_ = 0;
  uint64_t generation_ = 0;
  uint64_t input_tick_ = 0;
  bool input_seen_ = false;
  bool before_rest_ = false;
};

// A front-end's host on paced ticks: the game's clock, and the bell, which
// the pace hears here for every front-end (as a draw is seen, so that one
// off the pace ends a long sleep) once the front-end has made its sound.
// Base is what the host is besides: machine::Host, or for the window behind
// its module's door, BehindDoor.
struct BehindDoor {};

template <class Base>
class OnPacedTicks : public Base {
 public:
  virtual ~OnPacedTicks() = default;
  // The game's: one a rest, caught up at once after a sleep.
  uint64_t elapsed_ticks() { return ticks_.tick(); }
  void bell() {
    sound_bell();
    ticks_.heard();
  }

 protected:
  virtual void sound_bell() = 0;
  PacedTicks ticks_;
};

}  // namespace frontend
