/*
 * Gathers a game from the events of play and counts it in a store of records. RecordsWatch opens a
 * round in round_started(), adds turns and time to it as they come, and moves it into the game in
 * round_ended() if it was won or lost. keep_game() then loads the store's text, has
 * records::update() merge the game in, puts a damaged text aside, saves the new one and tells the
 * outcome. RecordsFile is the store that does this with a file.
 */
#include "host/records_keep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cstdio>

#include "machine/plain_text.h"
#include "state/game_state.h"

namespace host {

using torva::gs;

void RecordsWatch::round_started() {
  if (gs.training_mode != 0) {
    // Never cleared again: from here on game() gives nothing, whatever rounds follow.
    training_ = true;
    return;
  }
  round_ = records::Round{};
  round_.stage = gs.stage;
  // Only the 6000-point start gives a round points before its first turn.
  round_.table = gs.score != 0 ? records::FROM_6000 : records::FROM_STAGE_1 + gs.start_stage;
  round_.best_score = gs.score;
  clock_from_ = machine_.peek_ticks();
  // The first round settles the table for the whole game; later rounds can only raise the furthest
  // stage.
  if (!started_) game_.table = round_.table;
  game_.furthest = started_ ? std::max(game_.furthest, round_.stage) : round_.stage;
  started_ = true;
}

void RecordsWatch::turn_confirmed() {
  ++round_.turns;
  round_.best_score = std::max<int>(round_.best_score, gs.score);
}

void RecordsWatch::clock_restarting() {
  // Must run while the clock still shows the old time. The 16-bit difference stays right when the
  // clock wraps once: from 65000 to 200 is 736 ticks. A stretch of 65536 ticks or more would lose
  // that many.
  round_.ticks += static_cast<uint16_t>(machine_.peek_ticks() - clock_from_);
  // The next stretch is measured from zero and added to this one: from 500 to a restart at 3500,
  // then an end at 1200, makes 3000 + 1200 = 4200 ticks.
  clock_from_ = 0;
}

void RecordsWatch::round_ended(torva::RoundEnd how) {
  round_.ticks += static_cast<uint16_t>(machine_.peek_ticks() - clock_from_);
  switch (how) {
    case torva::RoundEnd::ALL_CLEAR:
      // The round that completes the game is a cleared one as well, so it goes on to be stored as
      // such.
      game_.all_clear = true;
      [[fallthrough]];
    case torva::RoundEnd::CLEARED:
      // A stage cleared has reached the next, whether or not it is played.
      if (how == torva::RoundEnd::CLEARED)
        game_.furthest = std::max(game_.furthest, std::min(round_.stage + 1, records::STAGES - 1));
      round_.cleared = true;
      game_.rounds.push_back(round_);
      break;
    case torva::RoundEnd::TIME_OVER:
    case torva::RoundEnd::UNDER_SCORE:
      game_.rounds.push_back(round_);
      break;
    // The round is dropped, but rounds ended before it stay in the game, as does the furthest
    // stage it raised when it began.
    case torva::RoundEnd::TRAINING_END:
    case torva::RoundEnd::ABANDONED:
    case torva::RoundEnd::QUIT:
      break;
  }
}

std::optional<records::Game> RecordsWatch::game() const {
  if (training_ || !started_) return std::nullopt;
  return game_;
}

std::string records_path() { return frontend::xdg_file("XDG_STATE_HOME", ".local/state", "records"); }

namespace {

class RecordsFile : public RecordsStore {
 public:
  explicit RecordsFile(std::string path) : path_(std::move(path)) {}
  std::string where() const override { return path_; }

  frontend::ReadResult load(std::string* text, std::string* why) override {
    // With no path there is nothing to read, which counts as no records yet rather than as a
    // failure.
    if (path_.empty()) return frontend::ReadResult::MISSING;
    return frontend::read_small_file(path_, records::MAX_TEXT_BYTES, text, why);
  }

  bool keep_aside(std::string* as, std::string* why) override {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    // A new name only: link() never replaces a file, as rename() would.
    for (int n = 1; n < 100; ++n) {
      *as = path_ + ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
      // The text gets its new name before it loses the old one, so it has a name throughout. If
      // that name is taken, the next try ends in "-2", then "-3", up to "-99"; any other error
      // ends the search.
      if (link(path_.c_str(), as->c_str()) == 0) {
        if (unlink(path_.c_str()) == 0) return true;
        break;
      }
      if (errno != EEXIST) break;
    }
    *why = std::string("cannot be put aside (") + std::strerror(errno) + ")";
    return false;
  }

  bool save(const std::string& text, std::string* why) override {
    if (path_.empty()) {
      *why = "no folder for the records (neither XDG_STATE_HOME nor HOME is set)";
      return false;
    }
    // The folders down to it (~/.local/state may not be there yet).
    for (size_t slash = path_.find('/', 1); slash != std::string::npos; slash = path_.find('/', slash + 1)) {
      // Each part of the path that ends before a slash is made in turn: for /a/b/records first /a,
      // then /a/b. A folder that is already there is no error.
      const std::string dir = path_.substr(0, slash);
      if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        *why = "cannot make " + dir + ": " + std::strerror(errno);
        return false;
      }
    }
    std::string target;
    return frontend::link_target(path_, &target, why) && frontend::replace_file(target, text, why);
  }

  void tell(const std::vector<std::string>& lines) override {
    for (const std::string& line : lines) machine::put_text(stderr, line + "\n");
  }

 private:
  std::string path_;
};

std::unique_ptr<RecordsStore> native_store() { return records_file(records_path()); }

}  // namespace

std::unique_ptr<RecordsStore> records_file(const std::string& path) { return std::make_unique<RecordsFile>(path); }

// Set to a function's address, which happens before any constructor of a global runs, so an entry
// may put its own here even that early.
std::unique_ptr<RecordsStore> (*make_records_store)() = native_store;

bool keep_game(RecordsStore& store, const records::Game& game, const std::string& lang) {
  if (store.where().empty()) return true;  // nowhere to keep them: none kept, nothing said
  std::string text, why;
  std::vector<std::string> said;
  const std::string where = machine::said(store.where() + ": ");
  const frontend::ReadResult got = store.load(&text, &why);
  // Stops before anything is written, since saving would replace records that may be whole but
  // could not be read.
  if (got == frontend::ReadResult::FAILED) {
    store.tell({where + why + "; this game is not counted in the records"});
    return false;
  }
  records::Update u = records::update(got == frontend::ReadResult::READ ? text : "", game);
  // update() was given an empty text here and found no fault in it, so the damage is noted by
  // hand, with the reason from load().
  if (got == frontend::ReadResult::TOO_LARGE) {
    u.damaged = true;
    u.why = why;
  }
  if (u.damaged) {
    std::string as, aside_why;
    // This has to come before save(), which would write over the damaged text. If it cannot be put
    // aside, nothing is saved.
    if (!store.keep_aside(&as, &aside_why)) {
      store.tell({where + "damaged (" + u.why + ") and " + aside_why + "; this game is not counted in the records"});
      return false;
    }
    said.push_back(where + "damaged (" + u.why + "); kept as " + as + ", and new records begun");
  }
  // The broken records are not told when the save fails, as they were not kept; a line about a
  // text put aside still is.
  if (!store.save(u.text, &why)) {
    said.push_back(machine::said(why + "; this game is not counted in the records"));
    store.tell(said);
    return false;
  }
  for (const records::Broken& b : u.broken) said.push_back(machine::said(records::broken_line(b, lang)));
  store.tell(said);
  return true;
}

bool records_tables(RecordsStore& store, const std::string& lang, std::string* out, std::string* why) {
  std::string text;
  switch (store.load(&text, why)) {
    case frontend::ReadResult::MISSING:
      // An empty text parses as no records, so the player sees the line that there are none yet.
      text.clear();
      break;
    case frontend::ReadResult::TOO_LARGE:
    case frontend::ReadResult::FAILED:
      return false;
    case frontend::ReadResult::READ:
      break;
  }
  records::Records r;
  // Showing the tables changes nothing in the store: a damaged text is reported and stays where it
  // is.
  if (!records::parse(text, &r, why)) {
    *why = "damaged (" + *why + "); the next game counted puts it aside";
    return false;
  }
  *out = records::tables_text(r, lang, store.where());
  return true;
}

}  // namespace host
