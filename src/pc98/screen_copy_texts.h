/*
 * Declares the out-of-memory message without its length, so sizeof cannot measure it.
 */
#pragma once

namespace torva {
extern const char TEXT_OUT_OF_MEMORY[];  // "メモリ不足です\n"
}
