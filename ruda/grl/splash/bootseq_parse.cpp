// Reading the entries of a boot image sequence file.
#include "ruda/grl/splash/bootseq_parse.h"

#include <cstdlib>

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A number as strtol reads it with base 0 (a word that is none reads as 0 and stays for the
// next field); false when the text ends after it.
bool number(char** p, long* value) {
    char* end;
    *value = strtol(*p, &end, 0);
    *p = end;
    return **p != 0;
}

s32 coordinate(long v) {
    return v < -1 ? -1 : v > 0x7FFF ? 0x7FFF : s32(v);
}

} // namespace

bool bootseq_next(char** text, BootSeqEntry* entry) {
    char* p = *text;
    long ms, x, y;
    if (!number(&p, &ms) || !number(&p, &x) || !number(&p, &y)) return false;
    while (*p && blank(*p))
        p++;
    if (!*p) return false;
    entry->name = p;
    while (*p && !blank(*p))
        p++;
    if (*p) *p++ = 0;
    entry->ms = ms;
    entry->x = coordinate(x);
    entry->y = coordinate(y);
    *text = p;
    return true;
}
