/*
 * Checks the patterns that tell coloured blocks of the text screen apart by shape. Each screen
 * test fills the cells of a fresh Machine, then compares what block_color_at or draw_marks gives
 * with what those cells should yield. Drawing is judged pixel by pixel against a composed frame
 * without marks, so the frame must be composed before draw_marks runs over it.
 */
#include "machine/marks.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cell_writer.h"
#include "machine/compose.h"

namespace machine {
namespace {

using test::put_text;

// The colour takes bits 5 to 7, so attr_of(6) is 0xC0 plus the flag bits; a colour above 7 would
// lose its high bits in the cast.
uint8_t attr_of(int color, bool reverse = false) {
  return static_cast<uint8_t>(color << 5 | ATTR_VISIBLE | (reverse ? ATTR_REVERSE : 0));
}

// Pixel (x, y) lands at y * 16 + x, and whole vectors compare by value, so a set of them counts
// the distinct shapes.
std::vector<bool> shape(int color) {
  std::vector<bool> s;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s.push_back(mark_pixel(color, x, y));
  return s;
}

TEST(Marks, EachOfTheSevenColoursHasAShapeOfItsOwn) {
  std::set<std::vector<bool>> shapes;
  std::set<std::string> texts;
  for (int c = 1; c <= 7; ++c) {
    shapes.insert(shape(c));
    texts.insert(mark_text(c));
  }
  EXPECT_EQ(shapes.size(), 7u);
  EXPECT_EQ(texts.size(), 7u);
  // A mix shows the shapes of its parts.
  for (int c = 1; c <= 7; ++c)
    for (int part : {1, 2, 4}) {
      // Colour 5 is held against parts 1 and 4 and skips 2; a mix may light more pixels than a
      // part, but never fewer of that part's own.
      if ((c & part) == 0) continue;
      for (int i = 0; i < 256; ++i) EXPECT_TRUE(!shape(part)[i] || shape(c)[i]) << c;
    }
}

TEST(Marks, OnlyBlocksAndMarkedCellsInTheirColoursGetOne) {
  Machine m;
  put_text(m, 0, 0, "■", attr_of(1));   // blue block
  put_text(m, 2, 0, "▼", attr_of(6));   // yellow, a picked cell
  put_text(m, 4, 0, "□", attr_of(2));   // the cursor, no mark
  put_text(m, 6, 0, "■", attr_of(2, true));  // reverse video, no mark
  put_text(m, 8, 0, "■", attr_of(0));   // black, no mark
  put_text(m, 10, 0, "AB", attr_of(7));
  EXPECT_EQ(block_color_at(m, 0, 0), 1);
  EXPECT_EQ(block_color_at(m, 1, 0), 0);  // right half
  EXPECT_EQ(block_color_at(m, 2, 0), 6);
  for (int x : {4, 6, 8, 10}) EXPECT_EQ(block_color_at(m, x, 0), 0) << x;
}

TEST(Marks, DrawnOnlyInsideTheBlocksOverTheComposedFrame) {
  Machine m;
  for (int c = 1; c <= 7; ++c) put_text(m, c * 4, 3, "■", attr_of(c));
  put_text(m, 0, 5, "SCORE", attr_of(7));
  std::vector<uint32_t> plain(SCREEN_W * SCREEN_H), marked(SCREEN_W * SCREEN_H);
  compose_frame(m, plain.data());
  compose_frame(m, marked.data());
  draw_marks(m, marked.data());
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x) {
      const size_t i = static_cast<size_t>(y) * SCREEN_W + x;
      const int cx = x / 8, cy = y / 16;
      // Block c stands at columns 4c and 4c + 1 of row 3: x = 70 gives cx = 8, hence block 2,
      // while cx = 10 falls in the gap after it.
      const bool in_block = cy == 3 && cx % 4 < 2 && cx / 4 >= 1 && cx / 4 <= 7;
      if (!in_block) {
        ASSERT_EQ(marked[i], plain[i]) << x << "," << y;
        continue;
      }
      const int c = cx / 4;
      // A mark takes only pixels already in the block's text colour; the rest of the cell stays as
      // composed.
      const bool on = mark_pixel(c, x - (cx / 4) * 32, y - 48) && plain[i] == text_rgb(c);
      EXPECT_EQ(marked[i], on ? mark_ink(c) : plain[i]) << x << "," << y;
    }
}

// Marks drawn a few text rows at a time (as a front-end redraws the rows
// that changed) are those drawn all at once, there and nowhere else.
TEST(Marks, RowsDrawnAloneMatchTheWholeFrame) {
  Machine m;
  for (int y : {0, 7, 8, 24}) put_text(m, 10, y, "■■▼", attr_of(y % 7 + 1));
  std::vector<uint32_t> plain(SCREEN_W * SCREEN_H), whole(SCREEN_W * SCREEN_H);
  compose_frame(m, plain.data());
  whole = plain;
  draw_marks(m, whole.data());
  // Ranges are half open: {7, 8} is row 7 alone. {1, 7} holds no marked row, and {-3, 2} and {23,
  // 40} run off the screen, where only the rows that exist may be drawn.
  const struct {
    int first, last;
  } ranges[] = {{0, 1}, {7, 8}, {7, 9}, {8, 25}, {24, 25}, {1, 7}, {-3, 2}, {23, 40}};
  for (const auto& r : ranges) {
    std::vector<uint32_t> part = plain;
    draw_marks(m, part.data(), r.first, r.last);
    for (int y = 0; y < SCREEN_H; ++y) {
      const bool inside = y / 16 >= r.first && y / 16 < r.last;
      for (int x = 0; x < SCREEN_W; ++x) {
        const size_t i = static_cast<size_t>(y) * SCREEN_W + x;
        ASSERT_EQ(part[i], inside ? whole[i] : plain[i]) << "rows " << r.first << ".." << r.last << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace machine
