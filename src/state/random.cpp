/*
 * Draws from one generator that seeds itself on first use; deal_reset clears only the flag, so the
 * next draw seeds again.
 */
#include "state/random.h"

#include <ctime>
#include <random>

namespace torva {

std::optional<uint32_t> deal_seed;

namespace {
std::mt19937 generator;
bool seeded = false;
}  // namespace

void deal_srand() {
  if (seeded) return;
  seeded = true;
  // Tests whether a seed is present, so a seed of 0 counts too.
  generator.seed(deal_seed ? *deal_seed : static_cast<uint32_t>(std::time(nullptr)));
}

void deal_reset() { seeded = false; }

int deal_rand() {
  if (!seeded) deal_srand();
  return static_cast<int>(generator() >> 17);  // 15 bits, as rand() gives
}

}  // namespace torva
