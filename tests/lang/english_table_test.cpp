// The English table: every text of the game has an entry, and every English
// text takes exactly the cells of the text it stands for, with the key names
// of each front-end.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "flow/main_flow_texts.h"
#include "host/key_names.h"
#include "lang/language.h"
#include "pc98/console.h"
#include "pc98/screen_copy_texts.h"
#include "picture/picture_texts.h"
#include "puzzle/puzzle_texts.h"
#include "screens/screens_texts.h"
#include "state/quit.h"

using namespace torva;

namespace {

// The names of the texts the game's *_texts.cpp files define; an array of
// n texts gives NAME[0] .. NAME[n-1].
std::set<std::string> names_in_sources() {
  std::set<std::string> names;
  const std::regex plain(R"(const char\s+(\w+)\[\]\s*=)");
  const std::regex pointers(R"(const char\*\s*const\s+(\w+)\[(\d+)\]\s*=)");
  const std::regex fixed(R"(const char\s+(\w+)\[(\d+)\]\[\d+\]\s*=)");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TORVA_SOURCE_DIR) + "/src")) {
    const std::string file = entry.path().filename().string();
    if (file.size() < 10 || file.substr(file.size() - 10) != "_texts.cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    for (std::sregex_iterator it(text.begin(), text.end(), plain), end; it != end; ++it) names.insert((*it)[1]);
    for (const std::regex* r : {&pointers, &fixed})
      for (std::sregex_iterator it(text.begin(), text.end(), *r), end; it != end; ++it)
        for (int i = 0; i < std::stoi((*it)[2]); ++i) names.insert((*it)[1].str() + "[" + std::to_string(i) + "]");
  }
  return names;
}

const std::map<std::string, torva::KeyNames> FRONT_ENDS = {
    {"window", frontend::key_names("window")},
    {"terminal", frontend::key_names("terminal")},
    {"headless", frontend::key_names("headless")},
};

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// The conversions of a format in order ("%1d", "%4d"), %% left out.
std::vector<std::string> conversions(const std::string& f) {
  std::vector<std::string> out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    size_t j = i + 1;
    while (j < f.size() && std::strchr("-0+ 123456789.", f[j]) != nullptr) ++j;
    if (j < f.size() && f[j] != '%') out.push_back(f.substr(i, j - i + 1));
    i = j;
  }
  return out;
}

// Cells of each line (a Shift-JIS byte and an ASCII character are one cell each).
std::vector<size_t> line_cells(const std::string& s) {
  std::vector<size_t> cells(1, 0);
  for (char c : s) {
    if (c == '\n') cells.push_back(0);
    else ++cells.back();
  }
  return cells;
}

// How each text without a "$" is printed: the format with its arguments
// (the pieces in the same language as the format).
using Piece = std::function<const char*(const char*)>;
const std::map<std::string, std::function<std::string(const char*, const Piece&)>> PRINTED = {
    {"TEXT_OUT_OF_MEMORY", [](const char* f, const Piece&) { return printed("%s", f); }},
    {"TEXT_CANT_OPEN_LIST", [](const char* f, const Piece&) { return printed(f, "/home/me/rgb.dat"); }},
    {"TEXT_CANT_READ_PICTURE", [](const char* f, const Piece&) { return printed(f, "/home/me/yukari"); }},
    {"FORMAT_WHITES", [](const char* f, const Piece&) { return printed(f, 4, 160); }},
    {"FORMAT_FAILED", [](const char* f, const Piece&) { return printed(f, 3, 60); }},
    {"FORMAT_TOTAL", [](const char* f, const Piece&) { return printed(f, -20); }},
    {"FORMAT_GAIN", [](const char* f, const Piece&) { return printed(f, 7, -140); }},
    {"FORMAT_RATE", [](const char* f, const Piece&) { return printed(f, 87); }},
    {"FORMAT_SCORE", [](const char* f, const Piece&) { return printed(f, 12000); }},
    {"FORMAT_HINT_1",
     [](const char* f, const Piece& p) {
       return printed(f, p(HINT_1_PIECES[0]), p(HINT_1_PIECES[1]), p(HINT_1_PIECES[2]));
     }},
    {"FORMAT_HINT_2", [](const char* f, const Piece& p) { return printed(f, p(HINT_2_PIECES[0]), p(HINT_2_PIECES[1])); }},
    {"FORMAT_HINT_3",
     [](const char* f, const Piece& p) {
       return printed(f, p(HINT_3_PIECES[0]), p(HINT_3_PIECES[1]), p(HINT_3_PIECES[2]), p(HINT_3_PIECES[3]));
     }},
};

size_t dollar_cells(const char* text) { return static_cast<size_t>(std::strchr(text, '$') - text); }

}  // namespace

TEST(EnglishTable, EveryGameTextHasOneEntry) {
  const std::set<std::string> expected = names_in_sources();
  ASSERT_GT(expected.size(), 80u) << "the texts' sources were not found";
  std::set<std::string> listed;
  for (const Translation& t : english_texts(FRONT_ENDS.at("window"))) {
    EXPECT_TRUE(listed.insert(t.name).second) << t.name << " listed twice";
    EXPECT_NE(t.game, nullptr) << t.name;
    EXPECT_NE(t.shown, nullptr) << t.name;
  }
  for (const std::string& name : expected) EXPECT_TRUE(listed.count(name)) << name << " has no English";
  for (const std::string& name : listed) EXPECT_TRUE(expected.count(name)) << name << " is no game text";
}

TEST(EnglishTable, EachEnglishTextFitsTheCellsOfItsOriginal) {
  for (const auto& [frontend, keys] : FRONT_ENDS) {
    const std::vector<Translation>& table = english_texts(keys);
    std::map<const char*, const char*> english;
    for (const Translation& t : table) english[t.game] = t.shown;
    const Piece game_piece = [](const char* p) { return p; };
    const Piece english_piece = [&](const char* p) { return english.at(p); };
    for (const Translation& t : table) {
      SCOPED_TRACE(frontend + ": " + t.name);
      const std::string g = t.game, e = t.shown;
      if (t.shown != t.game) {
        for (char c : e) EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << "not plain ASCII: " << e;
      }
      const std::string name = t.name;
      if (g.find('$') != std::string::npos) {
        // Shown through print_dollar: the same cells, and for the message
        // box, which centres by bytes, the same bytes.
        ASSERT_EQ(e.find('$'), e.size() - 1) << "one \"$\", at the end: " << e;
        EXPECT_EQ(dollar_cells(t.shown), dollar_cells(t.game)) << "[" << e << "]";
      } else if (name.find("_PIECES[") != std::string::npos) {
        EXPECT_EQ(e.find_first_of("$%\n"), std::string::npos);  // measured with their lines below
      } else if (name.rfind("PICTURE_LABELS[", 0) == 0) {
        // A picture's name has the cells the viewer clears for it.
        EXPECT_LE(e.size(), dollar_cells(TEXT_LABEL_BLANK)) << e;
        EXPECT_EQ(e.find_first_of("$%\n"), std::string::npos);
      } else {
        ASSERT_TRUE(PRINTED.count(name)) << "a format without a case here";
        EXPECT_EQ(conversions(e), conversions(g)) << "the same arguments: " << e;
        const auto& print = PRINTED.at(name);
        EXPECT_EQ(line_cells(print(t.shown, english_piece)), line_cells(print(t.game, game_piece)))
            << "[" << print(t.shown, english_piece) << "]";
      }
    }
  }
}

// The key list names the keys of the front-end in use, in the cells of the
// game's lines.
TEST(EnglishTable, HelpKeyLinesNameTheFrontEndsKeys) {
  struct Case {
    const char* frontend;
    int line;
    const char* text;
  };
  const Case cases[] = {
      {"window", 0, "Move : Arrows  $"},   {"window", 1, "Pick : Space   $"},
      {"window", 2, "Undo : 0 / Ins $"},   {"window", 3, "Mix  : Enter   $"},
      {"window", 4, "Help : F1 / End$"},   {"window", 5, "Shell: Home    $"},
      {"window", 6, "Abort: Esc   $"},     {"window", 7, "Quit : Shift+Esc$"},
      {"terminal", 7, "Quit : Esc Esc  $"}, {"headless", 3, "Mix  : RETURN  $"},
      {"headless", 7, "Quit : SHIFT+ESC$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontend);
    const std::string name = "HELP_KEY_LINES[" + std::to_string(c.line) + "]";
    for (const Translation& t : english_texts(FRONT_ENDS.at(c.frontend)))
      if (t.name == name) {
        EXPECT_STREQ(t.shown, c.text);
      }
  }
  // A name too long for its line is cut, never run over.
  const torva::KeyNames long_names = {"a very long name", "x", "x", "x", "x", "x", "a very long name", "x"};
  for (const Translation& t : english_texts(long_names))
    if (std::string(t.name).rfind("HELP_KEY_LINES[", 0) == 0) {
      EXPECT_EQ(dollar_cells(t.shown), dollar_cells(t.game));
    }
}

// Installed, the console shows the English; taken back, the game's own.
TEST(EnglishTable, LookupOnlyWhileEnglishIsInUse) {
  EXPECT_STREQ(language_in_use(), "ja");
  EXPECT_EQ(shown_text(TEXT_RETRY), TEXT_RETRY);
  EXPECT_EQ(farewell_line(), "じゃ　また、ＴＯＲＶＡ。(^^)");
  ASSERT_TRUE(use_language("en", FRONT_ENDS.at("window")));
  EXPECT_STREQ(language_in_use(), "en");
  EXPECT_STREQ(shown_text(TEXT_RETRY), "Play again? (y/n)$");
  EXPECT_EQ(shown_text(GLYPH_BLOCK), GLYPH_BLOCK);
  EXPECT_EQ(shown_text("not a game text$"), std::string("not a game text$"));
  EXPECT_EQ(farewell_line(), "See you again, TORVA. (^^)");
  // The table made again for other keys leaves the shown texts as they were.
  english_texts(FRONT_ENDS.at("headless"));
  EXPECT_STREQ(shown_text(HELP_KEY_LINES[3]), "Mix  : Enter   $");
  use_game_texts();
  EXPECT_STREQ(language_in_use(), "ja");
  EXPECT_EQ(shown_text(TEXT_RETRY), TEXT_RETRY);
}

// Each language by its code; the game's own and an unknown code both leave
// the game's texts on the screen, even after another language.
TEST(EnglishTable, LanguagesByCode) {
  struct Case {
    const char* code;
    bool known;
    const char* in_use;
    const char* retry;
  };
  const Case cases[] = {
      {"en", true, "en", "Play again? (y/n)$"},
      {"ja", true, "ja", TEXT_RETRY},
      {"xx", false, "ja", TEXT_RETRY},
      {"", false, "ja", TEXT_RETRY},
  };
  EXPECT_STREQ(languages().front().code, "ja");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    use_language("en", FRONT_ENDS.at("window"));
    EXPECT_EQ(use_language(c.code, FRONT_ENDS.at("window")), c.known);
    EXPECT_EQ(find_language(c.code) != nullptr, c.known);
    EXPECT_STREQ(language_in_use(), c.in_use);
    EXPECT_STREQ(shown_text(TEXT_RETRY), c.retry);
  }
  use_game_texts();
}
