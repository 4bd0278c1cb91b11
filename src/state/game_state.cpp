/*
 * Holds the single global game state and restores its starting values.
 */
#include "state/game_state.h"

namespace torva {

GameState game_state;

// The machine's tick count stays as it is: copying a TickCount stores nothing.
void reset_game_state() { game_state = GameState{}; }

}  // namespace torva
