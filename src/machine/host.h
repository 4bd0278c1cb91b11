// A front-end as the machine sees it: the window, the terminal or the
// headless runner feed time and keys in and show what the machine holds.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

class Machine;

// Thrown to end the program with a status; caught by the entry point, so that
// front-ends unwind and restore what they changed.
struct ProgramExit {
  int status;
  bool farewell = false;  // quit_game ran: the host repeats its last line
};

// The calls come from the machine (src/machine/machine.cpp), on the game's
// thread, while the game reads the clock or the keys, rings the bell or runs
// a child program; hold_fatal_message alone comes from the entry, after the
// game ended. A call may throw ProgramExit to end the run (a script's end,
// the run limit); nothing else may unwind through the game.
class Host {
 public:
  virtual ~Host() = default;
  // Ticks of 10 ms since the host started; never decreases. Called at every
  // clock read; must not call back into the machine.
  virtual uint64_t elapsed_ticks() = 0;
  // At every read of the clock or keys: take input (key_down, key_up,
  // type_char, request_close on the machine), show a frame if the
  // machine's generation changed (at most once per display refresh). A
  // pump that said Machine::pumps_quiet is not called again until the
  // next rest, input, close request or change of the screen.
  virtual void pump(Machine& m) = 0;
  // Nothing changed since the last read: the game is waiting. Sleep until
  // the next tick or input event (headless: one virtual tick passes). May
  // take input as pump does.
  virtual void rest(Machine& m) = 0;
  // The game waits for a typed character and nothing it shows can change
  // meanwhile (its prompts): a host may sleep until input or a close
  // request instead of waking every tick (headless: rest, one tick).
  virtual void wait_typed(Machine& m) { rest(m); }
  // A wait for a typed character that is one tick, as rest is (a run on
  // the headless run's time): nothing the game shows can change, so a host
  // may sleep until input or a second, and give the ticks it slept
  // through on the calls that follow, before that input.
  virtual void rest_for_typed(Machine& m) { rest(m); }
  // One step of a downward wipe was drawn: let the person see it (show the
  // frame now, and pause if the front-end paces wipes).
  virtual void show_wipe_step(Machine& m) { (void)m; }
  // The bell (BEL to the console); must not touch the machine.
  virtual void bell() {}
  // Run a program with the game's environment and wait for it, giving the
  // screen and keyboard to it meanwhile. Returns false when no program can
  // be run here (no terminal, say).
  virtual bool run_child(Machine& m, const std::string& program);
  // The game ended with a fatal message (status 1): a host whose screen
  // would vanish with the program keeps it up until the person has read it.
  virtual void hold_fatal_message(Machine& m) { (void)m; }
};

// Sees the input the host gives before the machine takes it: a recorder
// holds it back to the next tick, a replay keeps the person's keys out.
class InputTap {
 public:
  virtual ~InputTap() = default;
  // Input from a script as well as from the host, or the host's alone.
  virtual bool wants_script_input() const = 0;
  // True when the tap took the input (the machine then leaves it alone).
  virtual bool key(Machine& m, int code, bool down) = 0;
  virtual bool typed(Machine& m, uint8_t c) = 0;
  virtual bool release_all(Machine& m) = 0;
  // After every pump; false keeps a close request waiting.
  virtual bool after_pump(Machine& m) = 0;
};

}  // namespace machine
