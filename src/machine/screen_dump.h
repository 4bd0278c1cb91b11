// The text screen as text: the dump of scripts and tests, and the search
// of until / expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace machine {


// One row of the text screen in the dump format (80 columns in UTF-8).
std::string dump_row(const Machine& m, int y);
// The whole dump: 25 rows, "--", 25 rows of colour codes; each line ends in \n.
std::string dump_text_screen(const Machine& m);

// The same dump kept from one call to the next: only the rows whose text
// memory changed are written again, and nothing is allocated once the
// rows have grown to their longest.
class ScreenDump {
 public:
  // Valid until the next call.
  const std::string& dump(const Machine& m);

 private:
  bool valid_ = false;
  uint8_t code_[TEXT_PLANE_BYTES] = {};
  uint8_t attr_[TEXT_PLANE_BYTES] = {};
  std::string rows_[TEXT_ROWS];                 // each with its \n
  char colours_[TEXT_ROWS][TEXT_COLS + 1] = {};  // each with its \n
  std::string text_;
};
// TEXT stands from column x of row y (words compared with text memory).
bool text_at(const Machine& m, int x, int y, const std::vector<uint16_t>& cells);
// TEXT stands in row y; sets x of the first place found.
bool find_text_in_row(const Machine& m, const std::vector<uint16_t>& cells, int y, int* x = nullptr);
// TEXT stands anywhere; sets x, y of the first place found.
bool find_text(const Machine& m, const std::vector<uint16_t>& cells, int* x = nullptr, int* y = nullptr);

}  // namespace machine
