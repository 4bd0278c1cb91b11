#include "test_support.h"

namespace test {

// pc98 tests start from what TestMachine resets itself; nothing above pc98.
void reset_layers() {}

}  // namespace test
