/*
 * Checks how finished games become kept records, from text to file. records::update takes the old
 * text and a Game and gives the new text, the records broken and whether the old text was damaged;
 * parse, to_text and tables_text read that text, write it back and lay it out for players.
 * host::RecordsWatch builds such a Game from round events, the machine's ticks and the global
 * torva::gs, whose stage and score must be set before round_started. host::keep_game then runs the
 * update through a store on disk. Stages count from 0 in a Game and from 1 in text.
 */
#include "host/records.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "host/records_keep.h"
#include "machine/machine.h"
#include "state/game_state.h"
#include "temp_dir.h"

namespace {

using records::Broken;
using records::Game;
using records::Round;
namespace fs = std::filesystem;

// A round won: stage is counted from 0, so cleared(T1, 0, 9, 3000) ends up as "t1 stage-1
// fewest-turns 9" and "t1 stage-1 least-time 3000". The best score keeps its default, as a clear
// is not measured by it.
Round cleared(int table, int stage, int turns, uint32_t ticks) {
  Round r;
  r.table = table;
  r.stage = stage;
  r.cleared = true;
  r.turns = turns;
  r.ticks = ticks;
  return r;
}

// A round not won, measured by its best score alone; the cleared flag, turns and ticks keep their
// defaults.
Round lost(int table, int stage, int best) {
  Round r;
  r.table = table;
  r.stage = stage;
  r.best_score = best;
  return r;
}

// The game's table may differ from that of its rounds: the game's counts go by this one, while
// each round is filed under its own. furthest counts from 0, so 1 is written as "furthest 2".
Game game(int table, int furthest, std::vector<Round> rounds, bool all_clear = false) {
  Game g;
  g.table = table;
  g.furthest = furthest;
  g.rounds = std::move(rounds);
  g.all_clear = all_clear;
  return g;
}

// The record lines of a text, without its comment and first line.
std::string lines_of(const std::string& text) {
  // Leaves the comment's wording free to change without touching the expected lines below.
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#' && line != "torva-records 1") out += line + "\n";
  return out;
}

// Plays the games into one text in order, each update reading what the one before wrote. The start
// is an empty text, which must count as no records yet and not as damage.
std::string after(const std::vector<Game>& games) {
  std::string text;
  for (const Game& g : games) {
    records::Update u = records::update(text, g);
    EXPECT_FALSE(u.damaged) << u.why;
    text = u.text;
  }
  return text;
}

// Short names for the tables. The same values index Records::tables, as r.tables[H] does below.
constexpr int T1 = records::FROM_STAGE_1, T3 = records::FROM_STAGE_3, T4 = records::FROM_STAGE_4,
              H = records::FROM_6000;

TEST(Records, FinishedGamesMakeTheTablesOfTheirCategories) {
  struct Case {
    const char* what;
    std::vector<Game> games;
    const char* lines;
  };
  // The lines are compared as one string, so their order matters too: t1, t3, t4, then 6000, with
  // the stages rising inside a table. In the 6000-point case the plain second-stage round goes to
  // t1, which therefore appears with "games 0": the game itself is counted under 6000.
  const Case cases[] = {
      {"a first game: a stage cleared, the next lost",
       {game(T1, 1, {cleared(T1, 0, 9, 3000), lost(T1, 1, 7500)})},
       "t1 games 1\nt1 all-clears 0\nt1 furthest 2\nt1 stage-1 fewest-turns 9\nt1 stage-1 least-time 3000\n"
       "t1 stage-2 best-lost 7500\n"},
      {"fewest turns and least time are each their own record",
       {game(T1, 0, {cleared(T1, 0, 9, 3000)}), game(T1, 0, {cleared(T1, 0, 7, 4100)})},
       "t1 games 2\nt1 all-clears 0\nt1 furthest 1\nt1 stage-1 fewest-turns 7\nt1 stage-1 least-time 3000\n"},
      {"a retried stage: the better of its lost rounds",
       {game(T1, 0, {lost(T1, 0, 5000), lost(T1, 0, 8000), lost(T1, 0, 6000)})},
       "t1 games 1\nt1 all-clears 0\nt1 furthest 1\nt1 stage-1 best-lost 8000\n"},
      {"a lost round's best may be below nothing",
       {game(T1, 0, {lost(T1, 0, -900)})},
       "t1 games 1\nt1 all-clears 0\nt1 furthest 1\nt1 stage-1 best-lost -900\n"},
      {"the 6000-point start: its rounds and the game in its own table, a plain round in the stage's",
       {game(H, 1, {cleared(H, 0, 4, 900), lost(T1, 1, 3000)})},
       "t1 games 0\nt1 all-clears 0\nt1 stage-2 best-lost 3000\n6000 games 1\n6000 all-clears 0\n6000 furthest 2\n"
       "6000 stage-1 fewest-turns 4\n6000 stage-1 least-time 900\n"},
      {"begun at the third stage, to ALL CLEAR",
       {game(T3, 3, {cleared(T3, 2, 10, 2500), cleared(T3, 3, 12, 40000)}, true)},
       "t3 games 1\nt3 all-clears 1\nt3 furthest 4\nt3 stage-3 fewest-turns 10\nt3 stage-3 least-time 2500\n"
       "t3 stage-4 fewest-turns 12\nt3 stage-4 least-time 40000\n"},
      {"the furthest stage stays the furthest, ALL CLEARs are counted",
       {game(T4, 3, {cleared(T4, 3, 15, 45000)}, true), game(T4, 3, {lost(T4, 3, 9000)}),
        game(T4, 3, {cleared(T4, 3, 20, 30000)}, true)},
       "t4 games 3\nt4 all-clears 2\nt4 furthest 4\nt4 stage-4 fewest-turns 15\nt4 stage-4 least-time 30000\n"
       "t4 stage-4 best-lost 9000\n"},
      {"a game of abandoned rounds only is still a game played",
       {game(T1, 0, {})},
       "t1 games 1\nt1 all-clears 0\nt1 furthest 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(after(c.games)), c.lines) << c.what;
}

TEST(Records, TellWhatAGameBroke) {
  // The records to beat: stage 1 in 9 turns and 3000 ticks, stage 2 lost at 7500, furthest stage
  // 2.
  const std::string before = after({game(T1, 1, {cleared(T1, 0, 9, 3000), lost(T1, 1, 7500)})});
  struct Case {
    const char* what;
    Game game;
    std::vector<std::string> lines;  // in English
  };
  // In the third case 8 turns beat 9, but 3200 ticks do not beat 3000, so stage 1 gets a line for
  // its turns and none for its time. Times are told in hundredths of a second: 5012 ticks read
  // 50.12 s. In the retry case 9500 replaces 8000 within the game, yet the line compares it with
  // the 7500 kept before.
  const Case cases[] = {
      {"as good is no record", game(T1, 1, {cleared(T1, 0, 9, 3000), lost(T1, 1, 7500)}), {}},
      {"worse is no record", game(T1, 0, {cleared(T1, 0, 11, 3500)}), {}},
      {"better turns, a first clear, further",
       game(T1, 2, {cleared(T1, 0, 8, 3200), cleared(T1, 1, 10, 5012)}),
       {"new record (/T1): stage 1 cleared in 8 turns, was 9",
        "new record (/T1): stage 2 cleared in 10 turns, the first",
        "new record (/T1): stage 2 cleared in 50.12 s on its clock, the first",
        "new record (/T1): furthest reached: stage 3, was stage 2"}},
      {"a retry that betters the game's own try is told once, from the old record",
       game(T1, 1, {lost(T1, 1, 8000), lost(T1, 1, 9500)}),
       {"new record (/T1): stage 2 lost with 9500 points reached, was 7500"}},
      {"another table starts afresh",
       game(T4, 3, {cleared(T4, 3, 14, 41000)}, true),
       {"new record (/T4): stage 4 cleared in 14 turns, the first",
        "new record (/T4): stage 4 cleared in 410.00 s on its clock, the first",
        "new record (/T4): furthest reached: stage 4, the first", "new record (/T4): the first ALL CLEAR"}},
  };
  for (const Case& c : cases) {
    const records::Update u = records::update(before, c.game);
    std::vector<std::string> lines;
    for (const Broken& b : u.broken) lines.push_back(records::broken_line(b, "en"));
    EXPECT_EQ(lines, c.lines) << c.what;
  }
  // What the text cannot hold is not counted (a clear takes a turn), and
  // the counts stop at their bound: the records still read back.
  records::Update none = records::update(before, game(T1, 0, {cleared(T1, 0, 0, 10)}));
  EXPECT_TRUE(none.broken.empty());
  records::Records back;
  std::string why;
  const records::Update full = records::update("torva-records 1\nt1 games 1000000000000\n", game(T1, 0, {}));
  EXPECT_TRUE(records::parse(full.text, &back, &why)) << why;
  EXPECT_TRUE(records::parse(none.text, &back, &why)) << why;
  // A second ALL CLEAR is no first one.
  const std::string cleared_once = after({game(T4, 3, {}, true)});
  // The loop runs over a member of the returned Update, and binding to it keeps the whole
  // temporary alive until the loop ends.
  for (const Broken& b : records::update(cleared_once, game(T4, 3, {}, true)).broken)
    EXPECT_NE(b.what, Broken::ALL_CLEAR);
}

TEST(Records, ReadsBackWhatItWrites) {
  // The two games fill separate tables and include a score below zero, so the sign has to survive
  // the round trip as well.
  const std::string text = after({game(H, 2, {cleared(H, 0, 4, 900), lost(H, 2, -1600)}),
                                  game(T3, 3, {cleared(T3, 3, 12, 40000)}, true)});
  records::Records r;
  std::string why;
  ASSERT_TRUE(records::parse(text, &r, &why)) << why;
  // Compared with the full text, comment and first line included, so parsing and writing again
  // must change nothing.
  EXPECT_EQ(records::to_text(r), text);
  EXPECT_EQ(*r.tables[H].stages[2].best_lost, -1600);
  EXPECT_EQ(r.tables[T3].all_clears, 1);
  // An empty text is accepted as empty records, unlike one holding just comments, which the next
  // test expects to be refused.
  ASSERT_TRUE(records::parse("", &r, &why));
  EXPECT_EQ(r.tables[T1].games, 0);
}

TEST(Records, AnythingButOurTextIsDamaged) {
  const std::string head = "torva-records 1\n";
  // Each text breaks one rule of the format. "stage-01" and "stage-1" name the same stage, so a
  // repeat has to be found by the stage's number and not by its spelling. "cut short" differs from
  // a good text just by its missing last newline, which is how a partly written file can show.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no first line", "t1 games 1\n"},
      {"another version's", "torva-records 2\nt1 games 1\n"},
      {"an unknown table", head + "t5 games 1\n"},
      {"an unknown record", head + "t1 wins 1\n"},
      {"a stage past the fourth", head + "t1 stage-5 fewest-turns 3\n"},
      {"stage 0", head + "t1 stage-0 fewest-turns 3\n"},
      {"no turns", head + "t1 stage-1 fewest-turns 0\n"},
      {"a negative count", head + "t1 games -1\n"},
      {"not a number", head + "t1 games 1x\n"},
      {"a number past any game", head + "t1 stage-1 least-time 99999999999999999999\n"},
      {"a score past the counter's", head + "t1 stage-1 best-lost 40000\n"},
      {"the furthest past the fourth", head + "t1 furthest 5\n"},
      {"a record twice", head + "t1 games 1\nt1 games 2\n"},
      {"a stage record twice, spelt two ways", head + "t1 stage-1 best-lost 5\nt1 stage-01 best-lost 9\n"},
      {"a word too many", head + "t1 stage-1 fewest-turns 3 4\n"},
      {"cut short", head + "t1 games 1"},
      {"only comments", "# nothing\n"},
      {"too large", head + std::string(records::MAX_TEXT_BYTES, '#') + "\n"},
  };
  for (const auto& c : cases) {
    records::Records r;
    std::string why;
    EXPECT_FALSE(records::parse(c.text, &r, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    // Damage does not stop an update: it is flagged, the old text contributes nothing, and the
    // game is recorded as if it were the first. Keeping the damaged text is left to the file
    // store, tested further down.
    const records::Update u = records::update(c.text, game(T1, 0, {lost(T1, 0, 100)}));
    EXPECT_TRUE(u.damaged) << c.what;
    // The new records hold this game alone.
    EXPECT_EQ(lines_of(u.text), "t1 games 1\nt1 all-clears 0\nt1 furthest 1\nt1 stage-1 best-lost 100\n") << c.what;
  }
}

TEST(Records, TablesForThePlayerInBothLanguages) {
  const std::string text = after({game(T1, 1, {cleared(T1, 0, 9, 3000), lost(T1, 1, 7500)})});
  records::Records r;
  std::string why;
  ASSERT_TRUE(records::parse(text, &r, &why));
  // The 3000 ticks show as 30.00 s. A stage that was lost but never cleared has dashes for turns
  // and time, and one cleared but never lost has a dash for its score. Tables without games are
  // left out.
  EXPECT_EQ(records::tables_text(r, "en"),
            "TORVA records\n"
            "\n"
            "Begun at stage 1 (no stage option, or /T1)\n"
            "  1 games, 0 ALL CLEAR, furthest: stage 2\n"
            "  stage    fewest turns  least time  best score lost\n"
            "  stage 1  9             30.00 s     -\n"
            "  stage 2  -             -           7500\n");
  // Japanese by the columns it takes on a terminal: two for a wide character.
  EXPECT_EQ(records::tables_text(r, "ja", "/x/records"),
            "ＴＯＲＶＡの記録 (/x/records)\n"
            "\n"
            "1面から（面の指定なし、/T1）\n"
            "  1ゲーム、ＡＬＬ　ＣＬＥＡＲ 0回、最も先の面: 2面\n"
            "  面   最少ターン  最短時間  負けた時の最高点\n"
            "  1面  9           30.00秒   -\n"
            "  2面  -           -         7500点\n");
  // With no records at all, one sentence takes the place of the tables.
  EXPECT_EQ(records::tables_text(records::Records{}, "en"),
            "TORVA records\nNo records yet: they are kept for the games played in the window, the terminal and "
            "the page.\n");
}

// The watch, fed as the round loop feeds it, with the clock set as the
// game sets it.
TEST(RecordsWatch, TimeOnTheRoundsClockAcrossItsRestarts) {
  using torva::gs;
  using torva::RoundEnd;
  machine::Machine m;
  // The watch reads the global game state, so leftovers from an earlier test must go before it is
  // made.
  torva::reset_game_state();
  host::RecordsWatch watch(m);
  EXPECT_FALSE(watch.game());
  // A first-stage round from 6000 points: two turns, the clock restarted
  // after each, cleared.
  gs.stage = 0;
  // Set before round_started, since the score at the start decides the table: 6000 on the first
  // stage puts this round, and with it the whole game, under H.
  gs.score = 6000;
  m.write_ticks(0);
  watch.round_started();
  m.write_ticks(700);
  gs.score = 9000;
  watch.turn_confirmed();
  // Told while the clock still reads 700, so the watch can add that stretch before the write of 0
  // wipes it. The round's time is 700 + 450 + 0 = 1150 ticks; telling it after the write would
  // lose the stretch.
  watch.clock_restarting();
  m.write_ticks(0);
  m.write_ticks(450);
  gs.score = 12100;
  watch.turn_confirmed();
  watch.clock_restarting();
  m.write_ticks(0);
  watch.round_ended(RoundEnd::CLEARED);
  // The fourth stage's clock runs on: no restart, lost at 30 s.
  gs.stage = 3;
  // A later round with no 6000-point start is filed under T1, though the game stays in H by its
  // first round.
  gs.score = 0;
  m.write_ticks(0);
  watch.round_started();
  m.write_ticks(1000);
  gs.score = 2000;
  watch.turn_confirmed();
  m.write_ticks(1500);
  // The score falls from 2000 to 1000, and the round must keep the higher of the two as its best.
  gs.score = 1000;
  watch.turn_confirmed();
  m.write_ticks(3000);
  watch.round_ended(RoundEnd::TIME_OVER);
  // An abandoned round counts for nothing.
  m.write_ticks(0);
  watch.round_started();
  watch.round_ended(RoundEnd::ABANDONED);

  const std::optional<Game> g = watch.game();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->table, H);
  EXPECT_EQ(g->furthest, 3);
  // Two rounds out of three started: the abandoned one is not listed.
  ASSERT_EQ(g->rounds.size(), 2u);
  EXPECT_EQ(g->rounds[0].table, H);
  EXPECT_TRUE(g->rounds[0].cleared);
  EXPECT_EQ(g->rounds[0].turns, 2);
  EXPECT_EQ(g->rounds[0].ticks, 1150u);
  EXPECT_EQ(g->rounds[1].table, T1);
  EXPECT_FALSE(g->rounds[1].cleared);
  EXPECT_EQ(g->rounds[1].ticks, 3000u);
  EXPECT_EQ(g->rounds[1].best_score, 2000);

  // Training keeps none.
  host::RecordsWatch training(m);
  // A second watch is needed, because the first already holds a game and could not show that
  // training yields none.
  gs.training_mode = 1;
  training.round_started();
  training.round_ended(RoundEnd::TRAINING_END);
  EXPECT_FALSE(training.game());
  torva::reset_game_state();
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the text
// can be read back at once.
void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// The damaged files moved aside in a folder, known by the start of their names; rfind from
// position 0 matches at the very beginning or not at all.
std::vector<fs::path> aside(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("records.damaged-", 0) == 0) out.push_back(e.path());
  return out;
}

// A stage cleared has reached the next one, though the game ends at its
// prompt; the fourth stage's ALL CLEAR reaches no fifth.
TEST(RecordsWatch, AClearReachesTheNextStage) {
  using torva::gs;
  machine::Machine m;
  // Stages and furthest both count from 0: clearing stage 0 gives 1, while ALL CLEAR on stage 3
  // stays at 3. The abandoned round still makes a game, with the stage it was played on as the
  // furthest.
  for (const auto& [stage, how, furthest] : {std::tuple{0, torva::RoundEnd::CLEARED, 1},
                                             std::tuple{2, torva::RoundEnd::CLEARED, 3},
                                             std::tuple{3, torva::RoundEnd::ALL_CLEAR, 3},
                                             std::tuple{1, torva::RoundEnd::TIME_OVER, 1},
                                             std::tuple{1, torva::RoundEnd::ABANDONED, 1}}) {
    // A new watch and a reset state for each case, since furthest would otherwise carry over from
    // the higher stages.
    torva::reset_game_state();
    host::RecordsWatch watch(m);
    gs.stage = static_cast<int16_t>(stage);
    watch.round_started();
    watch.round_ended(how);
    EXPECT_EQ(watch.game()->furthest, furthest) << stage;
  }
  torva::reset_game_state();
}

TEST(RecordsFile, MadeWithItsFoldersAndReplacedWhole) {
  TempDir tmp("torva-records");
  const fs::path file = tmp.path / "state" / "torva" / "records";
  // Neither "state" nor "torva" exists yet, so the first keep_game has to make both folders.
  auto store = host::records_file(file.string());
  // One capture spans both games: the second adds a single line, for the better score, because its
  // furthest stage is no news.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(host::keep_game(*store, game(T1, 0, {lost(T1, 0, 100)}), "en"));
  ASSERT_TRUE(host::keep_game(*store, game(T1, 0, {lost(T1, 0, 300)}), "en"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "torva: new record (/T1): stage 1 lost with 100 points reached, the first\n"
            "torva: new record (/T1): furthest reached: stage 1, the first\n"
            "torva: new record (/T1): stage 1 lost with 300 points reached, was 100\n");
  EXPECT_EQ(lines_of(file_text(file)), "t1 games 2\nt1 all-clears 0\nt1 furthest 1\nt1 stage-1 best-lost 300\n");
  // Nothing left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(RecordsFile, ADamagedOneIsKeptAsideAndANewOneBegun) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not ours", "hello\n"},
      {"a bad value", "torva-records 1\nt1 games lots\n"},
      {"larger than a records file", std::string(records::MAX_TEXT_BYTES + 10, 'x')},
  };
  for (const auto& c : cases) {
    TempDir tmp("torva-records");
    const fs::path file = tmp.path / "records";
    write_file(file, c.text);
    auto store = host::records_file(file.string());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host::keep_game(*store, game(T1, 0, {lost(T1, 0, 100)}), "en")) << c.what;
    const std::string said = testing::internal::GetCapturedStderr();
    const std::vector<fs::path> kept = aside(tmp.path);
    // Asserted, as kept[0] is read right after. The copy must then equal the damaged text in full,
    // even for the case larger than a records file may be.
    ASSERT_EQ(kept.size(), 1u) << c.what;
    EXPECT_EQ(file_text(kept[0]), c.text) << c.what;
    EXPECT_NE(said.find("torva: " + file.string() + ": damaged ("), std::string::npos) << said;
    EXPECT_NE(said.find("kept as " + kept[0].string()), std::string::npos) << said;
    EXPECT_EQ(lines_of(file_text(file)), "t1 games 1\nt1 all-clears 0\nt1 furthest 1\nt1 stage-1 best-lost 100\n")
        << c.what;
    // A second damaged one the same second gets a name of its own.
    write_file(file, c.text);
    // Captured just to keep the message out of the test's output.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host::keep_game(*store, game(T1, 0, {}), "en"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(aside(tmp.path).size(), 2u) << c.what;
  }
}

// Being unreadable is not the same as being damaged: keep_game returns false and says why, and the
// folder is neither replaced nor moved aside.
TEST(RecordsFile, OneThatCannotBeReadIsLeftAlone) {
  TempDir tmp("torva-records");
  const fs::path file = tmp.path / "records";
  fs::create_directories(file);  // a folder where the file would be
  auto store = host::records_file(file.string());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host::keep_game(*store, game(T1, 0, {}), "en"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(aside(tmp.path).empty());
}

}  // namespace
