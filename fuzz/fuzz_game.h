// What the fuzzers of the game share: the test machine of tests/support
// (headless, virtual time, a fresh game state) and a scratch data directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "test_support.h"

namespace fuzz {

// A data directory of its own under /tmp, made once per process.
const std::string& scratch_dir();
// Writes bytes as file name in the scratch directory.
void write_file(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzz
