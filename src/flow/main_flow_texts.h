#pragma once

namespace torva {
extern const char TEXT_HIT[];           // "Hit $"
extern const char TEXT_ESC[];           // "ESC$"
extern const char TEXT_KEY_TO[];        // " key to$"
extern const char TEXT_RESET_BLOCKS[];  // "reset blocks.$"
extern const char TEXT_OTHER[];         // "OTHER$"
extern const char TEXT_GAME_START[];    // "game start.$"
extern const char TEXT_PROMPT_BLANK[];  // 19 spaces
extern const char TEXT_PRESENT[];       // "Present 6000pts.$"
extern const char TEXT_SCORE_6000[];    // "SCORE  6000 点$"
}  // namespace torva
