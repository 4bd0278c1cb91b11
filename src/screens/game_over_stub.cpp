// Stand-in until the screen arrives.
#include "screens/screens.h"

namespace torva {
void game_over() {}
}  // namespace torva
