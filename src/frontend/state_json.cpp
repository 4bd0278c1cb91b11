#include "frontend/state_json.h"

#include <sstream>

#include "flow/game_state.h"
#include "machine/machine.h"

namespace frontend {

namespace {
template <typename T, size_t N>
void array(std::ostringstream& o, const T (&a)[N]) {
  o << '[';
  for (size_t i = 0; i < N; ++i) o << (i ? "," : "") << static_cast<int>(a[i]);
  o << ']';
}
template <typename T, size_t R, size_t C>
void matrix(std::ostringstream& o, const T (&a)[R][C]) {
  o << '[';
  for (size_t r = 0; r < R; ++r) {
    o << (r ? "," : "");
    array(o, a[r]);
  }
  o << ']';
}
}  // namespace

std::string state_json() {
  const auto& g = torva::game_state;
  const auto& m = machine::the_machine();
  std::ostringstream o;
  o << "{\"board\":";
  matrix(o, g.board);
  o << ",\"cleared_marks\":";
  matrix(o, g.cleared_marks);
  o << ",\"column_fill\":";
  array(o, g.column_fill);
  o << ",\"score\":" << g.score << ",\"stage\":" << g.stage << ",\"start_stage\":" << g.start_stage
    << ",\"reveal_steps\":" << g.reveal_steps << ",\"training_mode\":" << g.training_mode
    << ",\"game_finished\":" << g.game_finished << ",\"reload_stage\":" << g.reload_stage
    << ",\"cursor_x\":" << g.cursor_x << ",\"cursor_y\":" << g.cursor_y << ",\"sel_count\":" << g.sel_count
    << ",\"sel_x\":";
  array(o, g.sel_x);
  o << ",\"sel_y\":";
  array(o, g.sel_y);
  o << ",\"mix_colors\":";
  array(o, g.mix_colors);
  o << ",\"multiplier\":" << g.multiplier << ",\"tick_count\":" << m.peek_ticks() << ",\"palette\":";
  matrix(o, m.palette);
  o << ",\"graphics_on\":" << (m.graphics_display ? "true" : "false") << "}\n";
  return o.str();
}

}  // namespace frontend
