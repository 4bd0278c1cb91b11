// What play tells whoever keeps an eye on it (the host's records): where a
// round starts, each confirmed turn, each restart of the round clock and
// how the round ends. Nothing the game shows or times depends on it.
#pragma once

namespace torva {

enum class RoundEnd {
  CLEARED,       // 12000 reached outside the fourth stage
  TIME_OVER,
  UNDER_SCORE,
  ALL_CLEAR,
  TRAINING_END,  // 12000 reached in training
  ABANDONED,     // ESC
  QUIT,          // SHIFT+ESC
};

class PlayEvents {
 public:
  virtual ~PlayEvents() = default;
  // The round is set up: its stage and starting score are in game_state,
  // and its clock stands at 0.
  virtual void round_started() = 0;
  // A confirmation mixed three groups; the score is the turn's.
  virtual void turn_confirmed() = 0;
  // The clock is about to go back to 0 (after a turn, outside the fourth
  // stage): what it shows now is time the round has used.
  virtual void clock_restarting() = 0;
  // Before the round's box or screen, with the clock as the round left it.
  virtual void round_ended(RoundEnd how) = 0;
};

// Null: nobody is told.
extern PlayEvents* play_events;

}  // namespace torva
