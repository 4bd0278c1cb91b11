// The host as functions: run_program is the whole program from its
// arguments (main's and the page's entry), run the composition root that
// any entry (a libretro core, say) calls once it has made its front-end.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/options.h"
#include "host/script/script.h"
#include "host/script/replay.h"
#include "machine/host.h"

namespace host {

// A front-end made for a run, and its row in the front-end table.
struct Frontend {
  std::unique_ptr<machine::Host> host;
  std::string name;  // "headless" keeps its own time; the others are paced for replays
};

// What an entry learns of a run as it goes (the page keeps its journal so).
struct RunHooks {
  std::function<void()> recorded;  // the recording gained lines
  std::function<void()> live;      // a resumed game has caught up and goes on live
};
extern RunHooks run_hooks;

// Installs the machine on the front-end, chains the input taps (a replay's
// guard, then the recorder), plays the game and turns every way out (the
// game's exit, a fatal message, the farewell) into an exit status.
// options: the host options in force, the seed chosen; a script the run
// plays (--script, --replay) is the front-end's, given when it was made.
// recorder: --record's, or null. resume: --resume's journal, loaded
// (host/resume.h), or null.
int run(const frontend::HostOptions& options, Frontend frontend, std::unique_ptr<frontend::Recorder> recorder,
        frontend::ScriptRunner* resume = nullptr);

// The program: the settings file and the command line, the script and the
// recorder they name, the front-end chosen from the table, then run().
int run_program(int argc, char** argv);

}  // namespace host
