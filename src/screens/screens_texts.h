// The texts of the screens around play (Shift-JIS). Texts ending in "$" go
// through print_dollar; FORMAT_ texts are formats for con_printf.
#pragma once

namespace torva {

// Shared with the round (puzzle/puzzle_texts.h).
extern const char TEXT_TITLE[];            // "ＴＯＲＶＡ$"
extern const char TEXT_PUSH_SPACE[];       // "Push  SPACE  key !$"
extern const char BOX_HORIZONTAL[];        // 86A3

// result, retry and ending
extern const char TEXT_ERASE_2[];          // "  $"
extern const char TEXT_ERASE_4[];          // "    $"
extern const char FORMAT_RATE[];           // "RATE=%d％"
extern const char TEXT_GAME_OVER[];        // "  ＧＡＭＥ　ＯＶＥＲ  $"
extern const char FORMAT_SCORE[];          // "SCORE:%5d"
extern const char TEXT_RETRY[];            // "ＲＥＴＲＹ？(y/n)$"
extern const char TEXT_HIT_ANY_KEY[];      // "Hit any key.$"
extern const char TEXT_BONUS_TITLE[];      // "おまけ$"
extern const char FORMAT_HINT_1[];
extern const char FORMAT_HINT_2[];
extern const char FORMAT_HINT_3[];
extern const char* const HINT_1_PIECES[3];
extern const char* const HINT_2_PIECES[2];
extern const char* const HINT_3_PIECES[4];
extern const char TEXT_THANKS[];           // "ご苦労さまでした。$"

// help
extern const char TEXT_HELP_BLANK[];       // 57 spaces
extern const char TEXT_HELP_TITLE[];
extern const char TEXT_HELP_COLOURS[];
extern const char TEXT_HELP_POINTS[];
extern const char TEXT_SQUARE[];           // "■$"
extern const char TEXT_SQUARES[];          // "■■$"
extern const char* const HELP_KEY_LINES[8];
extern const char TEXT_HIT_ANY_KEY_HELP[]; // "Hit any key!$"

// opening
extern const char TEXT_TITLE_BLANK[];      // five full-width blanks
extern const char* const TITLE_PIECES[7];
extern const char* const FIGURE_LINES[5];

// picture viewer
extern const char TEXT_CG_MODE[];          // "CG MODE.$"
extern const char TEXT_BLANK_8[];
extern const char TEXT_BLANK_13[];
extern const char TEXT_BLANK_18[];
extern const char TEXT_LABEL_BLANK[];      // three full-width blanks
extern const char TEXT_GAME_START_VIEWER[];// "GAME START.$"
extern const char PICTURE_LABELS[4][7];

}  // namespace torva
