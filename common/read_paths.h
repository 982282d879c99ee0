// The reading paths come in two forms: SSE2 where the compiler targets it,
// portable elsewhere and with MAPTOOLS_SCALAR. Where SSE2 is there, both are
// built, so one test binary holds the two to each other.
#pragma once

#if defined(__SSE2__) && !defined(MAPTOOLS_SCALAR)
#define MAPTOOLS_READ_WITH_SSE2 1
#endif
