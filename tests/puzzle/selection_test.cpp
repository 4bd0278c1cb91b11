// Picking groups: the points, every refusal in its order, the panel, cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/puzzle.h"
#include "puzzle_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using puzzle_test::pick;
using puzzle_test::shows;

namespace {

// tm is a member, so the machine exists before the constructor body draws on it. Each case builds
// a new Fixture, so picks from one case don't carry into the next.
struct Fixture {
  test::TestMachine tm;
  Fixture() {
    puzzle_test::draw_screen(CELL_BLUE);
    puzzle_test::fresh_selection();
  }
};

}  // namespace

// An empty cell counts as a code of its own: "BR.." holds three codes for 3 points, "BRG." four
// for 5. With a single group picked the multiplier equals its points, so the same number is
// expected above slot 1 and in the total.
TEST(CountColors, DistinctCodesAndPoints) {
  const struct {
    const char* cells;
    int distinct, points;
  } cases[] = {
      {"BBBB", 1, 1}, {"BBRR", 2, 2}, {"BR..", 3, 3}, {"BRG.", 4, 5}, {"BRGG", 3, 3}, {"G.G.", 2, 2}, {"RGBR", 3, 3},
  };
  for (const auto& c : cases) {
    Fixture f;
    uint8_t cells[4];
    for (int i = 0; i < 4; ++i) cells[i] = puzzle_test::code_of(c.cells[i]);
    EXPECT_EQ(count_colors(cells), c.distinct) << c.cells;
    // The tally's entry 0 counts the empty cells.
    int empties = 0;
    for (uint8_t v : cells) empties += v == CELL_EMPTY;
    EXPECT_EQ(gs.color_tally[0], empties) << c.cells;

    // The four characters are read as two rows, so "BRG." becomes BR above G.
    puzzle_test::put_cells(5, 5, {std::string(c.cells, 2), std::string(c.cells + 2, 2)});
    ASSERT_EQ(pick(5, 5), 0) << c.cells;
    EXPECT_EQ(gs.multiplier, c.points) << c.cells;
    EXPECT_TRUE(shows(57, 14, " " + std::to_string(c.points))) << f.tm.row(14);
    EXPECT_TRUE(shows(63, 23, " " + std::to_string(c.points))) << f.tm.row(23);
  }
}

// Each refusal: nothing changes and nothing sounds.
TEST(SelectGroup, Refusals) {
  // A pick can be refused for its place or for its codes: GR over B. lies at both (0, 10) and (0,
  // 12), so the second is refused although it is elsewhere. The obstacle cases put the X in the
  // top-left and the bottom-right cell. Three or four empty cells are too many, while two pass in
  // Acceptances.
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> earlier;  // accepted first
    int x, y;
  } cases[] = {
      {"a fourth group", {{0, 1}, {3, 1}, {8, 1}}, 12, 5},
      {"the same place twice", {{4, 4}}, 4, 4},
      {"the same place as the first, third pick", {{0, 1}, {3, 1}}, 0, 1},
      {"second group with the first's codes elsewhere", {{0, 10}}, 0, 12},
      {"third group with the first's codes elsewhere", {{0, 10}, {0, 1}}, 0, 12},
      {"one obstacle", {}, 10, 1},
      {"obstacle under the bottom-right", {}, 12, 2},
      {"three empty cells", {}, 14, 5},
      {"four empty cells", {}, 16, 8},
  };
  for (const auto& c : cases) {
    Fixture f;
    puzzle_test::put_cells(1, 0, {"BR.GBR..", "RG.BGR.."});
    puzzle_test::put_cells(10, 0, {"GR", "B."});
    puzzle_test::put_cells(12, 0, {"GR", "B."});
    puzzle_test::put_cells(1, 10, {"XB", "BB"});
    puzzle_test::put_cells(2, 12, {"RB", "BX"});
    puzzle_test::put_cells(5, 14, {"..", ".R"});
    puzzle_test::put_cells(8, 16, {"..", ".."});
    for (auto [x, y] : c.earlier) ASSERT_EQ(pick(x, y), 0) << c.what << ": earlier " << x << "," << y;
    // Taken after the earlier picks, so a refusal that wiped their mix or multiplier would show as
    // a change.
    const int count = gs.sel_count, multiplier = gs.multiplier;
    uint8_t mix[4];
    std::copy(std::begin(gs.mix_colors), std::end(gs.mix_colors), mix);
    const uint64_t bells = f.tm.host().bells;
    const uint64_t drawn = f.tm.m().generation;
    EXPECT_EQ(pick(c.x, c.y), 1) << c.what;
    EXPECT_EQ(gs.sel_count, count) << c.what;
    EXPECT_EQ(gs.multiplier, multiplier) << c.what;
    EXPECT_TRUE(std::equal(mix, mix + 4, gs.mix_colors)) << c.what;
    EXPECT_EQ(f.tm.host().bells, bells) << c.what;
    EXPECT_EQ(f.tm.m().generation, drawn) << c.what << ": a refusal draws nothing";
  }
}

// Overlap alone is no reason to refuse: (0, 1) and (1, 2) share the cell at row 2, column 1. In
// the last case (4, 1) and (4, 3) both hold GB over RG, and the third pick still passes; the first
// group is BR over RG.
TEST(SelectGroup, Acceptances) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> earlier;
    int x, y;
  } cases[] = {
      {"two empty cells", {}, 1, 1},
      {"shifted one cell right, sharing two cells", {{0, 1}}, 1, 1},
      {"shifted diagonally, sharing one cell", {{0, 1}}, 1, 2},
      {"third equal to the second, not the first", {{0, 1}, {4, 1}}, 4, 3},
  };
  for (const auto& c : cases) {
    Fixture f;
    puzzle_test::put_cells(1, 0, {"BR..GB", "RG..RG", "GB.GGB", "RRBRRG"});
    for (auto [x, y] : c.earlier) ASSERT_EQ(pick(x, y), 0) << c.what;
    const uint64_t bells = f.tm.host().bells;
    EXPECT_EQ(pick(c.x, c.y), 0) << c.what;
    EXPECT_EQ(f.tm.host().bells, bells + 1) << c.what;
    // Slots are numbered from 1, so after a pick sel_count is itself the index of the newest.
    EXPECT_EQ(gs.sel_x[gs.sel_count], c.x);
    EXPECT_EQ(gs.sel_y[gs.sel_count], c.y);
  }
}

TEST(SelectGroup, PanelShowsSlotsMixAndMultiplier) {
  Fixture f;
  puzzle_test::put_cells(1, 0, {"BR", "G."});
  puzzle_test::put_cells(1, 4, {"RG", "BR"});
  puzzle_test::put_cells(1, 8, {"GB", "RB"});
  ASSERT_EQ(pick(0, 1), 0);
  EXPECT_TRUE(shows(57, 16, "■■"));
  EXPECT_EQ(f.tm.color_at(57, 16), 1);
  EXPECT_EQ(f.tm.color_at(59, 16), 2);
  EXPECT_EQ(f.tm.color_at(57, 17), 4);
  EXPECT_EQ(f.tm.color_at(59, 17), 0);  // an empty cell is a black square
  ASSERT_EQ(pick(4, 1), 0);
  ASSERT_EQ(pick(8, 1), 0);
  // Slots 2 and 3, points above each, the mix and the total.
  EXPECT_EQ(f.tm.color_at(63, 16), 2);
  // Slots start at text columns 57, 63 and 69 and a cell takes two columns, so (71, 17) is the
  // bottom-right cell of slot 3: B, colour 1.
  EXPECT_EQ(f.tm.color_at(71, 17), 1);
  EXPECT_TRUE(shows(57, 14, " 5     3     3")) << f.tm.row(14);
  EXPECT_TRUE(shows(63, 20, "■■")) << f.tm.row(20);
  const int mix[4] = {7, 7, 7, 3};  // B|R|G, R|G|B, G|B|R, .|R|B
  EXPECT_EQ(f.tm.color_at(63, 20), mix[0]);
  EXPECT_EQ(f.tm.color_at(65, 20), mix[1]);
  EXPECT_EQ(f.tm.color_at(63, 21), mix[2]);
  EXPECT_EQ(f.tm.color_at(65, 21), mix[3]);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(gs.mix_colors[p], mix[p]);
  EXPECT_EQ(gs.multiplier, 11);
  EXPECT_TRUE(shows(63, 23, "11")) << f.tm.row(23);

  // The next turn's first group blanks slots 2 and 3 and their points.
  ASSERT_EQ(confirm_selection(), 0);
  puzzle_test::put_cells(10, 0, {"BB", "BB"});
  ASSERT_EQ(pick(0, 10), 0);
  EXPECT_TRUE(shows(57, 14, " 1          ")) << f.tm.row(14);
  EXPECT_TRUE(shows(63, 16, "    ┃    ")) << f.tm.row(16);
  EXPECT_TRUE(shows(63, 17, "    ┃    ")) << f.tm.row(17);
  // After a total of 11, the leading space shows that the old tens digit was overwritten.
  EXPECT_TRUE(shows(63, 23, " 1")) << f.tm.row(23);
}

TEST(CancelSelection, NothingPickedDoesNothing) {
  Fixture f;
  const uint64_t drawn = f.tm.m().generation;
  cancel_selection();
  EXPECT_EQ(f.tm.host().bells, 0u);
  EXPECT_EQ(f.tm.m().generation, drawn);
}

TEST(CancelSelection, DropsEverything) {
  Fixture f;
  puzzle_test::put_cells(1, 0, {"BRG", "G.R"});
  gs.cursor_x = 0;
  gs.cursor_y = 1;
  ASSERT_EQ(pick(0, 1), 0);
  draw_group(0, 1, MODE_MARKED);
  ASSERT_EQ(pick(1, 1), 0);
  draw_group(1, 1, MODE_MARKED);
  gs.cursor_x = 10;
  gs.cursor_y = 10;
  const uint64_t bells = f.tm.host().bells;
  cancel_selection();
  EXPECT_EQ(f.tm.host().bells, bells + 4);
  EXPECT_EQ(gs.sel_count, 0);
  EXPECT_EQ(gs.multiplier, 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(gs.sel_x[i], -1);
    EXPECT_EQ(gs.sel_y[i], -1);
    for (uint8_t c : gs.sel_cells[i]) EXPECT_EQ(c, 0);
  }
  for (uint8_t m : gs.mix_colors) EXPECT_EQ(m, 0);
  EXPECT_TRUE(shows(6, 3, "■■■")) << f.tm.row(3);
  // The empty cell shared by both groups comes back as two spaces between G and R.
  EXPECT_TRUE(shows(6, 4, "■  ■")) << f.tm.row(4);
  EXPECT_TRUE(shows(55, 16, "┃    ┃    ┃    ┃")) << f.tm.row(16);
  EXPECT_TRUE(shows(57, 14, std::string(16, ' '))) << f.tm.row(14);
  EXPECT_TRUE(shows(61, 20, "┃    ┃")) << f.tm.row(20);
  // The label stays and the two places of its number are blanked.
  EXPECT_TRUE(shows(57, 23, "倍率＝  ")) << f.tm.row(23);
  // The cursor is drawn again where it is.
  EXPECT_TRUE(shows(26, 12, "□□")) << f.tm.row(12);
  // A fresh turn can pick the same places again.
  EXPECT_EQ(pick(0, 1), 0);
}
