// Stand-in until the screen arrives.
#include "screens/screens.h"

namespace torva {
void help_screen() {}
}  // namespace torva
