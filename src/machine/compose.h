// Composition: text memory + graphics planes + palette + display flag into
// the 640 x 400 picture the monitor shows. Every front-end and screenshot
// uses this one function.
#pragma once
#include <cstdint>
#include <memory>

#include "machine/machine.h"

namespace machine {

// XRGB8888 (0x00RRGGBB) of the eight fixed digital text colours.
uint32_t text_rgb(int color);
// XRGB8888 of palette register i as shown (components above 15 show as 15,
// each component x 17).
uint32_t palette_rgb(const Machine& m, int i);

// The glyph pixels of text cell (x, y) that show the text colour, 16 rows of
// 8 (MSB leftmost), as the monitor shows them: the cell's half of its
// glyph, with its secret, reverse, vertical-line and underline attributes.
void cell_mask(const Machine& m, int x, int y, uint8_t mask[16]);

// Writes SCREEN_W * SCREEN_H pixels, row by row, into out.
void compose_frame(const Machine& m, uint32_t* out);
// The same picture without the vector path (tests and benchmarks compare).
void compose_frame_portable(const Machine& m, uint32_t* out);

// One text row made ready for its 16 pixel lines (defined in compose.cpp).
struct TextRow;

// The ways of composing: best is the fastest this processor has; a vector
// path it lacks composes as portable does (tests compare each with it).
enum class ComposePath { best, avx512, avx2, portable };
// Whether this processor has path (best and portable: always).
bool compose_path_available(ComposePath path);

// A front-end's frame kept from one call to the next: a cell's glyph lines
// are prepared again only when its code or attribute changed, the pixels'
// colour numbers only when their planes changed (looked at only after a
// change other than the console's text writes); of a row whose text alone
// changed only the changed cells are composed again, of a row whose planes
// changed the whole row; a new palette or display flag recomposes every row.
// After the console's writes alone only the rows they name are compared
// with the text kept (Machine::text_row_touches); otherwise every row.
class Composer {
 public:
  explicit Composer(ComposePath path = ComposePath::best);
  ~Composer();
  Composer(const Composer&) = delete;
  Composer& operator=(const Composer&) = delete;

  // Pixel rows [first, last) were composed again by the last update.
  struct Rows {
    int first = 0, last = 0;
    bool empty() const { return first >= last; }
  };
  // Brings frame() up to date with m.
  Rows update(const Machine& m);
  // SCREEN_W * SCREEN_H pixels, row by row.
  const uint32_t* frame() const { return frame_; }
  // The next update composes everything (a lost texture, say).
  void invalidate() { valid_ = false; }
  // The frame is kept in pixels (SCREEN_W * SCREEN_H, row by row, held by
  // the caller until the next call or the end) from the next update on,
  // which composes everything: a front-end whose texture keeps its pixels
  // in memory it may write holds no second frame. Null: a frame of its own.
  void keep_frame_in(uint32_t* pixels);

 private:
  ComposePath path_;
  bool valid_ = false;
  uint64_t other_touches_ = 0;  // generation - text_touches when last composed
  // The machine composed last, and its counts then.
  const Machine* machine_ = nullptr;
  uint64_t generation_ = 0, text_touches_ = 0;
  bool display_ = false;
  uint32_t pal_[16] = {};
  uint8_t registers_[16][3] = {};  // the palette registers pal_ was made from
  // Held on 64-byte boundaries, so that no 64-byte step of a vector path
  // straddles two cache lines.
  struct Free {
    void operator()(void* p) const;
  };
  template <class T>
  using Block = std::unique_ptr<T[], Free>;
  Block<uint8_t> text_;    // text memory the rows were prepared from
  Block<uint8_t> planes_;  // the planes the colour numbers were made from
  Block<uint8_t> index_;   // each pixel's colour number
  Block<TextRow> rows_;
  Block<uint32_t> own_;  // the frame, unless kept elsewhere
  uint32_t* frame_ = nullptr;
};

}  // namespace machine
