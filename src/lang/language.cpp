/*
 * Puts a language's texts on the console through a lookup from a game text's address to its
 * replacement, which use_language fills from the language's table after dropping the previous one.
 */
#include "lang/language.h"

#include <deque>
#include <string>
#include <unordered_map>

#include "pc98/console.h"

namespace torva {

namespace {

// What the console shows, held here so that a later call of a table (the
// key lines made afresh) cannot pull it away.
std::deque<std::string> shown_texts;
// Keyed by address, not by characters: an equal string stored elsewhere is not found.
std::unordered_map<const char*, const char*> shown;
const Language* in_use = nullptr;

const char* lookup(const char* text) {
  const auto it = shown.find(text);
  return it != shown.end() ? it->second : nullptr;
}

}  // namespace

const std::vector<Language>& languages() {
  static const std::vector<Language> all = {
      {"ja", nullptr},
      {"en", english_texts},
  };
  return all;
}

const Language* find_language(std::string_view code) {
  for (const Language& l : languages())
    if (code == l.code) return &l;
  return nullptr;
}

bool use_language(std::string_view code, const KeyNames& keys) {
  use_game_texts();
  const Language* language = find_language(code);
  if (language == nullptr) return false;
  if (language->texts != nullptr) {
    // Rows with equal pointers get no entry, so lookup gives null for them. A deque never moves
    // its strings as it grows, so earlier c_str() pointers hold.
    for (const Translation& t : language->texts(keys))
      if (t.shown != t.game) shown[t.game] = shown_texts.emplace_back(t.shown).c_str();
    set_text_lookup(lookup);
  }
  in_use = language;
  return true;
}

void use_game_texts() {
  // The lookup is detached before the strings it hands out are freed.
  set_text_lookup(nullptr);
  shown.clear();
  shown_texts.clear();
  in_use = nullptr;
}

const char* language_in_use() { return in_use != nullptr ? in_use->code : languages().front().code; }

}  // namespace torva
