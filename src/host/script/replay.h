// Replays: a game recorded as it is played, as a script of the headless
// language, and that script played back in a window or terminal.
//
// A recording is exact because the recorded run keeps the headless run's
// rules: time passes one tick per rest (paced to the real clock), and the
// host's input reaches the game only at the first read of a new tick,
// where a script's `wait` ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace frontend {

// Writes the run as a script: seed, game arguments, then every change of
// the held keys and every typed character, with the ticks between them.
// Into a --record file, a journal, or both (each keeps its own waits).
class Recorder : public machine::InputTap {
 public:
  // Null with *error set when the file cannot be made.
  static std::unique_ptr<Recorder> open(const std::string& path, std::string* error);
  // One that writes a journal alone (add_journal).
  static std::unique_ptr<Recorder> make();
  // One that keeps the recording in memory (a libretro core's save states).
  static std::unique_ptr<Recorder> in_memory();
  // What a recorder in memory holds so far.
  const std::string& text() const;
  ~Recorder() override;

  // A journal too: the same lines, and after each confirmed turn the
  // score's check and the stage, synced to the disk. Made at the first
  // input, so that a game left there is replaced only once this one is
  // played.
  void add_journal(const std::string& path);
  bool has_journal() const { return journal_ >= 0; }
  // The journal's file holds this game already (it is being resumed): the
  // game's own end removes it even before this recorder has written.
  void journal_holds_game() {
    if (journal_ >= 0) outs_[journal_].holds_game = true;
  }

  // lang: the texts' language ("ja", "en"), which a replay needs too.
  void start(uint32_t seed, const std::vector<std::string>& game_args, const char* version,
             const std::string& lang = "ja");
  // A resumed game: the files begin with the journal's whole lines (head
  // included), which brought the game to tick; false with *error set when
  // the journal cannot be written again.
  bool resume(const std::string& kept, uint64_t tick, std::string* error);
  // The final score and state, asked for where the last input was taken.
  std::function<int()> score;
  std::function<const std::string&()> state_json;
  // After each write that reached the journal (the page keeps it so).
  std::function<void()> written;
  // The stage as the player counts it (1..4), for the journal's notes.
  std::function<int()> stage;
  // The run has ended: the score's check, the final score and the end.
  // By the game's own way out (farewell) the journal is removed; by any
  // other it is left with the time up to now, to be resumed there.
  void finish(machine::Machine& m, bool farewell = false);
  // Empty when all of the recording is in the file (closes it); else the
  // one line that says why not.
  std::string error();
  // The same of the journal.
  std::string journal_error();
  // What the file lacks while the run goes on, for a recording saved now
  // (tick: the game's time): the wait until now, so that a replay of the
  // file and these lines reaches the game as it stands.
  std::string so_far_tail(uint64_t tick) const;
  // The same for the journal.
  std::string journal_tail(uint64_t tick) const;

  bool wants_script_input() const override { return true; }
  bool key(machine::Machine& m, int code, bool down) override;
  bool typed(machine::Machine& m, uint8_t c) override;
  bool release_all(machine::Machine& m) override;
  bool after_pump(machine::Machine& m) override;

 private:
  struct Event {
    enum Kind { DOWN, UP, ALL_UP, CHAR } kind;
    int value;
  };
  struct Batch {
    uint64_t tick = 0;
    std::vector<std::string> lines;
    std::string expect;  // the score line as it stood, or empty
    int score = 0;
    std::string state;
  };
  // A file written: the --record one or the journal.
  struct Out {
    int fd = -1;
    std::string path;
    std::string head;  // a journal's, until the file is made
    uint64_t written_tick = 0;
    std::string error;
    bool journal = false;
    bool holds_game = false;  // a journal whose file is this game's
    bool in_memory = false;   // kept in memory rather than a file
    std::string memory;
  };
  Recorder() = default;
  void take(machine::Machine& m, uint64_t tick);
  // The lines of tick, and the journal's notes of a turn, one write a file.
  void write_lines(uint64_t tick, const std::vector<std::string>& lines, const std::vector<std::string>& turn);
  void put(Out& o, const std::string& text);
  void close_out(Out& o);
  std::string tail(bool journal, uint64_t tick) const;

  std::vector<Out> outs_;
  int journal_ = -1;  // its index in outs_, when kept
  std::vector<Event> pending_;
  bool have_tick_ = false;
  uint64_t tick_ = 0;
  bool first_of_tick_ = false;
  bool have_batch_ = false;
  bool last_close_ = false;  // the last batch is a close request
  Batch last_;
  int turn_score_ = 0;  // the score at the journal's last note
  bool finished_ = false;
};

// The person's keys are kept out of a replay; SHIFT+ESC still ends it.
class ReplayGuard : public machine::InputTap {
 public:
  bool wants_script_input() const override { return false; }
  bool key(machine::Machine& m, int code, bool down) override;
  bool typed(machine::Machine&, uint8_t) override { return true; }
  bool release_all(machine::Machine&) override {
    shift_ = false;
    return true;
  }
  bool after_pump(machine::Machine&) override { return true; }

 private:
  bool shift_ = false;
};

// The line of text memory that starts with "SCORE", as an `expect` line;
// empty when no such line is on the screen.
std::string score_expect(const machine::Machine& m);

// TEXT in double quotes as the script language reads it.
std::string quoted(const std::string& text);

}  // namespace frontend
