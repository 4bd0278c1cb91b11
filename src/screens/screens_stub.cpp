// Stand-ins until the screens arrive.
#include "screens/screens.h"

namespace torva {

void message_box(const char*) {}
void game_over() {}
void help_screen() {}
void opening() {}
void shell_escape() {}
void picture_viewer() {}

}  // namespace torva
