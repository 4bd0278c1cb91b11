// The page's entry: the program's own (torva_entry of src/main.cpp), then
// the way out with its status. Under Asyncify the value main returns after
// it has slept is lost, so the status is given to exit here.
#include <emscripten.h>

#include "frontend/state_json.h"
#include "frontend/web/web_host.h"

int torva_entry(int argc, char** argv);

int main(int argc, char** argv) {
  frontend::web::state_json = frontend::state_json;
  const int status = torva_entry(argc, argv);
  emscripten_force_exit(status);
  return status;
}
