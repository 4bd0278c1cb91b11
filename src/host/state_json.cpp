#include "host/state_json.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "machine/machine.h"
#include "state/game_state.h"

namespace frontend {

namespace {

constexpr size_t MAX_DIGITS = 24;  // any long long, with its sign

// Numbers below 1000, as nearly all of a state's are, by hand.
inline char* put_num(char* at, long long v) {
  if (v >= 0 && v < 10) {
    *at++ = static_cast<char>('0' + v);
  } else if (v >= 10 && v < 100) {
    *at++ = static_cast<char>('0' + v / 10);
    *at++ = static_cast<char>('0' + v % 10);
  } else if (v >= 100 && v < 1000) {
    *at++ = static_cast<char>('0' + v / 100);
    *at++ = static_cast<char>('0' + v / 10 % 10);
    *at++ = static_cast<char>('0' + v % 10);
  } else {
    at = std::to_chars(at, at + MAX_DIGITS, v).ptr;
  }
  return at;
}

// The longest text of an array of n numbers: digits, commas, brackets.
constexpr size_t array_room(size_t n) { return n * (MAX_DIGITS + 1) + 2; }

template <typename T>
char* put_array(char* at, const T* a, size_t n) {
  *at++ = '[';
  for (size_t i = 0; i < n; ++i) {
    if (i) *at++ = ',';
    at = put_num(at, static_cast<long long>(a[i]));
  }
  *at++ = ']';
  return at;
}

// The JSON is written into a buffer of the longest a state can be, with
// no check of room, then copied into a string kept from one dump to the
// next (so that it allocates only the first time).
class Out {
 public:
  explicit Out(char* at) : at_(at) {}
  template <size_t N>
  Out& raw(const char (&text)[N]) {
    return bytes(text, N - 1);
  }
  Out& bytes(const char* text, size_t len) {
    std::memcpy(at_, text, len);
    at_ += len;
    return *this;
  }
  Out& num(long long v) {
    at_ = put_num(at_, v);
    return *this;
  }
  template <typename T>
  Out& array(const T* a, size_t n) {
    at_ = put_array(at_, a, n);
    return *this;
  }
  template <typename T, size_t N>
  Out& array(const T (&a)[N]) {
    return array(a, N);
  }
  char* at() const { return at_; }

 private:
  char* at_;
};

// A matrix as JSON, kept with the values it was made from: a row's text is
// made again only when its values changed, and the whole only when a row did
// (most steps move a few cells, most dumps none).
template <typename T, size_t R, size_t C>
class KeptMatrix {
 public:
  static constexpr size_t ROOM = R * (array_room(C) + 1) + 2;
  void put(Out& o, const T (&a)[R][C]) {
    if (!valid_ || std::memcmp(kept_, a, sizeof a) != 0) remake(a);
    o.bytes(text_, len_);
  }

 private:
  void remake(const T (&a)[R][C]) {
    char* at = text_;
    *at++ = '[';
    for (size_t r = 0; r < R; ++r) {
      if (!valid_ || std::memcmp(kept_[r], a[r], sizeof a[r]) != 0) {
        std::memcpy(kept_[r], a[r], sizeof a[r]);
        row_len_[r] = static_cast<size_t>(put_array(row_[r], a[r], C) - row_[r]);
      }
      if (r) *at++ = ',';
      std::memcpy(at, row_[r], row_len_[r]);
      at += row_len_[r];
    }
    *at++ = ']';
    len_ = static_cast<size_t>(at - text_);
    valid_ = true;
  }
  bool valid_ = false;
  T kept_[R][C] = {};
  char row_[R][array_room(C)] = {};
  size_t row_len_[R] = {};
  char text_[ROOM] = {};
  size_t len_ = 0;
};

// A list of at most N numbers as JSON, kept as the matrix is (the bells'
// ticks: up to 64 numbers of five digits, changed only by a bell; the
// columns' fill).
template <typename T, size_t N>
class KeptList {
 public:
  static constexpr size_t ROOM = array_room(N);
  void put(Out& o, const T* a, size_t n) {
    if (!valid_ || n != n_ || std::memcmp(kept_, a, n * sizeof(T)) != 0) {
      std::memcpy(kept_, a, n * sizeof(T));
      n_ = n;
      len_ = static_cast<size_t>(put_array(text_, a, n) - text_);
      valid_ = true;
    }
    o.bytes(text_, len_);
  }

 private:
  bool valid_ = false;
  T kept_[N] = {};
  size_t n_ = 0;
  char text_[ROOM] = {};
  size_t len_ = 0;
};

template <typename T, size_t R, size_t C>
KeptMatrix<T, R, C> kept_for(const T (&)[R][C]);

using BoardText = decltype(kept_for(torva::game_state.board));
using MarksText = decltype(kept_for(torva::game_state.cleared_marks));
using PaletteText = decltype(kept_for(machine::the_machine().palette));
using BellsText = KeptList<uint16_t, machine::Machine::BELL_LOG>;
using FillText = KeptList<int16_t, sizeof torva::game_state.column_fill / sizeof torva::game_state.column_fill[0]>;

// The names and the 13 scalars (far less than 1024), the short arrays.
#define TORVA_ROOM_OF(a) array_room(sizeof(a) / sizeof((a)[0]))
constexpr size_t REST_ROOM = 1024 + TORVA_ROOM_OF(torva::game_state.sel_x) + TORVA_ROOM_OF(torva::game_state.sel_y) +
                             TORVA_ROOM_OF(torva::game_state.mix_colors);
#undef TORVA_ROOM_OF
constexpr size_t ROOM = BoardText::ROOM + MarksText::ROOM + PaletteText::ROOM + BellsText::ROOM + FillText::ROOM + REST_ROOM;

// What one dump keeps for the next.
struct Kept {
  BoardText board;
  MarksText marks;
  PaletteText palette;
  BellsText bells;
  FillText fill;
  char buffer[ROOM];
  std::string text;
};

}  // namespace

const std::string& state_json() {
  // Never destroyed: a host's destructor may take a last dump at exit.
  static Kept& kept = *new Kept;
  const auto& g = torva::game_state;
  const auto& m = machine::the_machine();
  uint16_t bell_ticks[machine::Machine::BELL_LOG];
  const int bells_kept = m.bell_ticks(bell_ticks);
  Out o(kept.buffer);
  o.raw("{\"board\":");
  kept.board.put(o, g.board);
  o.raw(",\"cleared_marks\":");
  kept.marks.put(o, g.cleared_marks);
  o.raw(",\"column_fill\":");
  kept.fill.put(o, g.column_fill, std::size(g.column_fill));
  o.raw(",\"score\":").num(g.score).raw(",\"stage\":").num(g.stage).raw(",\"start_stage\":").num(g.start_stage);
  o.raw(",\"reveal_steps\":").num(g.reveal_steps).raw(",\"training_mode\":").num(g.training_mode);
  o.raw(",\"game_finished\":").num(g.game_finished).raw(",\"reload_stage\":").num(g.reload_stage);
  o.raw(",\"cursor_x\":").num(g.cursor_x).raw(",\"cursor_y\":").num(g.cursor_y);
  o.raw(",\"sel_count\":").num(g.sel_count);
  o.raw(",\"sel_x\":").array(g.sel_x);
  o.raw(",\"sel_y\":").array(g.sel_y);
  o.raw(",\"mix_colors\":").array(g.mix_colors);
  o.raw(",\"multiplier\":").num(g.multiplier).raw(",\"tick_count\":").num(m.peek_ticks());
  o.raw(",\"palette\":");
  kept.palette.put(o, m.palette);
  if (m.graphics_display) o.raw(",\"graphics_on\":true");
  else o.raw(",\"graphics_on\":false");
  o.raw(",\"bells\":").num(static_cast<long long>(m.bells()));
  o.raw(",\"bell_ticks\":");
  kept.bells.put(o, bell_ticks, static_cast<size_t>(bells_kept));
  o.raw("}\n");
  kept.text.assign(kept.buffer, static_cast<size_t>(o.at() - kept.buffer));
  return kept.text;
}

}  // namespace frontend
