// The player's records: how well games went, by the way each game began.
// Only text and facts here, no files and no clock, so that the program
// (a file of its own) and the page (its storage) keep them the same way:
// the records' text and a finished game go in, the new text and the
// records the game broke come out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace records {

inline constexpr int STAGES = 4;

// Which table a game or a round counts in: the stage it began at (no stage
// option is the first stage), or the 6000-point start. Training keeps none.
enum Table { FROM_STAGE_1, FROM_STAGE_2, FROM_STAGE_3, FROM_STAGE_4, FROM_6000, TABLES };

// A round that was won or lost (an abandoned one counts for nothing).
struct Round {
  int table = FROM_STAGE_1;  // FROM_6000 for a round begun at 6000 points
  int stage = 0;             // 0..3
  bool cleared = false;      // else lost: time over or under score
  int turns = 0;             // confirmed turns
  uint32_t ticks = 0;        // time used on the round's clock, in 1/100 s
  int best_score = 0;        // the highest score it reached
};

// A game that ended by the game's own ways.
struct Game {
  int table = FROM_STAGE_1;  // the table of its first round
  int furthest = 0;          // the furthest stage it played, 0..3
  bool all_clear = false;
  std::vector<Round> rounds;
};

struct StageRecords {
  std::optional<int64_t> fewest_turns;
  std::optional<int64_t> least_ticks;
  std::optional<int64_t> best_lost;  // the best score reached in a lost round
};

struct TableRecords {
  int64_t games = 0;
  int64_t all_clears = 0;
  std::optional<int64_t> furthest;  // 0..3
  StageRecords stages[STAGES];
};

struct Records {
  TableRecords tables[TABLES];
};

// One record a game broke, or set where there was none.
struct Broken {
  enum What { FEWEST_TURNS, LEAST_TIME, BEST_LOST, FURTHEST, ALL_CLEAR };
  int table = FROM_STAGE_1;
  What what = FEWEST_TURNS;
  int stage = 0;  // of the stage records
  std::optional<int64_t> was;
  int64_t now = 0;
};

// A records file is a few dozen lines; anything larger is not one.
inline constexpr size_t MAX_TEXT_BYTES = 64 * 1024;

// The records of text (empty text: none yet). false, with *why the first
// fault, for a text that is not wholly a records file.
bool parse(const std::string& text, Records* out, std::string* why);

// The text that parse reads back as r.
std::string to_text(const Records& r);

// Counts the game in r; the records it broke, in the order of the tables.
std::vector<Broken> add_game(Records* r, const Game& game);

// All of it: the records' old text and a finished game to the new text and
// what broke. A damaged old text is left for the caller to keep aside: the
// new text then holds this game alone.
struct Update {
  std::string text;
  std::vector<Broken> broken;
  bool damaged = false;
  std::string why;  // what is wrong with the old text
};
Update update(const std::string& old_text, const Game& game);

// For the player, in UTF-8, by language ("ja" the game's own, "en"):
// every table that has something, or a line that there is nothing yet.
// where: the file they are kept in, named in the heading; or empty.
std::string tables_text(const Records& r, const std::string& lang, const std::string& where = "");
// One broken record, as one line without its end.
std::string broken_line(const Broken& b, const std::string& lang);

}  // namespace records
