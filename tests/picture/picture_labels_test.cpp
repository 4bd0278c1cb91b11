// The player's own labels: trimmed to what the viewer's six cells show, and
// read from a pack's labels.txt whatever it holds.
#include <gtest/gtest.h>

#include <string>

#include "machine/textcodes.h"
#include "picture/picture_labels.h"

using namespace torva;

TEST(PictureLabels, TrimmedToSixCellsByWholeCharacters) {
  const struct {
    const char* given;
    const char* shown;
  } cases[] = {
      {"sunset", "sunset"},
      {"夕焼け", "夕焼け"},
      {"abcdefgh", "abcdef"},
      {"とても長い名前", "とても"},
      {"abc日本", "abc日"},     // never the first half of a full-width character
      {"ab日本", "ab日本"},
      {"ｶﾀｶﾅｶﾀｶﾅ", "ｶﾀｶﾅｶﾀ"},   // half-width katakana take one cell
      {"a\tb\x01" "c\x7F", "abc"},  // control codes left out
      {"a\xC3(b\xFF" "c", "a(bc"},  // bytes that are not UTF-8 left out alone
      {"\xE3\x81", ""},             // a sequence cut short
      {"a\xF0\x9F\x98\x80" "b", "ab"},  // a character the machine cannot show
      {"ab   ", "ab"},
      {"ab\u3000", "ab"},           // a full-width space at the end
      {" x", " x"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(machine::sjis_to_utf8(label_text(c.given)), c.shown) << c.given;
}

TEST(PictureLabels, ShiftJisOfBothRowParities) {
  // An even JIS row (亜, あ), an odd one (ア) and its trail byte past 7Fh (ム).
  EXPECT_EQ(label_text("亜あ"), "\x88\x9F\x82\xA0");
  EXPECT_EQ(label_text("アム"), "\x83\x41\x83\x80");
  EXPECT_EQ(label_text("Aｱ"), "A\xB1");
}
