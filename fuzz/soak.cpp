// Random play over many seeds in virtual time, the game state's invariants
// checked after every turn (tests/puzzle/random_turns.h).
//
//   torva_soak [SEEDS [TURNS_PER_SEED]]
//
// Prints the turns played and the violations; exits 1 when there were any.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "random_turns.h"
#include "test_support.h"

int main(int argc, char** argv) {
  const long seeds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 500;
  const int turns = argc > 2 ? static_cast<int>(std::strtol(argv[2], nullptr, 10)) : 2000;
  long violations = 0;
  puzzle_test::WalkCounts counts;
  for (long seed = 1; seed <= seeds; ++seed) {
    test::TestMachine tm(puzzle_test::random_turns_script());
    std::mt19937 rng(static_cast<uint32_t>(seed));
    puzzle_test::random_turns(static_cast<uint32_t>(seed), static_cast<int>(seed % 4), turns, rng, counts,
                              [&](const std::string& what, int step, const std::string& broken) {
                                if (broken.empty()) return true;
                                if (++violations <= 10)
                                  std::printf("violation: seed %ld turn %d after %s:\n%s", seed, step, what.c_str(),
                                              broken.c_str());
                                return false;
                              });
  }
  std::printf("soak: %ld seeds, %ld turns, %d confirmations, %d cells collapsed, %d stage clears, %ld violations\n",
              seeds, counts.turns, counts.confirmations, counts.collapsed_cells, counts.stage_clears, violations);
  return violations == 0 ? 0 : 1;
}
