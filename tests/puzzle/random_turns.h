// Random play through the puzzle's operations, and the game state's
// invariants; shared by the invariants test and the soak (fuzz/soak.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace puzzle_test {

// Empty when every invariant holds, else what broke: row 0 empty; cells 0,
// 1, 2, 4, 15; marks only on empty cells; nothing above a stack; the cursor
// inside the field; the selection and its mix consistent.
std::string broken_invariants();

// The script a test machine runs for the walk: SPACE at every stage clear.
std::string random_turns_script();

struct WalkCounts {
  long turns = 0;
  int confirmations = 0;
  int collapsed_cells = 0;
  int stage_clears = 0;
};

// One game of steps random turns from a fresh deal of seed at stage: picks,
// cancels, confirmations with the reveal steps, collapses and now and then a
// stage clear (then a new round). After each turn after(what, step, broken)
// sees what broke (the invariants, and column_fill against the cells the
// turns took away); it returns false to end the game.
using AfterTurn = std::function<bool(const std::string& what, int step, const std::string& broken)>;
void random_turns(uint32_t seed, int stage, int steps, std::mt19937& rng, WalkCounts& counts, const AfterTurn& after);

}  // namespace puzzle_test
