/*
 * Fades the current stage's colours in and out. palette_dim sets the working levels in gs, the
 * step functions move them by one notch a call, and each change goes straight to the palette
 * registers. Entry 0 is left alone throughout.
 */
#include "state/game_state.h"
#include "pc98/graphics.h"
#include "picture/picture.h"

namespace torva {

// All arithmetic on the signed bytes of the tables: current values start 16
// below their targets and move by 2, so they meet their targets exactly.

namespace {
void write_current(int s, int i) {
  set_palette(static_cast<int8_t>(i), gs.pal_current_r[s][i], gs.pal_current_g[s][i], gs.pal_current_b[s][i]);
}
}  // namespace

void palette_dim() {
  if (gs.training_mode) return;
  graphics_off();
  const int s = gs.stage;
  for (int i = 1; i < 16; ++i) {
    // A target of 15 starts at -1, which set_palette shows as 0; eight steps up bring it to 15.
    gs.pal_current_r[s][i] = static_cast<int8_t>(gs.pal_target_r[s][i] - 16);
    gs.pal_current_g[s][i] = static_cast<int8_t>(gs.pal_target_g[s][i] - 16);
    gs.pal_current_b[s][i] = static_cast<int8_t>(gs.pal_target_b[s][i] - 16);
    write_current(s, i);
  }
}

void palette_step_up() {
  const int s = gs.stage;
  auto up = [](int8_t& current, int8_t target) {
    // A level that has met its target stays, so further calls only write the same colour again.
    if (current < target) current = static_cast<int8_t>(current + 2);
  };
  for (int i = 1; i < 16; ++i) {
    up(gs.pal_current_r[s][i], gs.pal_target_r[s][i]);
    up(gs.pal_current_g[s][i], gs.pal_target_g[s][i]);
    up(gs.pal_current_b[s][i], gs.pal_target_b[s][i]);
    write_current(s, i);
  }
}

void palette_step_down() {
  const int s = gs.stage;
  for (int i = 1; i < 16; ++i) {
    gs.pal_current_r[s][i] = static_cast<int8_t>(gs.pal_current_r[s][i] - 2);
    gs.pal_current_g[s][i] = static_cast<int8_t>(gs.pal_current_g[s][i] - 2);
    gs.pal_current_b[s][i] = static_cast<int8_t>(gs.pal_current_b[s][i] - 2);
    write_current(s, i);
  }
}

// Writes the targets directly and leaves the working levels as they were, so a later step
// continues from those.
void palette_full() {
  const int s = gs.stage;
  for (int i = 1; i < 16; ++i)
    set_palette(static_cast<int8_t>(i), gs.pal_target_r[s][i], gs.pal_target_g[s][i], gs.pal_target_b[s][i]);
}

}  // namespace torva
