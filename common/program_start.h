// What every program does first, so that it behaves alike on every host.
#pragma once

// Makes the standard streams carry bytes unchanged (a CR LF written is a
// CR LF on the disk) and replaces argv by the arguments in UTF-8.
void start_program(int argc, char**& argv);
