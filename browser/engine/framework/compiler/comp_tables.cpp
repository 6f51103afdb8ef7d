// Entity codes from the generated entity table; the other lookups are defined with their
// tables (the *.gperf files).
#include "browser/engine/framework/compiler/comp_tables.h"

#include <cctype>

uint32_t CompEntityCode(const char* name, size_t length) {
    if (length < 2 || length > 8) return 0;
    char lower[9];
    for (size_t i = 0; i < length; i++)
        lower[i] = char(tolower(static_cast<unsigned char>(name[i])));
    lower[length] = 0;
    const CompEntity* e = CompLookupEntity(lower, length);
    if (!e) return 0;
    if (isupper(static_cast<unsigned char>(name[0])) && e->capitalCode) return e->capitalCode;
    return e->code;
}
