// The -o FILE option of the programs that print a file: the output written
// whole to FILE instead of standard output, where the shell would have
// emptied an input named as the output before the program ran.
#pragma once

// When argv[1] is exactly "-o" and a name follows, returns that name and
// takes both out of argc and argv; otherwise nullptr, and argv stays.
const char* take_output_option(int& argc, char** argv);
