// The format check of the agent's PIN and text prompts.
#include <cstdint>

#include "browser/apps/provagent/nq_prov_agent.h"

namespace {

// The next UTF-8 character (a broken sequence reads as one character that is no letter).
uint32_t next_char(const char** text) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*text);
    uint32_t c = p[0];
    int32_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2
                              : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) {
        (*text)++;
        return 0xFFFD;
    }
    c &= more ? (0x3F >> more) : 0x7F;
    for (int32_t i = 1; i <= more; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            *text += i;
            return 0xFFFD;
        }
        c = c << 6 | (p[i] & 0x3F);
    }
    *text += more + 1;
    return c;
}

bool upper(uint32_t c) { return c >= 'A' && c <= 'Z'; }
bool lower(uint32_t c) { return c >= 'a' && c <= 'z'; }
bool digit(uint32_t c) { return c >= '0' && c <= '9'; }

bool matches(char kind, uint32_t c) {
    bool letter = upper(c) || lower(c);
    switch (kind) {
        case 'A': return upper(c);
        case 'a': return letter;
        case 'N': return digit(c);
        case 'n': return digit(c) || !letter;
        case 'X': return upper(c) || digit(c) || !letter;
        case 'x': return lower(c) || digit(c) || !letter;
        case 'M': return !lower(c);
        case 'm': return true;
        default: return false;
    }
}

bool kind_letter(char k) {
    for (const char* p = "AaNnXxMm"; *p; p++)
        if (*p == k) return true;
    return false;
}

} // namespace

bool NqProvAgentFormatCheck(const char* format, const char* text) {
    const char* f = format ? format : "";
    const char* t = text ? text : "";
    while (*f) {
        bool any = false;
        int32_t count = 1;
        if (*f == '*') {
            any = true;
            f++;
            if (!*f || f[1]) return false; // '*' only before the last letter
        } else if (digit(uint8_t(*f))) {
            count = 0;
            while (digit(uint8_t(*f))) {
                count = count * 10 + (*f++ - '0');
                if (count > 10000) return false;
            }
        }
        char kind = *f++;
        if (!kind_letter(kind)) return false;
        if (any) {
            while (*t)
                if (!matches(kind, next_char(&t))) return false;
            continue;
        }
        for (int32_t i = 0; i < count; i++) {
            if (!*t || !matches(kind, next_char(&t))) return false;
        }
    }
    return *t == 0;
}
