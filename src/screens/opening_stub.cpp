// Stand-in until the screen arrives.
#include "screens/screens.h"

namespace torva {
void opening() {}
}  // namespace torva
