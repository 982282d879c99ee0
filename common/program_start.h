// What every program does first, so that it behaves alike on every host.
#pragma once

// Makes the standard streams carry bytes unchanged (a CR LF written is a
// CR LF on the disk), replaces argv by the arguments in UTF-8, and gives a
// closed standard input /dev/null, so no file opened later takes its place.
// A file size limit makes a write fail (EFBIG) instead of ending the program.
// Every main calls it first.
void start_program(int argc, char**& argv);
