// A pack as a directory: written whole or not at all, read back the way the
// game reads it (the game's own reading code), and shown as a contact sheet.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pack/pack.h"

namespace torva::pack {

// Writes the files into a temporary directory beside dir, then renames it
// to dir. dir may be absent, empty, or hold a pack (rgb.dat and the files it
// names), which is replaced. false with *why naming the file.
// Whether write_pack may write dir (its parent a directory; dir absent, empty
// or a pack); false with *why naming it.
bool pack_target_usable(const std::string& dir, std::string* why);
bool write_pack(const std::string& dir, const std::vector<PackFile>& files, std::string* why);

// One picture as the game loads it.
struct LoadedPicture {
  std::string name;
  Palette pal{};  // as the game's tables hold them (signed bytes)
  std::vector<uint8_t> planes[4];
  Rect rect{};  // from its header
};

// Every problem the game would meet with the pack in dir, one line each
// (empty: the game plays it as intended). The pictures it could load go to
// *pictures when given.
std::vector<std::string> check_pack(const std::string& dir, std::vector<LoadedPicture>* pictures = nullptr);

// The labels of the pack in dir as the game's viewer shows them (its
// labels.txt, in Shift-JIS), one per entry; empty where there is none.
std::vector<std::string> pack_labels(const std::string& dir, size_t entries);

// Each picture a row: at its true colours, then at reveal steps 0, 2, 4, 6
// and 8 as the game shows them, full size, with a gap around each and a
// caption above each: the picture's label (its name where it has none)
// and the step, drawn by caption (Shift-JIS text, its top left at x, y).
// labels holds one per picture, in Shift-JIS.
inline constexpr int SHEET_GAP = 8;
inline constexpr int SHEET_CAPTION = 20;
inline constexpr int SHEET_STEPS[] = {8, 0, 2, 4, 6, 8};
using Captioner = std::function<void(Image& sheet, int x, int y, const std::string& sjis)>;
Image contact_sheet(const std::vector<LoadedPicture>& pictures, const std::vector<std::string>& labels = {},
                    const Captioner& caption = {});

}  // namespace torva::pack
