// IPv4 addresses in dotted-quad text.
#include "ruda/port/lib/utf.h"

int parse_dotted_quad(const char* text, u32 length, u32* out) {
    u32 address = 0, value = 0, parts = 0;
    bool digits = false;
    for (u32 i = 0; i <= length; i++) {
        char c = i < length ? text[i] : '.';
        if (c >= '0' && c <= '9') {
            value = value * 10 + u32(c - '0');
            if (value > 255) return 0;
            digits = true;
        } else if (c == '.') {
            if (!digits || parts == 4) return 0;
            address = (address << 8) | value;
            parts++, value = 0, digits = false;
        } else {
            return 0;
        }
    }
    if (parts != 4) return 0;
    *out = address;
    return 1;
}
