// Stand-in until the screen arrives.
#include "screens/screens.h"

namespace torva {
void message_box(const char*) {}
}  // namespace torva
