#include "state/play_events.h"

namespace torva {
PlayEvents* play_events = nullptr;
}  // namespace torva
