// The language of the texts on the screen: the game's own (Japanese, the
// default, untouched) or another, looked up by the game text's address.
// A language is its table of texts and one row of languages().
#pragma once

#include <string_view>
#include <vector>

namespace torva {

// What the help screen calls the keys of the front-end in use, in the order
// of its key list.
struct KeyNames {
  const char* move;
  const char* select;
  const char* cancel;
  const char* mix;
  const char* help;
  const char* shell;
  const char* abandon;
  const char* quit;
};

// One game text by its name in the code, and what a language shows for it
// (the same pointer for glyphs, blanks and box drawing, which stay as they are).
struct Translation {
  const char* name;
  const char* game;
  const char* shown;
};

// A language's every game text. The help screen's key lines are made for
// keys and stay valid until the next call.
using TextTable = const std::vector<Translation>& (*)(const KeyNames& keys);

struct Language {
  const char* code;  // as --lang and the settings file name it
  TextTable texts;   // null for the game's own
};

// Every language, the game's own ("ja") first.
const std::vector<Language>& languages();
// The language of code, or null.
const Language* find_language(std::string_view code);

// The tables.
const std::vector<Translation>& english_texts(const KeyNames& keys);

// From now on the console shows the texts of the language of code; false
// (and the game's own texts) for a code no language has.
bool use_language(std::string_view code, const KeyNames& keys);
// Back to the game's own texts.
void use_game_texts();
// The code of the language shown.
const char* language_in_use();

}  // namespace torva
