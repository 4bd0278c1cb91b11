// The picture subsystem's own texts (Shift-JIS, with their "$" where they are
// printed with print_dollar).
#pragma once

namespace torva {
extern const char TEXT_CANT_OPEN_LIST[];      // "Can't open file.<%s>\n"
extern const char TEXT_CANT_READ_PICTURE[];   // "\nファイルが読めません。(%s) \n"
extern const char TEXT_DATA_READING[];        // "data reading.$"
}  // namespace torva
