// Stand-in until the screen arrives.
#include "screens/screens.h"

namespace torva {
void picture_viewer() {}
}  // namespace torva
