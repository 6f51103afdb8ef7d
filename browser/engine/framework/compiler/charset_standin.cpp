// Until the content converters read charset names, the least table the compiler's charset
// detection needs: the names of the charsets the converters will take first. Waits for the
// browser engine's content types, charsets and conversion.
#include <strings.h>

#include "browser/engine/framework/compiler/comp_charset.h"

uint16_t CharsetFromName(const char* name) {
    static const struct {
        const char* name;
        uint16_t mib;
    } kNames[] = {{"utf-8", 106},     {"us-ascii", 3},       {"iso-8859-1", 4},
                  {"latin1", 4},      {"iso-8859-15", 111},  {"utf-16", 1015},
                  {"windows-1252", 2252}, {"shift_jis", 17}, {"big5", 2026}, {"gb2312", 2025}};
    if (!name) return 0;
    for (const auto& n : kNames)
        if (!strcasecmp(n.name, name)) return n.mib;
    return 0;
}
