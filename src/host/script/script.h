// Scripted input: the commands of a --script file (or of standard input),
// carried out at the reads of the clock and keys. Every front-end can run
// one; the headless one is made for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/script_feed.h"
#include "machine/machine.h"
#include "machine/screen_dump.h"

namespace frontend {

struct ScriptCommand {
  enum Kind { WAIT, UNTIL, PRESS, HOLD, RELEASE, TYPE, EXPECT, SCREEN, SHOT, STATE, END, SEED, ARGS, LANG };
  Kind kind = END;
  int line = 0;
  std::string text;    // TEXT or FILE
  std::vector<uint16_t> cells;  // TEXT in the machine's codes
  int key = -1;
  int64_t n = 0;
  int x = 0, y = 0;
  std::vector<std::string> words;  // args
};

// Parses one script line; false with *error set on an unknown command, key
// or a malformed argument. A blank or comment line gives END with line 0.
bool parse_script_line(std::string_view line, int number, ScriptCommand* out, std::string* error);

// The text of a script file, bounded (16 MiB); false with *error set.
bool read_script_file(const std::string& path, std::string* text, std::string* error);

class ScriptRunner : public ScriptFeed {
 public:
  // A recording from anyone, played back (set before loading): it writes
  // no files, and a cut last line is left out.
  bool replay = false;
  // `screen -` and `state -` of a script file gather in standard output's
  // buffer instead of a write each: a headless run's output is read once
  // it ends. Standard input's commands flush each, as the answer follows.
  bool gather_output = false;
  // The end of the script ends the run, as a closed window does; false lets
  // the game go on with the front-end's own input (a resumed game, a save
  // state replayed).
  bool close_at_end = true;

  // From a file: all lines parsed at once, so a bad line stops the run
  // before the program starts.
  bool load(const std::string& path, std::string* error);
  // The same from the text of a script.
  bool load_text(const std::string& text, const std::string& name, std::string* error);
  // From standard input, one command at a time, answering ok / error.
  void use_stdin();

  // Writes the game state as JSON (set by the host entry).
  std::function<const std::string&()> state_json;

  // The command in progress is looked at again only once the clock or the
  // screen has moved since it last said "not yet" (the game reads both many
  // times a tick).
  void step_at(machine::Machine& m, uint64_t now) override {
    if (busy_ && idle_ && m.generation == idle_generation_ && now == idle_at_) return;
    run_due(m);
  }
  bool done() const { return done_; }

  // What a script file's `seed` and `args` lines ask for (a recorded game
  // carries them); the command line's own win.
  std::optional<uint32_t> seed;
  std::optional<std::vector<std::string>> game_args;
  // Its `lang` line (or, in recordings made before it, the language on its
  // "# replay:" line).
  std::optional<std::string> lang;
  // A recording ends with its final score, written after its last check:
  // without it, the file was cut short.
  bool has_final_score = false;

 private:
  void run_due(machine::Machine& m);
  void note_idle(machine::Machine& m);
  // Searches the rows of text memory that changed since the last search of
  // this until (all of them at its first).
  bool search_changed_rows(const machine::Machine& m);
  bool next_command(ScriptCommand* out);
  // Starts cmd; true when it finished at once.
  bool start(machine::Machine& m, ScriptCommand&& next);
  // The command in progress has finished.
  bool poll_current(machine::Machine& m);
  void finish_ok();
  [[noreturn]] void fail(const ScriptCommand& cmd, const std::string& what, const std::string& context);
  bool write_output(const std::string& file, const std::string& data, std::string* error);

  std::vector<ScriptCommand> commands_;
  size_t pc_ = 0;
  bool from_stdin_ = false;
  int stdin_lines_ = 0;  // lines read from standard input so far, for messages
  bool done_ = false;
  bool busy_ = false;  // a wait, until or press is running
  bool in_step_ = false;
  ScriptCommand current_;
  uint64_t started_ = 0;
  // The screen an until last searched: it is searched again only after a
  // change, so waiting on it costs what a wait costs.
  bool searched_ = false;
  uint64_t searched_generation_ = 0;
  static constexpr int ROW_BYTES = machine::cell_offset(0, 1);
  uint8_t searched_text_[machine::TEXT_ROWS * ROW_BYTES] = {};
  // `screen` rewrites only the rows that changed; on the heap (10 KB), made
  // at the first, as the runner lives on the stack of main.
  std::unique_ptr<machine::ScreenDump> screen_dump_;
  // Where the command in progress last said "not yet".
  bool idle_ = false;
  uint64_t idle_at_ = 0;
  uint64_t idle_generation_ = 0;
};

}  // namespace frontend
