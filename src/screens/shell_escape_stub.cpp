// Stand-in until the screen arrives.
#include "screens/screens.h"

namespace torva {
void shell_escape() {}
}  // namespace torva
