/*
 * Passes program ending, child programs, host messages, paths and close requests on to the machine
 * layer.
 */
#include "pc98/process.h"

#include <cstdio>

#include "machine/host_names.h"
#include "machine/machine.h"
#include "machine/plain_text.h"

namespace torva {

// The exception unwinds the stack, so destructors run on the way; a catch-all in between must
// rethrow it.
void end_program(int status, bool farewell) { throw machine::ProgramExit{status, farewell}; }

bool run_program(const std::string& program) { return machine::the_machine().run_child(program); }

void tell_host(const std::string& utf8_line) {
  machine::put_text(stderr, "torva: " + machine::escape_controls(utf8_line) + "\n");
}

std::string normal_path(const std::string& path) { return machine::absolute_path(path); }

void on_close_request(void (*handler)()) { machine::the_machine().on_close = handler; }

}  // namespace torva
