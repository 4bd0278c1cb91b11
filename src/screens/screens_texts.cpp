// Made Shift-JIS at build time (tools/mksjis); box drawing is NEC row 86h,
// which CP932 lacks, so it is written as bytes.
#include "screens/screens_texts.h"

namespace torva {

// The closing "$" cannot be mistaken for half a character: Shift-JIS second bytes start at 0x40,
// above "$" (0x24).
const char TEXT_TITLE[] = "ＴＯＲＶＡ$";
const char TEXT_PUSH_SPACE[] = "Push  SPACE  key !$";
// A hex escape takes in every hex digit after it, so only "\" or "$" may follow directly here.
const char BOX_HORIZONTAL[] = "\x86\xA3$";

const char TEXT_ERASE_2[] = "  $";
const char TEXT_ERASE_4[] = "    $";
// The full-width percent sign holds no "%" byte, so it needs no doubling in a format.
const char FORMAT_RATE[] = "RATE=%d％";
const char TEXT_GAME_OVER[] = "  ＧＡＭＥ　ＯＶＥＲ  $";
const char FORMAT_SCORE[] = "SCORE:%5d";
const char TEXT_RETRY[] = "ＲＥＴＲＹ？(y/n)$";
const char TEXT_HIT_ANY_KEY[] = "Hit any key.$";
const char TEXT_BONUS_TITLE[] = "おまけ$";
// The pieces below fill each format's %s in order, so their number and order must match. Some
// break off inside a word that the format finishes: "CGモ" and "ード" make "CGモード".
const char FORMAT_HINT_1[] = "起動時に%s続けて%sを付けると%sが選択できます。";
const char FORMAT_HINT_2[] = "起動時に%sを付けると%sードになります。";
const char FORMAT_HINT_3[] = "ゲームが始まる前の%sの時に%sー%sすと%sデがつきます。";
const char* const HINT_1_PIECES[3] = {"/T", "1～4", "面"};
const char* const HINT_2_PIECES[2] = {"/CG", "CGモ"};
const char* const HINT_3_PIECES[4] = {"キー待ち", "＠キ", "を押", "ハン"};
const char TEXT_THANKS[] = "ご苦労さまでした。$";

const char TEXT_HELP_BLANK[] = "                                                         $";
const char TEXT_HELP_TITLE[] = "色  点  表$";
const char TEXT_HELP_COLOURS[] = "一色    二色    三色    四色$";
const char TEXT_HELP_POINTS[] = "１点    ２点    ３点    ５点$";
const char TEXT_SQUARE[] = "■$";
const char TEXT_SQUARES[] = "■■$";
const char* const HELP_KEY_LINES[8] = {
    "移 動：テンキー$", "選 択：スペース$", "取 消：０(ゼロ)$", "決 定：リターン$",
    "説 明：ＨＥＬＰ$", "逃 避：ＨＯＭＥ$", "破 棄：ＥＳＣ$",   "終 了：SHIFT+ESC$",
};
const char TEXT_HIT_ANY_KEY_HELP[] = "Hit any key!$";

// As wide as TEXT_TITLE, which the opening blanks with it; a longer title needs more blanks.
const char TEXT_TITLE_BLANK[] = "　　　　　$";
// The letters of the title fly in from the edges.
const char* const TITLE_PIECES[7] = {"Ｔ$", "Ｏ$", "Ｒ$", "Ｖ$", "Ａ$", "Ｖ$", "Ａ$"};
const char* const FIGURE_LINES[5] = {
    "\x86\xA3\x86\xD5\x86\xD5\x86\xA3$", "\x86\xA5\x86\xA5$", "\x86\xA5\x86\xA5$", "\x86\xA5\x86\xA5$",
    "\x86\xA3\x86\xDD\x86\xDD\x86\xA3$",
};

const char TEXT_CG_MODE[] = "CG MODE.$";
const char TEXT_BLANK_8[] = "        $";
const char TEXT_BLANK_13[] = "             $";
// Covers the 18 columns of TEXT_PUSH_SPACE, as TEXT_BLANK_8 covers "CG MODE.".
const char TEXT_BLANK_18[] = "                  $";
const char TEXT_LABEL_BLANK[] = "　　　$";
const char TEXT_GAME_START_VIEWER[] = "GAME START.$";
// Three two-byte characters and the null fill the 7 bytes, so a longer name does not fit. There is
// no "$", as these go through con_printf.
const char PICTURE_LABELS[4][7] = {"ゆかり", "千春", "ミドリ", "夕子"};

}  // namespace torva
