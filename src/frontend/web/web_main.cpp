// The page's entry: the program's own (src/main.cpp, compiled with its main
// renamed), then the way out with its status. Under Asyncify the value main
// returns after it has slept is lost, so the status is given to exit here.
#include <emscripten.h>

#include "frontend/state_json.h"
#include "frontend/web/web_host.h"

int torva_host_main(int argc, char** argv);

int main(int argc, char** argv) {
  frontend::web::state_json = frontend::state_json;
  const int status = torva_host_main(argc, argv);
  emscripten_force_exit(status);
  return status;
}
