#include "pc98/process.h"

#include "machine/machine.h"

namespace torva {

void end_program(int status, bool farewell) { throw machine::ProgramExit{status, farewell}; }

bool run_program(const std::string& program) { return machine::the_machine().run_child(program); }

void on_close_request(void (*handler)()) { machine::the_machine().on_close = handler; }

}  // namespace torva
