/*
 * Writes the game state and parts of the machine's state as one JSON object ending in a newline.
 * state_json reads the global state directly and chains calls on Out, which appends to a single
 * string. Out adds brackets and commas only inside arrays; keys, braces and the commas between
 * members come from the raw literals.
 */
#include "frontend/state_json.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "flow/game_state.h"
#include "machine/machine.h"

namespace frontend {

namespace {

// The JSON goes into one buffer reserved for it: numbers by to_chars, no
// stream.
class Out {
 public:
  Out() { s_.reserve(8192); }
  // Nothing is escaped or quoted here, so text must already be valid JSON.
  Out& raw(const char* text) {
    s_.append(text);
    return *this;
  }
  Out& num(long long v) {
    // The longest long long, -9223372036854775808, takes 20 characters, so to_chars always has
    // room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s_.append(buf, r.ptr);
    return *this;
  }
  template <typename T>
  Out& array(const T* a, size_t n) {
    s_.push_back('[');
    // With n at 0 the pointer is never read and the result is [], as for an empty bell_ticks.
    for (size_t i = 0; i < n; ++i) {
      if (i) s_.push_back(',');
      num(static_cast<long long>(a[i]));
    }
    s_.push_back(']');
    return *this;
  }
  template <typename T, size_t N>
  Out& array(const T (&a)[N]) {
    return array(a, N);
  }
  template <typename T, size_t R, size_t C>
  Out& matrix(const T (&a)[R][C]) {
    // Rows become nested arrays: {{1,2},{3,4}} gives [[1,2],[3,4]].
    s_.push_back('[');
    for (size_t r = 0; r < R; ++r) {
      if (r) s_.push_back(',');
      array(a[r]);
    }
    s_.push_back(']');
    return *this;
  }
  // Moves the string out, so it must be the last call on an Out.
  std::string take() { return std::move(s_); }

 private:
  std::string s_;
};

}  // namespace

std::string state_json() {
  const auto& g = torva::game_state;
  const auto& m = machine::the_machine();
  const std::vector<uint16_t> bell_ticks = m.bell_ticks();
  Out o;
  o.raw("{\"board\":").matrix(g.board);
  o.raw(",\"cleared_marks\":").matrix(g.cleared_marks);
  o.raw(",\"column_fill\":").array(g.column_fill);
  o.raw(",\"score\":").num(g.score).raw(",\"stage\":").num(g.stage).raw(",\"start_stage\":").num(g.start_stage);
  o.raw(",\"reveal_steps\":").num(g.reveal_steps).raw(",\"training_mode\":").num(g.training_mode);
  o.raw(",\"game_finished\":").num(g.game_finished).raw(",\"reload_stage\":").num(g.reload_stage);
  o.raw(",\"cursor_x\":").num(g.cursor_x).raw(",\"cursor_y\":").num(g.cursor_y);
  o.raw(",\"sel_count\":").num(g.sel_count);
  o.raw(",\"sel_x\":").array(g.sel_x);
  o.raw(",\"sel_y\":").array(g.sel_y);
  o.raw(",\"mix_colors\":").array(g.mix_colors);
  o.raw(",\"multiplier\":").num(g.multiplier).raw(",\"tick_count\":").num(m.peek_ticks());
  o.raw(",\"palette\":").matrix(m.palette);
  o.raw(",\"graphics_on\":").raw(m.graphics_display ? "true" : "false");
  o.raw(",\"bells\":").num(static_cast<long long>(m.bells()));
  o.raw(",\"bell_ticks\":").array(bell_ticks.data(), bell_ticks.size());
  o.raw("}\n");
  return o.take();
}

}  // namespace frontend
