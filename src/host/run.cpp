#include "host/run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "flow/main_flow.h"
#include "frontend/headless/headless.h"
#include "frontend/paced_host.h"
#include "frontend/signals.h"
#include "host/frontend_table.h"
#include "host/journal.h"
#include "host/key_names.h"
#include "host/records_keep.h"
#include "host/script/script.h"
#include "host/settings.h"
#include "host/state_json.h"
#include "lang/language.h"
#include "machine/host_names.h"
#include "machine/machine.h"
#include "machine/plain_text.h"
#include "state/game_state.h"
#include "state/play_events.h"
#include "state/random.h"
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

// The page keeps its journal in its own storage.
#ifdef __EMSCRIPTEN__
constexpr bool KEEPS_OWN_JOURNAL = false;
#else
constexpr bool KEEPS_OWN_JOURNAL = true;
#endif

using machine::say;

// --pictures: the pack made in memory, served as the built-in one is.
#ifdef TORVA_HAVE_PACK
// Through the cache of made packs.
class CachedPacks : public torva::PackKeeper {
 public:
  bool find(const std::vector<std::string>& images, const std::string& maker, std::string* key,
            std::vector<frontend::CachedFile>* files) override {
    *key = frontend::pack_cache_key(images, maker);
    return frontend::pack_cache_find(*key, files);
  }
  void keep(const std::string& key, const std::vector<frontend::CachedFile>& files) override {
    frontend::pack_cache_keep(key, files);
  }
};
bool make_own_pack(const std::vector<std::string>& images, std::string* why) {
  CachedPacks cache;
  return torva::make_own_pack(images, &cache, why);
}
#else
// The page takes a pack made by torva-pack, dropped on it, instead.
bool make_own_pack(const std::vector<std::string>&, std::string* why) {
  *why = "--pictures: this torva was built without the image readers; play a pack made by torva-pack";
  return false;
}
#endif
// A headless replay of a journal in a process of its own: whether it ends
// with every score check held. The game is played again in this one only
// if so, so that a journal refused half-way never leaves a game half-run.
bool replay_holds(const std::string& kept) {
#ifdef __EMSCRIPTEN__
  (void)kept;
  return true;
#else
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return true;  // the replay here checks as it goes
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0)
      for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    frontend::ScriptRunner script;
    script.replay = true;
    script.close_at_end = false;
    std::string error;
    if (!script.load_text(kept, "journal", &error)) _exit(2);
    frontend::HostOptions o;
    o.frontend = "headless";
    o.max_ticks = host::MAX_JOURNAL_TICKS + 2;
    o.seed = script.seed.value_or(0);
    o.game_args = {"torva"};
    if (script.game_args) o.game_args.insert(o.game_args.end(), script.game_args->begin(), script.game_args->end());
    if (script.lang) o.lang = *script.lang;
    // The way the game will be resumed, up to where it would go on.
    host::Frontend f;
    f.host = std::make_unique<frontend::HeadlessHost>(nullptr, o.max_ticks);
    f.name = "headless";
    const host::Resume resume{&script, kept, true};
    _exit(host::run(o, std::move(f), nullptr, &resume));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}
}  // namespace

// The game until it ends, every way out of it a ProgramExit. The one place
// that catches it, named plainly and kept whole: the page's build lets only
// this function catch (cmake/web.cmake), which spares every other call
// there the runtime's wrapper for calls that may throw.
extern "C" __attribute__((noinline)) void torva_play(int argc, char** argv, const torva::StartUp* start, int* status,
                                                    bool* farewell) {
  try {
    torva::torva_main(argc, argv, *start);
  } catch (const machine::ProgramExit& e) {
    *status = e.status;
    *farewell = e.farewell;
  }
}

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
    say(error);
    return 2;
  }
  if (options.help) {
    machine::put_text(stdout, frontend::usage_text());
    return 0;
  }
  if (options.version) {
    machine::put_text(stdout, "torva " TORVA_VERSION "\n");
    return 0;
  }
  for (const auto& p : problems) say(p);
  if (options.show_records) {
    std::string tables;
    if (!records_tables(*make_records_store(), options.lang, &tables, &error)) {
      say(records_path() + ": " + error);
      return 1;
    }
    machine::put_text(stdout, tables);
    return 0;
  }
  if (options.write_settings) {
    if (!frontend::write_settings_file(settings_file, options, &error)) {
      say(error);
      return 1;
    }
    say("settings written to " + settings_file);
    return 0;
  }

  // A replay is a script played at real speed with the person's keys kept out.
  if (options.replay) {
    if (options.script) {
      say("--replay and --script cannot be used together (try --help)");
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
      say(error);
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
      say(*options.replay + ": recording incomplete (cut short); playing what it holds");
  }
  if (options.resume && options.replay) {
    say("--resume and --replay cannot be used together (try --help)");
    return 2;
  }
  // The journal this game keeps: the one named, else a live game's own
  // (the person's keys only: a script or a replay plays nothing to lose),
  // which is the one it resumes.
  std::string journal_path;
  if (options.journal) {
    journal_path = *options.journal;
  } else if (KEEPS_OWN_JOURNAL && options.frontend != "headless" && !options.script) {
    journal_path = options.resume && !options.resume->empty() ? *options.resume : default_journal_path(&error);
    if (journal_path.empty()) say(error + "; this game keeps no journal");
  }
  // One game a journal: a second torva started meanwhile keeps none.
  std::string busy_path;
  if (!journal_path.empty() && !lock_journal(journal_path)) {
    say("another torva is playing the game in " + machine::shown_path(journal_path) + "; this game keeps no journal");
    busy_path = journal_path;
    journal_path.clear();
  }

  // --resume: the journal's game, if it is one this torva can go on with.
  frontend::ScriptRunner journal_script;
  Resume resume;
  if (options.resume) {
    std::string resume_path = *options.resume;
    if (resume_path.empty()) resume_path = default_journal_path(&error);
    if (resume_path.empty()) {
      say(error);
      return 1;
    }
    const std::string shown = machine::shown_path(resume_path);
    std::string text;
    struct stat st;
    if (resume_path == busy_path) {
      say(shown + " is being played; a new game starts");
    } else if (lstat(resume_path.c_str(), &st) != 0 && errno == ENOENT) {
      say("no game left in " + shown + "; a new game starts");
    } else {
      JournalText journal;
      std::string why;
      bool ok = frontend::read_script_file(resume_path, &text, &why);
      if (ok) {
        journal = parse_journal(text);
        ok = journal_resumable(journal, VERSION, replay_holds, &why);
      }
      if (!ok) {
        const std::string aside = set_journal_aside(resume_path);
        say(shown + " cannot be resumed (" + machine::escape_controls(why) + ")" +
            (aside.empty() ? "" : "; kept as " + machine::shown_path(aside)) + "; a new game starts");
        if (run_hooks.refused) run_hooks.refused(why);
      } else {
        if (journal.cut)
          say(shown + " was cut short; the game goes on from its last whole line");
        journal_script.replay = true;
        journal_script.close_at_end = false;
        journal_script.state_json = frontend::state_json;
        journal_script.load_text(journal.kept, shown, &why);
        // The game it holds, whatever this command line says.
        options.seed = journal_script.seed.value_or(0);
        options.game_args.resize(1);
        if (journal_script.game_args)
          options.game_args.insert(options.game_args.end(), journal_script.game_args->begin(),
                                   journal_script.game_args->end());
        options.lang = journal_script.lang.value_or("ja");
        resume.journal = &journal_script;
        resume.kept = std::move(journal.kept);
      }
    }
  }
  if (!journal_path.empty() && resume.journal == nullptr && options.frontend != "headless") {
    const std::string left = left_game_line(journal_path);
    if (!left.empty()) say(left);
  }

  // Chosen here rather than at the first deal, so a recording can name it.
  if (!options.seed) options.seed = static_cast<uint32_t>(std::time(nullptr));
  // Only once the command line is known good: the images take a moment.
  if (!options.pictures.empty() && !make_own_pack(options.pictures, &error)) {
    say(error);
    return 1;
  }

  std::unique_ptr<frontend::Recorder> recorder;
  if (options.record) {
    recorder = frontend::Recorder::open(*options.record, &error);
    if (!recorder) {
      say(error);
      return 2;
    }
  }
  if (!journal_path.empty()) {
    if (!recorder) recorder = frontend::Recorder::make();
    recorder->add_journal(journal_path);
  }

  Frontend frontend;
  bool missing = false;
  frontend.host = frontend::make_frontend(options, script_ptr, &error, &frontend.name, &missing);
  if (!frontend.host) {
    say(error);
    // Not in this build or install is a fault of the command, as an
    // unknown option is; no display or terminal here is the run's.
    return missing ? 2 : 1;
  }
  // A headless script's dumps to standard output in a few large writes
  // (nothing has been written there yet; stdio takes no size without a
  // buffer).
  if (script_ptr != nullptr && *options.script != "-" && frontend.name == "headless") {
    static char gathered[1 << 16];
    script.gather_output = true;
    std::setvbuf(stdout, gathered, _IOFBF, sizeof gathered);
  }
  return run(options, std::move(frontend), std::move(recorder), resume.journal != nullptr ? &resume : nullptr);
}

int run(const frontend::HostOptions& options, Frontend frontend, std::unique_ptr<frontend::Recorder> recorder,
        const Resume* resume) {
  std::unique_ptr<machine::Host>& host = frontend.host;
  const std::string& in_use = frontend.name;
  // Recorded and replayed runs keep the headless run's time, paced to the clock.
  std::unique_ptr<frontend::PacedHost> paced;
  machine::Host* game_host = host.get();
  // So do live games that keep a journal.
  const bool journal = recorder && recorder->has_journal();
  if ((options.record || options.replay || journal) && in_use != "headless" && !frontend.own_clock) {
    paced = std::make_unique<frontend::PacedHost>(host.get());
    game_host = paced.get();
  }
  // A resumed game: its journal played at full speed before the front-end
  // sees anything; the recorder goes on from where it ends.
  std::unique_ptr<ResumingHost> resuming;
  if (resume != nullptr) {
    if (recorder) recorder->journal_holds_game();
    resuming = std::make_unique<ResumingHost>(game_host, resume->journal, [&](machine::Machine& m, uint64_t tick) {
      if (resume->check_only) {
        m.request_close();
        return;
      }
      if (paced) paced->restart_clock();
      if (recorder) {
        std::string why;
        if (!recorder->resume(resume->kept, tick, &why)) say(why);
        m.input_taps.push_back(recorder.get());
      }
      if (run_hooks.live) run_hooks.live();
    });
    game_host = resuming.get();
  }

  torva::StartUp start;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) start.current_dir = cwd;
  start.data_dir_given = options.data_dir.has_value();
  start.data_dir = options.data_dir ? *options.data_dir : start.current_dir;
  start.seed = options.seed;

  // A game from its start, as the first of the process is (a libretro
  // core plays many in one process).
  torva::reset_game_state();
  torva::deal_reset();
  torva::use_language(options.lang, frontend::key_names(in_use));

  machine::Machine machine(game_host);
  machine::set_the_machine(&machine);
  // A replay's guard first, so that what the recorder sees of a replay is
  // the replay's own input, never the person's keys it keeps out.
  frontend::ReplayGuard replay_guard;
  if (options.replay && in_use != "headless") machine.input_taps.push_back(&replay_guard);
  if (recorder) {
    recorder->score = [] { return static_cast<int>(torva::game_state.score); };
    recorder->stage = [] { return torva::game_state.stage + 1; };
    recorder->written = run_hooks.recorded;
    recorder->state_json = frontend::state_json;
    if (resume == nullptr) {
      machine.input_taps.push_back(recorder.get());
      recorder->start(*options.seed, {options.game_args.begin() + 1, options.game_args.end()}, VERSION, options.lang);
    }
  }
  if (frontend.owns_process) frontend::install_break_handlers();
  // The player's live games in a program of ours (a core's states replay
  // games); a scripted run's only when asked (tests).
  std::unique_ptr<RecordsWatch> records_watch;
  const char* keep = std::getenv("TORVA_KEEP_RECORDS");
  if (frontend.owns_process &&
      ((in_use != "headless" && !options.script && !options.replay) || (keep != nullptr && std::string(keep) == "1"))) {
    records_watch = std::make_unique<RecordsWatch>(machine);
    torva::play_events = records_watch.get();
  }

  std::vector<std::string> game_args = options.game_args;
  std::vector<char*> game_argv;
  for (auto& a : game_args) game_argv.push_back(a.data());
  game_argv.push_back(nullptr);

  int status = 0;
  bool farewell = false;
  torva_play(static_cast<int>(game_argv.size()) - 1, game_argv.data(), &start, &status, &farewell);
  torva::play_events = nullptr;
  // Only a game that ended by its own ways: one closed or broken off may
  // yet be played on, and is counted when it ends.
  std::optional<records::Game> finished;
  if (records_watch && status == 0 && farewell && !machine.close_requested()) finished = records_watch->game();
  std::string record_error;
  std::string journal_error;
  if (recorder) {
    // The game's own ways out (SHIFT+ESC, the retry refused, the ending)
    // end its journal; a close the host asked for leaves it.
    recorder->finish(machine, farewell && !machine.close_requested());
    record_error = recorder->error();
    journal_error = recorder->journal_error();
  }
  if (status == 1) host->hold_fatal_message(machine);
  // The front-end gives the screen back before the last line is printed.
  machine.input_taps.clear();
  machine.set_host(nullptr);
  paced.reset();
  host.reset();
  // As a settings file that cannot be written: said, and not a success.
  if (!record_error.empty()) {
    say(record_error);
    if (status == 0) status = 1;
  }
  // The game was played all the same: said, but no failure of the run.
  if (!journal_error.empty()) say(journal_error);
  if (farewell) machine::put_text(stdout, torva::farewell_line() + "\n", true);
  // Records not kept are said; the game itself went well.
  if (finished) keep_game(*make_records_store(), *finished, options.lang);
  return status;
}

}  // namespace host
