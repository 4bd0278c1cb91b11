// The program's entry; the page has its own (web_main.cpp).
#include "host/run.h"

int main(int argc, char** argv) { return host::run_program(argc, argv); }
