/*
 * Defines the picture loaders' texts; the %s takes the file's full path.
 */
#include "picture/picture_texts.h"

namespace torva {
const char TEXT_CANT_OPEN_LIST[] = "Can't open file.<%s>\n";
const char TEXT_CANT_READ_PICTURE[] = "\nファイルが読めません。(%s) \n";
const char TEXT_DATA_READING[] = "data reading.$";
}  // namespace torva
