// A locale of its own for the question, so the program's stays "C".
#include "user_codeset.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

bool utf8_codeset()
{
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        return false;
    bool utf8 = std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0;
    freelocale(user);
    return utf8;
}
