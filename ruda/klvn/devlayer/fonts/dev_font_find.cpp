// Font ids by family name and style.
#include <cstring>

#include "ruda/klvn/devlayer/dev_fonts.h"

namespace {

bool starts(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is(const char* text, const char* word) {
    return std::strcmp(text, word) == 0;
}

int32_t family_of(const char* name) {
    if (!name || !*name) return 1;
    char n[20];
    int32_t i = 0;
    for (; i < 19 && name[i]; i++)
        n[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] + 32) : name[i];
    n[i] = 0;
    if (is(n, "default") || starts(n, "sans") || starts(n, "helv") || is(n, "arial") ||
        is(n, "verdana") || is(n, "geneva") || is(n, "tahoma") || is(n, "dialog") ||
        is(n, "lucidasans"))
        return 1;
    if (is(n, "serif") || starts(n, "time") || starts(n, "tm") || is(n, "lucidabright")) return 5;
    if (starts(n, "mon") || starts(n, "cou") || starts(n, "typ") || starts(n, "fix") ||
        is(n, "andale mono") || is(n, "lucida") || is(n, "lucidatypewriter"))
        return 9;
    return 1;
}

} // namespace

int32_t DevFontFind(const char* name, uint32_t style, int32_t outScale[2]) {
    int32_t family = style & kDevFontFixed ? 9 : family_of(name);
    if (outScale) {
        outScale[0] = 0x10000;
        outScale[1] = 0;
    }
    return family + (style & kDevFontBold ? 2 : 0) + (style & kDevFontItalic ? 1 : 0);
}

int32_t DevFontTextSize(int32_t, int32_t size) {
    return size == 0 ? 10 : size;
}
