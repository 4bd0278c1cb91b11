/*
 * Finds, checks, locks and sets aside the stored recording of a game, and replays it before live
 * play goes on. parse_journal trims a text to its whole lines; journal_resumable judges a text so
 * trimmed, from cheap tests of its form to a full replay. ResumingHost starts on a virtual clock
 * that its rest and wait_typed move on, while pump feeds the script; when the script is done, one
 * pump switches to the inner host for good.
 */
#include "host/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "frontend/signals.h"
#include "machine/host_names.h"

namespace host {

namespace {

// Each missing directory of path made 0700, as the state directory asks.
bool make_dirs(const std::string& path, std::string* why) {
  // Starting at 1 keeps the empty name before a leading slash from being tried: "/a/b" gives "/a",
  // then "/a/b".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string dir = path.substr(0, at);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *why = dir + " is not a directory";
        return false;
      }
      continue;
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = "cannot make " + dir;
      return false;
    }
  }
  return true;
}

}  // namespace

std::string default_journal_path(std::string* why) {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute name counts; a relative one is as if unset.
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      *why = "no home directory for the journal (HOME)";
      return {};
    }
    base = std::string(home) + "/.local/state";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string dir = base + "/torva";
  if (!make_dirs(dir, why)) return {};
  return dir + "/journal";
}

JournalText parse_journal(const std::string& text) {
  JournalText j;
  // A last line without its newline is dropped: "a\nb" keeps "a\n" and sets cut.
  const size_t end = text.rfind('\n');
  j.kept = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  j.cut = j.kept.size() != text.size();
  // The last note of a turn says where the game stands.
  static const std::string NOTE = "\n# stage ";
  if (const size_t at = j.kept.rfind(NOTE); at != std::string::npos) {
    const char c = j.kept[at + NOTE.size()];
    if (c >= '1' && c <= '4') j.stage = c - '0';
  } else if (const size_t args = j.kept.find("\nargs \"/T"); args != std::string::npos) {
    // Not a turn yet: the stage it started at.
    const char c = j.kept[args + 9];
    // Nine characters on from the match, newline included, stands the digit: args "/T3 gives stage
    // 3.
    if (c >= '1' && c <= '4') j.stage = c - '0';
  }
  return j;
}

bool journal_resumable(const JournalText& journal, const char* version,
                       const std::function<bool(const std::string&)>& checks_hold, std::string* why) {
  // The comma closes the version: 1.2 does not accept a journal of 1.20.
  const std::string head = "# TORVA " + std::string(version) + ", ";
  if (journal.kept.rfind(head, 0) != 0) {
    *why = "not a journal of this version of torva";
    return false;
  }
  frontend::ScriptRunner script;
  script.replay = true;
  std::string error;
  if (!script.load_text(journal.kept, "journal", &error)) {
    *why = error;
    return false;
  }
  if (script.has_final_score) {
    *why = "a game that has ended";
    return false;
  }
  // Only what the recorder writes, and its waits no longer than a game.
  using K = frontend::ScriptCommand;
  uint64_t ticks = 0;
  std::istringstream in(journal.kept);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    K cmd;
    if (!frontend::parse_script_line(line, ++number, &cmd, &error)) continue;  // load_text has said
    switch (cmd.kind) {
      case K::WAIT:
        ticks += static_cast<uint64_t>(cmd.n);
        // Tested after each wait, so the sum stops at the first that passes the limit; exactly
        // 2,880,000 ticks is still accepted.
        if (ticks > MAX_JOURNAL_TICKS) {
          *why = "longer than a game";
          return false;
        }
        break;
      case K::HOLD:
      case K::RELEASE:
      case K::TYPE:
      case K::EXPECT:
      case K::SEED:
      case K::ARGS:
      case K::LANG:
        break;
      case K::END:
        if (cmd.line == 0) break;  // a comment or a blank line
        [[fallthrough]];
      default:
        *why = "line " + std::to_string(number) + " is none of a journal's";
        return false;
    }
  }
  // Last, so that a text refused for its form is never replayed.
  if (!checks_hold(journal.kept)) {
    *why = "its replay fails its checks of the score";
    return false;
  }
  return true;
}

std::string set_journal_aside(const std::string& path) {
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = path + ".refused" + (n == 1 ? std::string() : "." + std::to_string(n));
    // link fails on a name taken: nothing is ever replaced.
    if (link(path.c_str(), aside.c_str()) == 0) {
      // The file has both names until this, so a stop in between loses nothing.
      unlink(path.c_str());
      return aside;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

bool lock_journal(const std::string& path) {
  const std::string lock = path + ".lock";
  // O_CLOEXEC keeps the lock out of programs the game runs, which could otherwise hold it after
  // the game is gone.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // kept open: the lock lasts as long as the game
  // Read before close, which may change errno. Only a lock held elsewhere counts as busy; other
  // failures let the game go on.
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return !busy;
}

std::string left_game_line(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::string text;
  std::string error;
  if (!frontend::read_script_file(path, &text, &error)) return {};
  const JournalText j = parse_journal(text);
  char date[32] = "?";
  struct tm when;
  const time_t t = st.st_mtime;
  if (localtime_r(&t, &when) != nullptr) strftime(date, sizeof date, "%Y-%m-%d %H:%M", &when);
  // default_journal_path also makes its directories if they are missing, so this comparison can
  // touch the disk.
  const std::string resume = path == default_journal_path(&error) ? "torva --resume"
                                                                   : "torva --resume=" + machine::shown_path(path);
  return "a game left on " + std::string(date) + " at stage " + std::to_string(j.stage) + ": " + resume +
         " continues it";
}

// ---- the replay before the game goes on

void ResumingHost::pump(machine::Machine& m) {
  if (live_) {
    inner_->pump(m);
    return;
  }
  // The front-end is not pumped during the replay, so a break is looked for here.
  if (frontend::take_break()) m.request_close();
  journal_->step_at(m, now_);
  if (!journal_->done()) return;
  live_ = true;
  // If the replay ends at 500 and the live clock reads 20, the offset is 480 and the game goes on
  // from 500. A live clock at 600 wraps the offset, and the later sum wraps back to 500.
  offset_ = now_ - inner_->elapsed_ticks();
  // Called before the first live pump, so that on_live_ has the tick before the front-end takes
  // new input.
  on_live_(m, now_);
  inner_->pump(m);
}

void ResumingHost::rest(machine::Machine& m) {
  if (live_) {
    inner_->rest(m);
  } else {
    ++now_;
  }
}

void ResumingHost::wait_typed(machine::Machine& m) {
  if (live_) {
    inner_->wait_typed(m);
  } else {
    // One tick per call, without sleeping, whether or not a character came.
    ++now_;
  }
}

void ResumingHost::show_wipe_step(machine::Machine& m) {
  if (live_) inner_->show_wipe_step(m);
}

void ResumingHost::bell() {
  if (live_) inner_->bell();
}

// What a program run then did is past: it is not run again.
bool ResumingHost::run_child(machine::Machine& m, const std::string& program) {
  return live_ ? inner_->run_child(m, program) : true;
}

}  // namespace host
