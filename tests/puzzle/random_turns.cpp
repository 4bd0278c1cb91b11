/*
 * Plays random turns on the global game state and keeps a second account of how full each column
 * should be, to compare with the game's own. random_turns draws an action, works out how many
 * cells it takes from each column and updates expected_fill; broken_invariants then checks board,
 * cursor and selection, and the caller's callback gets the combined report. Marks and sweeps are
 * counted before the game call that removes them, as the board no longer shows them afterwards.
 */
#include "random_turns.h"

#include <algorithm>
#include <sstream>

#include "puzzle/puzzle.h"
#include "puzzle/round_steps.h"
#include "puzzle_test_util.h"
#include "state/game_state.h"
#include "state/random.h"

using namespace torva;

namespace puzzle_test {

namespace {

// Points by the number of different codes in a group; four codes give 5, not 4. Four cells hold at
// least one code, so index 0 is filler.
constexpr int POINTS[5] = {0, 1, 2, 3, 5};

}  // namespace

std::string broken_invariants() {
  std::ostringstream out;
  for (int c = 0; c < 19; ++c)
    if (gs.board[0][c] != CELL_EMPTY) out << "row 0 col " << c << " not empty\n";
  for (int r = 1; r <= 19; ++r)
    for (int c = 0; c < 19; ++c) {
      const uint8_t v = gs.board[r][c];
      if (v != 0 && v != 1 && v != 2 && v != 4 && v != 15) out << "cell " << r << "," << c << " holds " << int(v) << "\n";
      if (gs.cleared_marks[r][c] && v != CELL_EMPTY) out << "mark on a full cell " << r << "," << c << "\n";
    }
  for (int c = 0; c < 19; ++c) {
    const int fill = gs.column_fill[c];
    if (fill < 0 || fill > 19) {
      out << "column_fill[" << c << "] = " << fill << "\n";
      // A fill outside 0..19 would send the row loop below off the field: -1 would make it read
      // row 20.
      continue;
    }
    for (int r = 1; r <= 19 - fill; ++r)
      if (gs.board[r][c] != CELL_EMPTY) out << "cell above the stack " << r << "," << c << "\n";
  }
  if (gs.cursor_x < 0 || gs.cursor_x + 1 >= 19 || gs.cursor_y < 1 || gs.cursor_y >= 19)
    out << "cursor at " << gs.cursor_x << "," << gs.cursor_y << "\n";
  if (gs.sel_count < 0 || gs.sel_count > 3) out << "sel_count " << gs.sel_count << "\n";
  uint8_t mix[4] = {};
  int multiplier = 0;
  for (int i = 1; i <= 3; ++i) {
    if (i > gs.sel_count) {
      if (gs.sel_x[i] != -1 || gs.sel_y[i] != -1) out << "free slot " << i << " not -1\n";
      continue;
    }
    for (int j = 1; j < i; ++j)
      if (gs.sel_x[i] == gs.sel_x[j] && gs.sel_y[i] == gs.sel_y[j]) out << "slots " << j << " and " << i << " alike\n";
    for (int p = 0; p < 4; ++p) mix[p] |= gs.sel_cells[i][p];
    uint8_t cells[4];
    std::copy(gs.sel_cells[i], gs.sel_cells[i] + 4, cells);
    // count_colors also fills gs.color_tally, so this check changes that part of the state.
    multiplier += POINTS[count_colors(cells)];
  }
  for (int p = 0; p < 4; ++p)
    if (mix[p] != gs.mix_colors[p]) out << "mix_colors[" << p << "] not the OR of the picks\n";
  if (multiplier != gs.multiplier) out << "multiplier " << gs.multiplier << ", picks worth " << multiplier << "\n";
  return out.str();
}

namespace {

// Marks in a column, cells the next collapse removes.
int marks_in(int c) {
  int n = 0;
  for (int r = 1; r <= 19; ++r) n += gs.cleared_marks[r][c];
  return n;
}

// Cells the stage clear's sweep takes from a column: from the stack's top
// down to, not including, its first obstacle.
int sweep_of(int c) {
  int n = 0;
  // With column_fill 17 the count starts at row 3; with 0 it starts at row 20 and finds nothing.
  // Holes inside the stack count as well.
  for (int r = 20 - gs.column_fill[c]; r <= 19 && gs.board[r][c] != CELL_OBSTACLE; ++r) ++n;
  return n;
}

}  // namespace

std::string random_turns_script() {
  std::string script;
  for (int i = 0; i < 1000; ++i) script += "until \"Push  SPACE  key !\" 1000000\ntype \" \"\nwait 1\n";
  return script + "wait 100000000\n";
}

void random_turns(uint32_t seed, int stage, int steps, std::mt19937& rng, WalkCounts& counts, const AfterTurn& after) {
  int expected_fill[19];
  int16_t next_threshold = 1500;
  // A new round: a fresh deal, full stacks, nothing picked.
  auto new_round = [&](int stage) {
    gs.stage = static_cast<int16_t>(stage);
    fill_board();
    for (auto& f : gs.column_fill) f = 19;
    // Both accounts restart together, or the next comparison would report every column that had
    // lost cells.
    for (int& f : expected_fill) f = 19;
    fresh_selection();
    gs.cursor_x = 0;
    gs.cursor_y = 1;
    gs.score = 0;
    next_threshold = 1500;
  };
  // The invariants, and each column's fill against what the turns took.
  auto broken = [&] {
    std::ostringstream out;
    out << broken_invariants();
    for (int c = 0; c < 19; ++c)
      if (gs.column_fill[c] != expected_fill[c])
        out << "column_fill[" << c << "] = " << gs.column_fill[c] << ", the turns left " << expected_fill[c] << "\n";
    return out.str();
  };
  deal_seed = seed;
  deal_reset();
  new_round(stage);
  // Refused picks since the last accepted one. Cancels and confirmations in between don't reset
  // it, and the 61st refusal starts a new round.
  int refused = 0;
  for (int step = 0; step < steps; ++step) {
    ++counts.turns;
    // Of 200 values, 120 are picks, 10 cancels, 60 confirmations, 8 reveal steps and 2 stage
    // clears.
    const unsigned action = rng() % 200;
    std::string what;
    if (action < 120) {
      gs.cursor_x = static_cast<int16_t>(rng() % 18);
      gs.cursor_y = static_cast<int16_t>(1 + rng() % 18);
      what = "pick";
      if (select_group() == 0) {
        draw_group(gs.sel_x[gs.sel_count], gs.sel_y[gs.sel_count], MODE_MARKED);
        refused = 0;
      } else if (++refused > 60) {
        new_round(gs.stage);  // the board has hardened: the next round
        refused = 0;
      }
    } else if (action < 130) {
      what = "cancel";
      cancel_selection();
    } else if (action < 190) {
      what = "confirm";
      if (confirm_selection() != -1) {
        ++counts.confirmations;
        int before[19];
        // Taken after the confirmation has set its marks and before settle_reveal_steps may
        // collapse them: 3 marks before and 0 after mean the column lost 3 cells, equal counts
        // that it lost none.
        for (int c = 0; c < 19; ++c) before[c] = marks_in(c);
        if (settle_reveal_steps(next_threshold)) {
          gs.score = 0;  // a lost round; play on with the same board
          next_threshold = 1500;
        }
        for (int c = 0; c < 19; ++c) {
          expected_fill[c] -= before[c] - marks_in(c);
          counts.collapsed_cells += before[c] - marks_in(c);
        }
      }
    } else if (action < 198) {
      what = "reveal step";  // as the round does at a threshold
      for (int c = 0; c < 19; ++c) {
        expected_fill[c] -= marks_in(c);
        counts.collapsed_cells += marks_in(c);
      }
      collapse_columns();
      draw_cursor();
    } else {
      what = "stage clear";
      cancel_selection();
      for (int c = 0; c < 19; ++c) {
        int removed = 0;
        const int sweep = sweep_of(c);
        for (int r = 1; r <= 19; ++r) {
          // A cell both swept and marked is lost once. With fill 17 and the first obstacle at row
          // 6, rows 3 to 5 are swept; marks at rows 4 and 8 then make 4 removed, not 5.
          const bool swept = r >= 20 - gs.column_fill[c] && r < 20 - gs.column_fill[c] + sweep;
          removed += swept || gs.cleared_marks[r][c];
        }
        expected_fill[c] -= removed;
      }
      stage_clear();
      ++counts.stage_clears;
      // Checked before new_round overwrites the board; the fresh round gets its own check at the
      // end of the loop.
      if (!after("the sweep", step, broken())) return;
      new_round(gs.stage % 4);
    }
    if (!after(what, step, broken())) return;
  }
}

}  // namespace puzzle_test
