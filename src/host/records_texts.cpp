/*
 * Supplies the printf-style wording for the records' tables and lines, one constant set per
 * language, so code taking a RecordWords can switch language without changing its arguments.
 */
#include "host/records_texts.h"

namespace records {

// Filled by position, so entries must follow the struct's field order; %02lld pads the fraction,
// so 12 and 5 give "12.05 s".
const RecordWords RECORD_WORDS_EN = {
    "TORVA records%s",
    "No records yet: they are kept for the games played in the window, the terminal and the page.",
    {"Begun at stage 1 (no stage option, or /T1)", "Begun at stage 2 (/T2)", "Begun at stage 3 (/T3)",
     "Begun at stage 4 (/T4)", "Begun with the 6000-point start (@ at the prompt)"},
    {"/T1", "/T2", "/T3", "/T4", "6000 start"},
    "%lld games, %lld ALL CLEAR, furthest: %s",
    {"stage", "fewest turns", "least time", "best score lost"},
    "stage %d",
    "%lld.%02lld s",
    "%lld",
    "-",
    "new record (%s): ",
    "stage %d cleared in %lld turns",
    "stage %d cleared in %s on its clock",
    "stage %d lost with %s points reached",
    "furthest reached: %s",
    "the first ALL CLEAR",
    ", was %s",
    ", the first",
};

// Conversions must match the English set in type and order, since word order may change but
// arguments don't. Here points carries its own unit, so best_lost adds none after %s.
const RecordWords RECORD_WORDS_JA = {
    "ＴＯＲＶＡの記録%s",
    "記録はまだありません。ウィンドウ、端末、ページで遊んだゲームの記録が残ります。",
    {"1面から（面の指定なし、/T1）", "2面から（/T2）", "3面から（/T3）", "4面から（/T4）",
     "6000点スタート（キー待ちで＠）"},
    {"/T1", "/T2", "/T3", "/T4", "6000点スタート"},
    "%lldゲーム、ＡＬＬ　ＣＬＥＡＲ %lld回、最も先の面: %s",
    {"面", "最少ターン", "最短時間", "負けた時の最高点"},
    "%d面",
    "%lld.%02lld秒",
    "%lld点",
    "-",
    "新記録（%s）：",
    "%d面を%lldターンでクリア",
    "%d面を時計で%sでクリア",
    "%d面で負けた時の最高点 %s",
    "最も先の面 %s",
    "初めてのＡＬＬ　ＣＬＥＡＲ！",
    "（これまで%s）",
    "（初めて）",
};

}  // namespace records
