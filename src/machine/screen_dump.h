// The text screen as text: the dump of scripts and tests, and the search
// of until / expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine {

class Machine;

// One row of the text screen in the dump format (80 columns in UTF-8).
std::string dump_row(const Machine& m, int y);
// The whole dump: 25 rows, "--", 25 rows of colour codes; each line ends in \n.
std::string dump_text_screen(const Machine& m);
// TEXT stands from column x of row y (words compared with text memory).
bool text_at(const Machine& m, int x, int y, const std::vector<uint16_t>& cells);
// TEXT stands in row y; sets x of the first place found.
bool find_text_in_row(const Machine& m, const std::vector<uint16_t>& cells, int y, int* x = nullptr);
// TEXT stands anywhere; sets x, y of the first place found.
bool find_text(const Machine& m, const std::vector<uint16_t>& cells, int* x = nullptr, int* y = nullptr);

}  // namespace machine
