#pragma once

namespace torva {
extern const char TEXT_FAREWELL[];      // "じゃ　また、ＴＯＲＶＡ。(^^)$"
}  // namespace torva
