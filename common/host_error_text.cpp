/*
 * Looks up error texts with strerror, whose result a later call may overwrite.
 */
#include "host_error_text.h"

#include <cstring>

const char* host_error_text(int error_number)
{
    return std::strerror(error_number);
}
