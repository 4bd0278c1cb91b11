// The reckoning of reveal steps after a confirmation, apart from the round
// loop so that its thresholds can be tried one by one.
#pragma once

#include <cstdint>

namespace torva {

// True when the score has fallen under -1500 (the round is lost; nothing
// else is done). Otherwise one reveal step up for each threshold the score
// now exceeds (a collapse each) and at most one step down.
bool settle_reveal_steps(int16_t& next_threshold);

}  // namespace torva
