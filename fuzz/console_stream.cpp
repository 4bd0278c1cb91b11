// The console driver: any byte stream (escape sequences, Shift-JIS, control
// characters) into text memory.
#include <cstddef>
#include <cstdint>

#include "frontend/headless/headless.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  frontend::HeadlessHost host(nullptr, 1000);
  machine::Machine m(&host);
  machine::set_the_machine(&m);
  m.console_write(reinterpret_cast<const char*>(data), size);
  machine::set_the_machine(nullptr);
  return 0;
}
