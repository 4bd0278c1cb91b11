#include "host/state_json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "state/game_state.h"

namespace frontend {

namespace {

// The JSON goes into one buffer reserved for it, numbers by to_chars, with
// no stream and no check of room but where it may grow.
class Out {
 public:
  Out() : s_(8192, '\0') {}
  Out& raw(const char* text) {
    const size_t len = std::strlen(text);
    std::memcpy(room(len), text, len);
    n_ += len;
    return *this;
  }
  Out& num(long long v) {
    char* at = room(MAX_DIGITS);
    n_ += static_cast<size_t>(std::to_chars(at, at + MAX_DIGITS, v).ptr - at);
    return *this;
  }
  template <typename T>
  Out& array(const T* a, size_t n) {
    // Room for the whole array at once: the longest numbers, commas, brackets.
    char* at = room(n * (MAX_DIGITS + 1) + 2);
    char* const start = at;
    *at++ = '[';
    for (size_t i = 0; i < n; ++i) {
      if (i) *at++ = ',';
      // Boards and marks are mostly single digits.
      const long long v = static_cast<long long>(a[i]);
      if (v >= 0 && v < 10) *at++ = static_cast<char>('0' + v);
      else at = std::to_chars(at, at + MAX_DIGITS, v).ptr;
    }
    *at++ = ']';
    n_ += static_cast<size_t>(at - start);
    return *this;
  }
  template <typename T, size_t N>
  Out& array(const T (&a)[N]) {
    return array(a, N);
  }
  template <typename T, size_t R, size_t C>
  Out& matrix(const T (&a)[R][C]) {
    *room(1) = '[';
    ++n_;
    for (size_t r = 0; r < R; ++r) {
      if (r) *room(1) = ',', ++n_;
      array(a[r]);
    }
    *room(1) = ']';
    ++n_;
    return *this;
  }
  std::string take() {
    s_.resize(n_);
    return std::move(s_);
  }

 private:
  static constexpr size_t MAX_DIGITS = 24;  // any long long, with its sign
  // Where the next k bytes go.
  char* room(size_t k) {
    if (n_ + k > s_.size()) s_.resize(std::max(s_.size() * 2, n_ + k));
    return s_.data() + n_;
  }
  std::string s_;
  size_t n_ = 0;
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
