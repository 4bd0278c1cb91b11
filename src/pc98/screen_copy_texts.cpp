/*
 * Holds the line take_copy prints when either plane's buffer cannot be allocated.
 */
#include "pc98/screen_copy_texts.h"

namespace torva {
const char TEXT_OUT_OF_MEMORY[] = "メモリ不足です\n";
}
