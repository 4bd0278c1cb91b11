// The page's entry: the program's own (host::run_program), then the way
// out with its status. Under Asyncify the value main returns after it has
// slept is lost, so the status is given to exit here.
#include <emscripten.h>

#include "frontend/web/web_host.h"
#include "host/run.h"
#include "host/state_json.h"

int main(int argc, char** argv) {
  frontend::web::state_json = frontend::state_json;
  const int status = host::run_program(argc, argv);
  emscripten_force_exit(status);
  return status;
}
