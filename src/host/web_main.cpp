// The page's entry: the program's own (host::run_program), then the way
// out with its status. Under Asyncify the value main returns after it has
// slept is lost, so the status is given to exit here.
#include <emscripten.h>

#include "frontend/web/web_host.h"
#include "host/run.h"
#include "host/script/replay.h"
#include "host/state_json.h"
#include "machine/machine.h"

// The page keeps the game's journal as the recorder writes it, and learns
// when a resumed game has caught up, or why its journal was refused.
EM_JS(void, js_recorded, (), { if (Module.torvaJournal) Module.torvaJournal(); });
EM_JS(void, js_live, (), { if (Module.torvaLive) Module.torvaLive(); });
EM_JS(void, js_refused, (const char* why), { if (Module.torvaRefused) Module.torvaRefused(UTF8ToString(why)); });

namespace {
frontend::Recorder* the_recorder() {
  for (machine::InputTap* tap : machine::the_machine().input_taps)
    if (auto* recorder = dynamic_cast<frontend::Recorder*>(tap)) return recorder;
  return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
  frontend::web::state_json = frontend::state_json;
  frontend::web::recording_tail = [](uint64_t tick, bool journal) {
    frontend::Recorder* r = the_recorder();
    return r == nullptr ? std::string() : journal ? r->journal_tail(tick) : r->so_far_tail(tick);
  };
  host::run_hooks.recorded = [] { js_recorded(); };
  host::run_hooks.live = [] { js_live(); };
  host::run_hooks.refused = [](const std::string& why) { js_refused(why.c_str()); };
  const int status = host::run_program(argc, argv);
  emscripten_force_exit(status);
  return status;
}
