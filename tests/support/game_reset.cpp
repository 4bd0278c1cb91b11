/*
 * Puts back the game state, then the deal, for game tests.
 */
#include "state/game_state.h"
#include "state/random.h"
#include "test_support.h"

namespace test {

void reset_layers() {
  torva::reset_game_state();
  torva::deal_reset();
}

}  // namespace test
