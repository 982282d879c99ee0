// The user's character set, as the locale in the environment names it.
#pragma once

// Whether it is UTF-8, without changing the program's locale.
bool utf8_codeset();
