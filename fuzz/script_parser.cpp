// The script language's parser, a whole script at a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  frontend::ScriptRunner script;
  std::string error;
  script.load_text(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &error);
  return 0;
}
