#include "host/run.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flow/main_flow.h"
#include "frontend/catch_up_host.h"
#include "frontend/paced_host.h"
#include "frontend/signals.h"
#include "host/frontend_table.h"
#include "host/key_names.h"
#include "host/resume.h"
#include "host/script/script.h"
#include "host/settings.h"
#include "host/state_json.h"
#include "lang/language.h"
#include "machine/machine.h"
#include "state/game_state.h"
#include "state/quit.h"
#ifdef TORVA_HAVE_PACK
#include "host/own_pack.h"
#endif
#include "picture/data_files.h"
#include "picture/picture_pack.h"

// The version comes from project() in CMakeLists.txt, the one place it is
// written.
#ifndef TORVA_VERSION
#define TORVA_VERSION "(version unknown)"
#endif

namespace {
constexpr const char* VERSION = TORVA_VERSION;

// --pictures: the pack made in memory, served as the built-in one is.
#ifdef TORVA_HAVE_PACK
bool make_own_pack(const std::vector<std::string>& images, std::string* why) {
  return torva::make_own_pack(images, why);
}
#else
// The page takes a pack made by torva-pack, dropped on it, instead.
bool make_own_pack(const std::vector<std::string>&, std::string* why) {
  *why = "--pictures: this torva was built without the image readers; play a pack made by torva-pack";
  return false;
}
#endif
}  // namespace

namespace host {

RunHooks run_hooks;

int run_program(int argc, char** argv) {
  // The settings file first; the command line overrides it.
  frontend::HostOptions settings;
  std::vector<std::string> problems;
  const std::string settings_file = frontend::settings_path();
  frontend::read_settings(settings_file, &settings, &problems);
  frontend::HostOptions options;
  std::string error;
  if (!frontend::parse_host_options(argc, argv, &options, &error, &settings)) {
    std::cerr << "torva: " << error << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << frontend::usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << "torva " TORVA_VERSION "\n";
    return 0;
  }
  for (const auto& p : problems) std::cerr << "torva: " << p << "\n";
  if (options.write_settings) {
    if (!frontend::write_settings_file(settings_file, options, &error)) {
      std::cerr << "torva: " << error << "\n";
      return 1;
    }
    std::cerr << "torva: settings written to " << settings_file << "\n";
    return 0;
  }

  // A replay is a script played at real speed with the person's keys kept out.
  if (options.replay) {
    if (options.script) {
      std::cerr << "torva: --replay and --script cannot be used together (try --help)\n";
      return 2;
    }
    options.script = options.replay;
  }
  frontend::ScriptRunner script;
  frontend::ScriptRunner* script_ptr = nullptr;
  if (options.script) {
    script.replay = options.replay.has_value();
    if (*options.script == "-") {
      script.use_stdin();
    } else if (!script.load(*options.script, &error)) {
      std::cerr << "torva: " << error << "\n";
      return 2;
    }
    script.state_json = frontend::state_json;
    script_ptr = &script;
    // A recorded game names its deal and its arguments.
    if (!options.seed) options.seed = script.seed;
    if (options.game_args.size() == 1 && script.game_args)
      options.game_args.insert(options.game_args.end(), script.game_args->begin(), script.game_args->end());
    if (!options.lang_named && script.lang) options.lang = *script.lang;
    if (options.replay && *options.replay != "-" && !script.has_final_score)
      std::cerr << "torva: " << *options.replay << ": recording incomplete (cut short); playing what it holds\n";
  }
  // A game left unfinished: what its journal names is its game's.
  frontend::ScriptRunner journal;
  if (options.resume) {
    if (options.replay) {
      std::cerr << "torva: --resume and --replay cannot be used together (try --help)\n";
      return 2;
    }
    if (!load_journal(*options.resume, VERSION, &journal, &error)) {
      std::cerr << "torva: " << error << "\n";
      return 2;
    }
    options.seed = journal.seed;
    options.game_args.resize(1);
    if (journal.game_args)
      options.game_args.insert(options.game_args.end(), journal.game_args->begin(), journal.game_args->end());
    if (journal.lang) options.lang = *journal.lang;
    if (journal.cut) std::cerr << "torva: " << *options.resume << ": cut short; resumed from its last whole line\n";
  }
  // Chosen here rather than at the first deal, so a recording can name it.
  if (!options.seed) options.seed = static_cast<uint32_t>(std::time(nullptr));
  // Only once the command line is known good: the images take a moment.
  if (!options.pictures.empty() && !make_own_pack(options.pictures, &error)) {
    std::cerr << "torva: " << error << "\n";
    return 1;
  }

  std::unique_ptr<frontend::Recorder> recorder;
  if (options.record || options.journal) {
    // One recorder writes both: the first tap takes the input.
    recorder = frontend::Recorder::open(options.record ? *options.record : *options.journal, &error, !options.record);
    if (recorder && options.record && options.journal && !recorder->also(*options.journal, true, &error))
      recorder.reset();
    if (!recorder) {
      std::cerr << "torva: " << error << "\n";
      return 2;
    }
  }

  Frontend frontend;
  frontend.host = frontend::make_frontend(options, script_ptr, &error, &frontend.name);
  if (!frontend.host) {
    std::cerr << "torva: " << error << "\n";
    return 1;
  }
  return run(options, std::move(frontend), std::move(recorder), options.resume ? &journal : nullptr);
}

int run(const frontend::HostOptions& options, Frontend frontend, std::unique_ptr<frontend::Recorder> recorder,
        frontend::ScriptRunner* resume) {
  std::unique_ptr<machine::Host>& host = frontend.host;
  const std::string& in_use = frontend.name;
  // Recorded and replayed runs keep the headless run's time, paced to the clock.
  std::unique_ptr<frontend::PacedHost> paced;
  machine::Host* game_host = host.get();
  if ((options.record || options.journal || options.replay || resume) && in_use != "headless") {
    paced = std::make_unique<frontend::PacedHost>(host.get());
    game_host = paced.get();
  }
  // A resumed game catches up with its journal unseen before it goes live.
  std::unique_ptr<frontend::CatchUpHost> catch_up;
  if (resume) {
    catch_up = std::make_unique<frontend::CatchUpHost>(game_host, resume, [resume] { return resume->done(); },
                                                       MAX_RESUME_TICKS);
    catch_up->on_live = run_hooks.live;
    game_host = catch_up.get();
  }

  torva::StartUp start;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) start.current_dir = cwd;
  start.data_dir_given = options.data_dir.has_value();
  start.data_dir = options.data_dir ? *options.data_dir : start.current_dir;
  start.seed = options.seed;

  torva::use_language(options.lang, frontend::key_names(in_use));

  machine::Machine machine(game_host);
  machine::set_the_machine(&machine);
  // A replay's guard first, so that what the recorder sees of a replay is
  // the replay's own input, never the person's keys it keeps out.
  frontend::ReplayGuard replay_guard;
  if (options.replay && in_use != "headless") machine.input_taps.push_back(&replay_guard);
  if (recorder) {
    machine.input_taps.push_back(recorder.get());
    recorder->score = [] { return static_cast<int>(torva::game_state.score); };
    recorder->state_json = frontend::state_json;
    recorder->written = run_hooks.recorded;
    recorder->start(*options.seed, {options.game_args.begin() + 1, options.game_args.end()}, VERSION, options.lang);
  }
  frontend::install_break_handlers();

  std::vector<std::string> game_args = options.game_args;
  std::vector<char*> game_argv;
  for (auto& a : game_args) game_argv.push_back(a.data());
  game_argv.push_back(nullptr);

  int status = 0;
  bool farewell = false;
  try {
    torva::torva_main(static_cast<int>(game_argv.size()) - 1, game_argv.data(), start);
  } catch (const machine::ProgramExit& e) {
    status = e.status;
    farewell = e.farewell;
  }
  std::string record_error;
  if (recorder) {
    recorder->finish(machine);
    record_error = recorder->error();
  }
  if (status == 1) host->hold_fatal_message(machine);
  // The front-end gives the screen back before the last line is printed.
  machine.input_taps.clear();
  machine.set_host(nullptr);
  catch_up.reset();
  paced.reset();
  host.reset();
  // As a settings file that cannot be written: said, and not a success.
  if (!record_error.empty()) {
    std::cerr << "torva: " << record_error << "\n";
    if (status == 0) status = 1;
  }
  if (farewell) std::cout << torva::farewell_line() << std::endl;
  return status;
}

}  // namespace host
