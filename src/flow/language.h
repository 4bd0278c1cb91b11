// The language of the texts on the screen: the game's own (Japanese, the
// default, untouched) or English, looked up by the game text's address.
#pragma once

#include <string>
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

// One game text by its name in the code, and the English shown for it
// (the same pointer for glyphs, blanks and box drawing, which stay as they are).
struct Translation {
  const char* name;
  const char* game;
  const char* english;
};

// Every game text with its English. The help screen's key lines are made
// for keys and stay valid until the next call.
const std::vector<Translation>& english_texts(const KeyNames& keys);

// From now on the console shows the English texts.
void use_english(const KeyNames& keys);
// Back to the game's own texts.
void use_game_texts();
bool english_in_use();
// The farewell line as the host prints it after the game (UTF-8, no "$").
std::string english_farewell();

}  // namespace torva
