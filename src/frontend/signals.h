// The host's break (Ctrl+C, SIGINT, SIGTERM, SIGHUP) is the STOP key: it ends
// the game through quit_game at the next read of the clock or keys, never
// half-way.
#pragma once

namespace frontend {

void install_break_handlers();
// A break came since the last call.
bool take_break();
// Signals are ignored while a child program has the terminal.
void hold_breaks(bool held);

}  // namespace frontend
