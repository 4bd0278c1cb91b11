// The English texts, written for players who read no Japanese. Each takes
// exactly the cells of the game text it stands for: a full-width character
// is two cells, so an English text has as many bytes as the Shift-JIS one
// and the message box, which centres by bytes, still centres it.
#include <array>
#include <cstring>
#include <string>

#include "flow/main_flow_texts.h"
#include "lang/language.h"
#include "pc98/screen_copy_texts.h"
#include "picture/picture_texts.h"
#include "puzzle/puzzle_texts.h"
#include "screens/screens_texts.h"
#include "state/quit_texts.h"

namespace torva {

namespace {

#define EN(id, english) {#id, id, english}
#define KEEP(id) {#id, id, id}
#define EN_AT(array, i, english) {#array "[" #i "]", array[i], english}
#define KEEP_AT(array, i) {#array "[" #i "]", array[i], array[i]}

// The help screen's key lines: a label, then the key's name in the front-end
// in use (KeyNames, in this order).
constexpr const char* KEY_LABELS[8] = {"Move", "Pick", "Undo", "Mix", "Help", "Shell", "Abort", "Quit"};
std::array<std::string, 8> key_lines;

// label: key, in the cells of the game's line, cut where it would run over.
std::string key_line(const char* label, const char* key, const char* game_line) {
  const size_t cells = static_cast<size_t>(std::strchr(game_line, '$') - game_line);
  std::string line = label;
  line.resize(5, ' ');
  line += ": ";
  line += key != nullptr ? key : "";
  line.resize(cells, ' ');
  return line + "$";
}

std::vector<Translation> table;

}  // namespace

const std::vector<Translation>& english_texts(const KeyNames& keys) {
  const char* const names[8] = {keys.move, keys.select, keys.cancel, keys.mix,
                                keys.help, keys.shell,  keys.abandon, keys.quit};
  for (int i = 0; i < 8; ++i) key_lines[i] = key_line(KEY_LABELS[i], names[i], HELP_KEY_LINES[i]);
  table = {
      // The pre-game prompt, the handicap and the farewell.
      EN(TEXT_HIT, "Hit $"),
      EN(TEXT_ESC, "Esc$"),
      EN(TEXT_KEY_TO, " key to$"),
      EN(TEXT_RESET_BLOCKS, "reset blocks.$"),
      EN(TEXT_OTHER, "other$"),
      EN(TEXT_GAME_START, "start.     $"),
      KEEP(TEXT_PROMPT_BLANK),
      EN(TEXT_PRESENT, "Bonus: 6000 pts.$"),
      EN(TEXT_SCORE_6000, "SCORE  6000 pt$"),
      EN(TEXT_FAREWELL, "See you again, TORVA. (^^)  $"),
      // Screen copies.
      EN(TEXT_OUT_OF_MEMORY, "Out of memory.\n"),
      // Data files.
      EN(TEXT_CANT_OPEN_LIST, "Can't open file <%s>\n"),
      EN(TEXT_CANT_READ_PICTURE, "\nCannot read the file. (%s) \n"),
      EN(TEXT_DATA_READING, "Reading data.$"),
      // The playfield's glyphs and frames stay as they are.
      KEEP(GLYPH_BLOCK),
      KEEP(GLYPH_OUTLINE),
      KEEP(GLYPH_MARKED),
      KEEP(GLYPH_WIDE_SPACE),
      KEEP(GLYPH_BACKSLASH),
      KEEP(GLYPH_SLASH),
      KEEP(BOX_CORNER_TL),
      KEEP(BOX_CORNER_TR),
      KEEP(BOX_CORNER_BL),
      KEEP(BOX_CORNER_BR),
      KEEP(BOX_HORIZONTAL),
      KEEP(BOX_VERTICAL),
      KEEP(BOX_TEE_DOWN),
      KEEP(BOX_TEE_UP),
      KEEP(FRAME_HORIZONTAL),
      KEEP(FRAME_VERTICAL),
      // The side panel.
      EN(TEXT_TITLE, "T O R V A $"),
      EN(TEXT_SCORE_LINE, "SCORE     0 pt$"),
      EN(TEXT_COLOR_POINTS, "Pts = $"),
      EN(TEXT_MULTIPLIER, "Mult= $"),
      KEEP(SLOT_BOX_TOP),
      KEEP(SLOT_BOX_MIDDLE),
      KEEP(SLOT_BOX_BOTTOM),
      KEEP(MIX_BOX_TOP),
      KEEP(MIX_BOX_MIDDLE),
      KEEP(MIX_BOX_BOTTOM),
      // The reckoning: the digits stand in the game's columns.
      EN(FORMAT_WHITES, "%1d white x40=%4d"),
      EN(FORMAT_FAILED, "-)    %1d left  x20=%4d"),
      KEEP(TEXT_RULE),
      EN(FORMAT_TOTAL, "Sum = %3d"),
      EN(FORMAT_GAIN, "Gain= Sum x Mult%2d=%4d"),
      // Message boxes, centred in the bytes of the game's.
      EN(TEXT_TIME_OVER, "     TIME OVER!     $"),
      EN(TEXT_UNDER_SCORE, "     SCORE TOO LOW!     $"),
      EN(TEXT_ALL_CLEAR, "     ALL CLEAR!     $"),
      EN(TEXT_TRAINING_END, "TRAINING END$"),
      EN(TEXT_PUSH_SPACE, "Push the Space key$"),
      // Result, retry and ending.
      KEEP(TEXT_ERASE_2),
      KEEP(TEXT_ERASE_4),
      EN(FORMAT_RATE, "RATE=%d%% "),
      EN(TEXT_GAME_OVER, "      GAME OVER       $"),
      KEEP(FORMAT_SCORE),
      EN(TEXT_RETRY, "Play again? (y/n)$"),
      EN(TEXT_HIT_ANY_KEY, "Press a key.$"),
      EN(TEXT_BONUS_TITLE, "Extras$"),
      EN(FORMAT_HINT_1, "Start with %s and then %s to choose the %s. "),
      EN(FORMAT_HINT_2, "   Start with %s to go into %s mode.    "),
      EN(FORMAT_HINT_3, " At the %s before a round, %s%s for a %s. "),
      KEEP_AT(HINT_1_PIECES, 0),
      EN_AT(HINT_1_PIECES, 1, "1-4"),
      EN_AT(HINT_1_PIECES, 2, "stage"),
      KEEP_AT(HINT_2_PIECES, 0),
      EN_AT(HINT_2_PIECES, 1, "CG"),
      EN_AT(HINT_3_PIECES, 0, "key prompt"),
      EN_AT(HINT_3_PIECES, 1, "press @"),
      EN_AT(HINT_3_PIECES, 2, ""),
      EN_AT(HINT_3_PIECES, 3, "6000-pt start"),
      EN(TEXT_THANKS, "Thanks for playing$"),
      // The help screen.
      KEEP(TEXT_HELP_BLANK),
      EN(TEXT_HELP_TITLE, "Colour pts$"),
      EN(TEXT_HELP_COLOURS, "One     Two     Three   Four$"),
      EN(TEXT_HELP_POINTS, "1pt     2pts    3pts    5pts$"),
      KEEP(TEXT_SQUARE),
      KEEP(TEXT_SQUARES),
      EN_AT(HELP_KEY_LINES, 0, key_lines[0].c_str()),
      EN_AT(HELP_KEY_LINES, 1, key_lines[1].c_str()),
      EN_AT(HELP_KEY_LINES, 2, key_lines[2].c_str()),
      EN_AT(HELP_KEY_LINES, 3, key_lines[3].c_str()),
      EN_AT(HELP_KEY_LINES, 4, key_lines[4].c_str()),
      EN_AT(HELP_KEY_LINES, 5, key_lines[5].c_str()),
      EN_AT(HELP_KEY_LINES, 6, key_lines[6].c_str()),
      EN_AT(HELP_KEY_LINES, 7, key_lines[7].c_str()),
      EN(TEXT_HIT_ANY_KEY_HELP, "Press a key!$"),
      // The opening: the title's letters in the left halves of the game's.
      KEEP(TEXT_TITLE_BLANK),
      EN_AT(TITLE_PIECES, 0, "T $"),
      EN_AT(TITLE_PIECES, 1, "O $"),
      EN_AT(TITLE_PIECES, 2, "R $"),
      EN_AT(TITLE_PIECES, 3, "V $"),
      EN_AT(TITLE_PIECES, 4, "A $"),
      EN_AT(TITLE_PIECES, 5, "V $"),
      EN_AT(TITLE_PIECES, 6, "A $"),
      KEEP_AT(FIGURE_LINES, 0),
      KEEP_AT(FIGURE_LINES, 1),
      KEEP_AT(FIGURE_LINES, 2),
      KEEP_AT(FIGURE_LINES, 3),
      KEEP_AT(FIGURE_LINES, 4),
      // The picture viewer; a name has the room the viewer clears for it.
      EN(TEXT_CG_MODE, "Pictures$"),
      KEEP(TEXT_BLANK_8),
      KEEP(TEXT_BLANK_13),
      KEEP(TEXT_BLANK_18),
      KEEP(TEXT_LABEL_BLANK),
      EN(TEXT_GAME_START_VIEWER, "Let's play!$"),
      EN_AT(PICTURE_LABELS, 0, "Yukari"),
      EN_AT(PICTURE_LABELS, 1, "Chiha."),
      EN_AT(PICTURE_LABELS, 2, "Midori"),
      EN_AT(PICTURE_LABELS, 3, "Yuko"),
  };
  return table;
}

}  // namespace torva
