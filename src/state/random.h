// The random generator of the deals: the same sequence on every machine,
// seeded once from --seed or from the clock.
#pragma once

#include <cstdint>
#include <optional>

namespace torva {

// From the entry's StartUp (--seed=N; tests set it directly); none: the clock.
extern std::optional<uint32_t> deal_seed;

// srand(time(NULL)) of each deal: seeds on the first call only, so deals in
// the same second still differ and a fixed seed gives a fixed run.
void deal_srand();
// 0..32767, like rand().
int deal_rand();
// Forget the seeding (tests start each case afresh).
void deal_reset();

}  // namespace torva
