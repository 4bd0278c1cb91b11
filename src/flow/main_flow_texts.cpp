/*
 * Holds the start prompt's and the handicap's texts, each closed by the "$" that marks the end of
 * a DOS string.
 */
#include "flow/main_flow_texts.h"

namespace torva {
const char TEXT_HIT[] = "Hit $";
const char TEXT_ESC[] = "ESC$";
const char TEXT_KEY_TO[] = " key to$";
const char TEXT_RESET_BLOCKS[] = "reset blocks.$";
const char TEXT_OTHER[] = "OTHER$";
const char TEXT_GAME_START[] = "game start.$";
const char TEXT_PROMPT_BLANK[] = "                   $";
const char TEXT_PRESENT[] = "Present 6000pts.$";
const char TEXT_SCORE_6000[] = "SCORE  6000 点$";
}  // namespace torva
