/*
 * Defines the farewell, whose "$" marks where farewell_line cuts it.
 */
#include "state/quit_texts.h"

namespace torva {
const char TEXT_FAREWELL[] = "じゃ　また、ＴＯＲＶＡ。(^^)$";
}  // namespace torva
