// The game state's invariants over many random turns, played both through
// the operations and through the round loop with random keys.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "puzzle/puzzle.h"
#include "puzzle/round_steps.h"
#include "puzzle_test_util.h"
#include "random_turns.h"
#include "state/game_state.h"
#include "state/random.h"
#include "test_support.h"

using namespace torva;

// Random picks, cancels and confirmations through the operations, with the
// reveal steps and now and then a stage clear; every invariant after each.
TEST(Invariants, RandomTurns) {
  test::TestMachine tm(puzzle_test::random_turns_script());
  std::mt19937 rng(20261220);
  puzzle_test::WalkCounts counts;
  for (int game = 0; game < 12; ++game) {
    puzzle_test::random_turns(static_cast<uint32_t>(game + 1), game % 4, 1500, rng, counts,
                              [&](const std::string& what, int step, const std::string& broken) {
                                if (broken.empty()) return true;
                                ADD_FAILURE() << "game " << game << " step " << step << " after " << what << ":\n"
                                              << broken;
                                return false;
                              });
  }
  // The walk did play: turns were mixed, columns fell, stages were swept.
  EXPECT_GT(counts.confirmations, 1000);
  EXPECT_GT(counts.collapsed_cells, 1000);
  EXPECT_GT(counts.stage_clears, 50);
}

// Random keys through the round loop itself.
TEST(Invariants, RandomKeysInRounds) {
  const char* keys[] = {"RIGHT", "LEFT", "UP", "DOWN", "KP6", "KP4", "KP8", "KP2", "SPACE", "SPACE", "SPACE", "RETURN", "KP0"};
  int played = 0;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    std::string script = "until \"TIME=\"\n";
    for (int i = 0; i < 400; ++i) {
      script += std::string("press ") + keys[rng() % 13] + " " + std::to_string(1 + rng() % 8) + "\n";
      script += "wait " + std::to_string(rng() % 12) + "\n";
      if (rng() % 30 == 0) script += "hold SPACE\nhold RIGHT\nwait 9\nrelease SPACE\nrelease RIGHT\n";
    }
    script += "press ESC\nwait 100\n";
    test::TestMachine tm(script);
    deal_seed = seed;
    deal_reset();
    gs.stage = static_cast<int16_t>(seed % 4);
    fill_board();
    gs.score = 5000;
    test::exit_status_of([] { play_round(); });
    played += gs.score != 5000;
    const std::string broken = puzzle_test::broken_invariants();
    EXPECT_TRUE(broken.empty()) << "seed " << seed << ":\n" << broken;
  }
  EXPECT_GE(played, 6) << "the random keys scored in too few rounds";
}
