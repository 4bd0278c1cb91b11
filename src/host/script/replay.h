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
class Recorder : public machine::InputTap {
 public:
  // Null with *error set when the file cannot be made. checks: the file
  // is a journal, which checks the score where it has changed, at the next
  // input, so that a journal played otherwise than it was kept fails.
  static std::unique_ptr<Recorder> open(const std::string& path, std::string* error, bool checks = false);
  // The same recording into one more file; false with *error set.
  bool also(const std::string& path, bool checks, std::string* error);
  ~Recorder() override;

  // lang: the texts' language ("ja", "en"), which a replay needs too.
  void start(uint32_t seed, const std::vector<std::string>& game_args, const char* version,
             const std::string& lang = "ja");
  // The final score and state, asked for where the last input was taken.
  std::function<int()> score;
  std::function<const std::string&()> state_json;
  // After each write that reached the file (a page keeps its journal so).
  std::function<void()> written;
  // The run has ended: the score's check, the final score and the end.
  void finish(machine::Machine& m);
  // Empty when all of the recording is in its files (closes them); else
  // the one line that says why not.
  std::string error();
  // What the file lacks while the run goes on, for a recording saved now
  // (tick: the game's time): the wait until now, so that a replay of the
  // file and these lines reaches the game as it stands.
  std::string so_far_tail(uint64_t tick) const;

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
  struct Out {
    int fd;
    std::string path;
    bool checks;
  };
  Recorder() = default;
  void take(machine::Machine& m, uint64_t tick);
  void write_batch(const Batch& b);
  // checked: the text for journals, where it differs.
  void put(const std::string& text, const std::string* checked = nullptr);

  std::vector<Out> outs_;
  std::string error_;
  std::string last_check_;  // the score line the journals checked last
  std::vector<Event> pending_;
  bool have_tick_ = false;
  uint64_t tick_ = 0;
  bool first_of_tick_ = false;
  bool have_batch_ = false;
  bool last_close_ = false;  // the last batch is a close request
  Batch last_;
  uint64_t written_tick_ = 0;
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
