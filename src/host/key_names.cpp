#include "host/key_names.h"

namespace frontend {

namespace {

// Each fits the help screen's line: eight cells, six for the abandon key and
// nine for the quit key.
constexpr torva::KeyNames WINDOW = {"Arrows", "Space", "0 / Ins", "Enter", "F1 / End", "Home", "Esc", "Shift+Esc"};
// Most terminals cannot show SHIFT: there ESC twice quickly quits.
constexpr torva::KeyNames TERMINAL = {"Arrows", "Space", "0 / Ins", "Enter", "F1 / End", "Home", "Esc", "Esc Esc"};
constexpr torva::KeyNames HEADLESS = {"Cursor", "SPACE", "KP0", "RETURN", "HELP", "HOME", "ESC", "SHIFT+ESC"};

struct Row {
  const char* frontend;
  const torva::KeyNames* names;
};
constexpr Row ROWS[] = {{"window", &WINDOW}, {"terminal", &TERMINAL}, {"headless", &HEADLESS}};

}  // namespace

const torva::KeyNames* find_key_names(const std::string& frontend) {
  for (const Row& row : ROWS)
    if (frontend == row.frontend) return row.names;
  return nullptr;
}

const torva::KeyNames& key_names(const std::string& frontend) {
  const torva::KeyNames* names = find_key_names(frontend);
  return names != nullptr ? *names : WINDOW;
}

}  // namespace frontend
