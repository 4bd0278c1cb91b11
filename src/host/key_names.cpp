#include "host/key_names.h"

namespace frontend {

namespace {

// Each fits the help screen's line: eight cells, six for the abandon key and
// nine for the quit key.
constexpr torva::KeyNames WINDOW = {"Arrows", "Space", "0 / Ins", "Enter", "F1 / End", "Home", "Esc", "Shift+Esc"};
// Most terminals cannot show SHIFT: there ESC twice quickly quits.
constexpr torva::KeyNames TERMINAL = {"Arrows", "Space", "0 / Ins", "Enter", "F1 / End", "Home", "Esc", "Esc Esc"};
constexpr torva::KeyNames HEADLESS = {"Cursor", "SPACE", "KP0", "RETURN", "HELP", "HOME", "ESC", "SHIFT+ESC"};

}  // namespace

const torva::KeyNames& key_names(const std::string& frontend) {
  if (frontend == "terminal") return TERMINAL;
  if (frontend == "headless") return HEADLESS;
  return WINDOW;
}

}  // namespace frontend
