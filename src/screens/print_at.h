// The screens' usual pair: move the cursor, print a fixed text.
#pragma once

#include "pc98/console.h"

namespace torva {

inline void print_at(int x, int y, const char* text) {
  locate(x, y);
  print_dollar(text);
}

}  // namespace torva
