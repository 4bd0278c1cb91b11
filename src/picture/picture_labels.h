// The player's own names for the pictures of a pack: labels.txt beside
// rgb.dat, one UTF-8 line per entry, written by torva-pack. A pack without
// it (the original format) keeps the table's names.
#pragma once

#include <string>
#include <vector>

namespace torva {

// The longest label the viewer shows: the cells its blank clears.
inline constexpr int LABEL_CELLS = 6;
// The file's name: a picture's name can never be it (no '.' in those).
inline constexpr const char* LABELS_FILE = "labels.txt";

// A UTF-8 text as the Shift-JIS label shown: control codes, bytes that are
// not UTF-8 and characters the machine cannot show left out, then as many
// whole characters as fit in LABEL_CELLS cells (full-width counting two),
// trailing spaces dropped.
std::string label_text(const std::string& utf8);

// The labels of a labels.txt's text, one per line as label_text makes
// them (empty: none), no more than entries of them.
std::vector<std::string> parse_labels(const std::string& text, int entries);

// Reads labels.txt from the data directory or the pack, when there is one
// (at most 4 KiB of it; lines past the last entry are not read).
void load_picture_labels();

// Entry i's own label (Shift-JIS, not empty), or nullptr: the table's name.
const char* own_picture_label(int i);

}  // namespace torva
