// Made Shift-JIS at build time (tools/mksjis); box drawing is NEC row 86h,
// which CP932 lacks, so it is written as bytes.
#include "puzzle/puzzle_texts.h"

namespace torva {

const char GLYPH_BLOCK[] = "■$";
const char GLYPH_OUTLINE[] = "□$";
const char GLYPH_MARKED[] = "▼$";
const char GLYPH_WIDE_SPACE[] = "　$";
const char GLYPH_BACKSLASH[] = "＼$";
const char GLYPH_SLASH[] = "／$";

const char BOX_CORNER_TL[] = "\x86\xB1$";
const char BOX_CORNER_TR[] = "\x86\xB5$";
const char BOX_CORNER_BL[] = "\x86\xB9$";
const char BOX_CORNER_BR[] = "\x86\xBD$";
const char BOX_VERTICAL[] = "\x86\xA5$";
const char BOX_TEE_DOWN[] = "\x86\xD5$";
const char BOX_TEE_UP[] = "\x86\xDD$";
const char FRAME_HORIZONTAL[] = "\x86\xA2$";
const char FRAME_VERTICAL[] = "\x86\xA4$";

// Printed from column 58, the 0 lands in column 68, the last column of the "%5d" that
// confirm_selection later prints over it from column 64.
const char TEXT_SCORE_LINE[] = "SCORE     0 点$";
const char TEXT_COLOR_POINTS[] = "色点＝$";
const char TEXT_MULTIPLIER[] = "倍率＝$";
const char SLOT_BOX_TOP[] =
    "\x86\xB1\x86\xA3\x86\xA3\x86\xD5\x86\xA3\x86\xA3\x86\xD5\x86\xA3\x86\xA3\x86\xB5$";
// The four spaces between bars hold the two blocks put_cells prints, so filling or blanking a slot
// leaves the bars alone.
const char SLOT_BOX_MIDDLE[] = "\x86\xA5    \x86\xA5    \x86\xA5    \x86\xA5$";
const char SLOT_BOX_BOTTOM[] =
    "\x86\xB9\x86\xA3\x86\xA3\x86\xDD\x86\xA3\x86\xA3\x86\xDD\x86\xA3\x86\xA3\x86\xBD$";
const char MIX_BOX_TOP[] = "\x86\xB1\x86\xA3\x86\xA3\x86\xB5$";
const char MIX_BOX_MIDDLE[] = "\x86\xA5    \x86\xA5$";
const char MIX_BOX_BOTTOM[] = "\x86\xB9\x86\xA3\x86\xA3\x86\xBD$";

// confirm_selection starts the four formats at columns 58, 52, 65 and 51; their widths of 16, 22,
// 9 and 23 line the numbers up to end in column 73, as long as each fits its field.
const char FORMAT_WHITES[] = "白%1d個×４０=%4d";
const char FORMAT_FAILED[] = "－) 残り%1d個×２０=%4d";
const char TEXT_RULE[] =
    "\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3\x86\xA3$";
const char FORMAT_TOTAL[] = "合計= %3d";
const char FORMAT_GAIN[] = "得点＝合計×倍率%2d=%4d";

const char TEXT_TIME_OVER[] = "ＴＩＭＥ　ＯＶＥＲ！$";
// The longest of the box texts: 24 columns, which still fit the 28-column window of message_box.
const char TEXT_UNDER_SCORE[] = "ＵＮＤＥＲ　ＳＣＯＲＥ！$";
const char TEXT_ALL_CLEAR[] = "ＡＬＬ　ＣＬＥＡＲ！$";
const char TEXT_TRAINING_END[] = "Traning END.$";

}  // namespace torva
