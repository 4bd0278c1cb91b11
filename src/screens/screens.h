// Everything shown around play. Each of these reads the clock or the keys,
// so any may end the program (a close request runs quit_game); game_over
// returns only when the player retries.
#pragma once

namespace torva {

void message_box(const char* text);
// Returns only on a retry (Y); otherwise ends through quit_game.
void game_over();
void help_screen();
void opening();
void shell_escape();
void picture_viewer();

}  // namespace torva
