// The page's pace is the front-ends' common one.
#pragma once

#include "frontend/draw_pace.h"

namespace frontend::web {
using frontend::DrawPace;
}  // namespace frontend::web
