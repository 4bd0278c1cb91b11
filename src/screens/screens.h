// Everything shown around play.
#pragma once

namespace torva {

void message_box(const char* text);
void game_over();
void help_screen();
void opening();
void shell_escape();
void picture_viewer();

}  // namespace torva
