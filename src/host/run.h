// The host as functions: run_program is the whole program from its
// arguments (main's and the page's entry), run the composition root that
// any entry (a libretro core, say) calls once it has made its front-end.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/options.h"
#include "host/script/replay.h"
#include "host/script/script.h"
#include "machine/host.h"

namespace host {

// A front-end made for a run, and its row in the front-end table.
struct Frontend {
  std::unique_ptr<machine::Host> host;
  std::string name;  // "headless" keeps its own time; the others are paced for replays
  // Keeps the game's time itself, one tick a rest, as headless does (the
  // libretro core): never paced to the clock.
  bool own_clock = false;
  // The process is the program's own, so a break (Ctrl+C) is the STOP key;
  // a core inside another program leaves that program's signals alone.
  bool owns_process = true;
};

// A game resumed from its journal: the journal as a replay (not closing
// the game at its end) and its whole lines, which the journal and the
// recording begin with again.
struct Resume {
  frontend::ScriptRunner* journal = nullptr;
  std::string kept;
  bool check_only = false;  // the run ends where the journal does
};

// What an entry learns of a run as it goes (the page keeps its journal in
// its own storage so).
struct RunHooks {
  std::function<void()> recorded;                  // the journal gained lines
  std::function<void()> live;                      // a resumed game caught up and goes on live
  std::function<void(const std::string&)> refused; // --resume's journal cannot be resumed: why
};
extern RunHooks run_hooks;

// Installs the machine on the front-end, chains the input taps (a replay's
// guard, then the recorder), plays the game and turns every way out (the
// game's exit, a fatal message, the farewell) into an exit status.
// options: the host options in force, the seed chosen; a script the run
// plays (--script, --replay) is the front-end's, given when it was made.
// recorder: --record's and the journal's, or null. resume: the journal
// played first, or null.
int run(const frontend::HostOptions& options, Frontend frontend, std::unique_ptr<frontend::Recorder> recorder,
        const Resume* resume = nullptr);

// The program: the settings file and the command line, the script and the
// recorder they name, the front-end chosen from the table, then run().
int run_program(int argc, char** argv);

}  // namespace host
