// The fixed texts and glyphs of the playfield, the panel and the round:
// Shift-JIS bytes with their "$" (formats without it).
#pragma once

// TEXT_PUSH_SPACE, TEXT_TITLE and BOX_HORIZONTAL are the screens' as well.
#include "screens/screens_texts.h"

namespace torva {

// Cell glyphs.
extern const char GLYPH_BLOCK[];         // "■$": a dealt cell, MODE_PLAIN
extern const char GLYPH_OUTLINE[];       // "□$": cursor, obstacle
extern const char GLYPH_MARKED[];        // "▼$": a selected cell
extern const char GLYPH_WIDE_SPACE[];    // "　$": a hole, an erased frame
extern const char GLYPH_BACKSLASH[];     // "＼$"
extern const char GLYPH_SLASH[];         // "／$"

// Box drawing (NEC row 86h).
extern const char BOX_CORNER_TL[];       // 86B1
extern const char BOX_CORNER_TR[];       // 86B5
extern const char BOX_CORNER_BL[];       // 86B9
extern const char BOX_CORNER_BR[];       // 86BD
extern const char BOX_VERTICAL[];        // 86A5
extern const char BOX_TEE_DOWN[];        // 86D5
extern const char BOX_TEE_UP[];          // 86DD
extern const char FRAME_HORIZONTAL[];    // 86A2, the board frame
extern const char FRAME_VERTICAL[];      // 86A4

// Side panel.
extern const char TEXT_SCORE_LINE[];     // "SCORE     0 点$"
extern const char TEXT_COLOR_POINTS[];   // "色点＝$"
extern const char TEXT_MULTIPLIER[];     // "倍率＝$"
extern const char SLOT_BOX_TOP[];
extern const char SLOT_BOX_MIDDLE[];
extern const char SLOT_BOX_BOTTOM[];
extern const char MIX_BOX_TOP[];
extern const char MIX_BOX_MIDDLE[];
extern const char MIX_BOX_BOTTOM[];

// The reckoning of a turn (formats of con_printf) and its rule.
extern const char FORMAT_WHITES[];       // "白%1d個×４０=%4d"
extern const char FORMAT_FAILED[];       // "－) 残り%1d個×２０=%4d"
extern const char TEXT_RULE[];           // twelve 86A3
extern const char FORMAT_TOTAL[];        // "合計= %3d"
extern const char FORMAT_GAIN[];         // "得点＝合計×倍率%2d=%4d"

// Endings of a round.
extern const char TEXT_TIME_OVER[];      // "ＴＩＭＥ　ＯＶＥＲ！$"
extern const char TEXT_UNDER_SCORE[];    // "ＵＮＤＥＲ　ＳＣＯＲＥ！$"
extern const char TEXT_ALL_CLEAR[];      // "ＡＬＬ　ＣＬＥＡＲ！$"
extern const char TEXT_TRAINING_END[];   // "Traning END.$" (spelled so)

}  // namespace torva
