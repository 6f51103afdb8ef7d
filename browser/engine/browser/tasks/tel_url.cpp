// "tel:" targets: the number up to the first ';', then "isub=", "postd=" and "phone-context="
// in any order, each once; every value unescaped.
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/framework/common/nq_stdc.h"

namespace {

int32_t hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text from p up to ';' (or the end) unescaped into out (size bytes; *cut set when it does
// not fit); the position of the ';' or the end.
const char* take_value(const char* p, char* out, int32_t size, bool* cut) {
    int32_t n = 0;
    while (*p && *p != ';') {
        char c = *p++;
        if (c == '%' && hex_value(p[0]) >= 0 && hex_value(p[1]) >= 0) {
            c = char(hex_value(p[0]) * 16 + hex_value(p[1]));
            p += 2;
        }
        if (n < size - 1) out[n++] = c;
        else *cut = true;
    }
    out[n] = 0;
    return p;
}

bool dial_char(char c) {
    return nq_isdigit(c) || nq_strchr("#()*+-.PWpw", c) || (c >= 'A' && c <= 'D') ||
           (c >= 'a' && c <= 'd');
}

bool subaddress_char(char c) {
    return nq_isdigit(c) || nq_strchr("()-.", c);
}

// The dialling characters of text kept (in place).
void keep_dial(char* text) {
    int32_t n = 0;
    for (int32_t i = 0; text[i]; i++)
        if (dial_char(text[i])) text[n++] = text[i];
    text[n] = 0;
}

// The whole text, or nothing when any character is not allowed.
void all_or_none(char* text, bool (*allowed)(char)) {
    for (int32_t i = 0; text[i]; i++)
        if (!allowed(text[i])) {
            text[0] = 0;
            return;
        }
}

} // namespace

bool NavParseTel(const char* url, NavTelCall* call) {
    if (!url || !call || nq_strncasecmp(url, "tel:", 4)) return false;
    nq_memset(call, 0, sizeof *call);
    bool cut = false;
    const char* p = take_value(url + 4, call->number, int32_t(sizeof call->number), &cut);
    keep_dial(call->number);
    bool seenSub = false, seenPost = false, seenContext = false;
    while (*p == ';') {
        p++;
        char scratch[64];
        if (!nq_strncasecmp(p, "isub=", 5) && !seenSub) {
            seenSub = true;
            p = take_value(p + 5, call->subaddress, int32_t(sizeof call->subaddress), &cut);
            all_or_none(call->subaddress, subaddress_char);
        } else if (!nq_strncasecmp(p, "postd=", 6) && !seenPost) {
            seenPost = true;
            p = take_value(p + 6, call->postDial, int32_t(sizeof call->postDial), &cut);
            all_or_none(call->postDial, dial_char);
        } else if (!nq_strncasecmp(p, "phone-context=", 14) && !seenContext) {
            seenContext = true;
            p = take_value(p + 14, call->context, int32_t(sizeof call->context), &cut);
        } else {
            bool skipped = false;
            p = take_value(p, scratch, int32_t(sizeof scratch), &skipped);
        }
    }
    if (cut) return false; // a value too long is never cut into another number
    return call->number[0] || call->postDial[0] || call->subaddress[0];
}
