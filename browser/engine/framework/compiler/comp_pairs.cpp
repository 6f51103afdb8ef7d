// Known attribute name=value pairs and attribute names.
#include "browser/engine/framework/compiler/comp_pairs.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/compiler/comp_charset.h"
#include "browser/engine/framework/compiler/comp_int.h"
#include "browser/engine/framework/compiler/comp_tables.h"

namespace {

struct Pair {
    const char* name;
    const char* value; // "." in content=application/vnd.wap.wmlc;charset= matches any character
    uint8_t token;
    bool prefix; // the token starts the value: the rest of the value follows
};

const Pair kPairs[] = {
    {"align", "bottom", 0x06, false},     {"align", "center", 0x07, false},
    {"align", "left", 0x08, false},       {"align", "middle", 0x09, false},
    {"align", "right", 0x0A, false},      {"align", "top", 0x0B, false},
    {"ali", "bottom", 0x06, false},       {"ali", "b", 0x06, false},
    {"ali", "c", 0x09, false},            {"ali", "t", 0x0B, false},
    {"m", "g", 0x1B, false},              {"m", "p", 0x1C, false},
    {"cache_control", "no_cache", 0x64, false},
    {"content", "application/vnd.wap.wmlc;charset=", 0x5C, true},
    {"emptyok", "false", 0x10, false},    {"emptyok", "true", 0x11, false},
    {"enctype", "multipart/form-data", 0x61, false},
    {"forua", "false", 0x56, false},      {"forua", "true", 0x57, false},
    {"href", "http://", 0x4B, true},      {"href", "https://", 0x4C, true},
    {"http-equiv", "content-type", 0x5B, false}, {"http-equiv", "expires", 0x5D, false},
    {"method", "get", 0x1B, false},       {"method", "post", 0x1C, false},
    {"mode", "nowrap", 0x1D, false},      {"mode", "wrap", 0x1E, false},
    {"multiple", "false", 0x1F, false},   {"multiple", "true", 0x20, false},
    {"optional", "false", 0x28, false},   {"optional", "true", 0x29, false},
    {"ordered", "false", 0x34, false},    {"ordered", "true", 0x33, false},
    {"sendreferer", "false", 0x2F, false}, {"sendreferer", "true", 0x30, false},
    {"src", "http://", 0x58, true},       {"src", "https://", 0x59, true},
    {"type", "accept", 0x38, false},      {"type", "delete", 0x39, false},
    {"type", "help", 0x3A, false},        {"type", "onenterbackward", 0x3D, false},
    {"type", "onenterforward", 0x3E, false}, {"type", "onhide", 0x43, false},
    {"type", "onpick", 0x3C, false},      {"type", "onshow", 0x42, false},
    {"type", "ontimer", 0x3F, false},     {"type", "options", 0x45, false},
    {"type", "password", 0x3B, false},    {"type", "prev", 0x46, false},
    {"type", "reset", 0x47, false},       {"type", "text", 0x48, false},
    {"type", "vnd", 0x49, false},
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// How much of value (n characters) the pair's value matches at its start: its length, or -1.
int32_t match(const Pair& p, const char* value, int32_t n) {
    int32_t k = int32_t(strlen(p.value));
    if (k > n) return -1;
    bool any = p.token == 0x5C;
    for (int32_t i = 0; i < k; i++)
        if (!(any && p.value[i] == '.') &&
            tolower(static_cast<unsigned char>(value[i])) != p.value[i])
            return -1;
    return k;
}

void name_token(const char* name, int32_t n) {
    if (CompIntDialect() == kCompileXml) {
        CompIntLiteralAttribute(name, n);
        return;
    }
    char lower[40];
    if (n > 0 && n < int32_t(sizeof lower)) {
        for (int32_t i = 0; i < n; i++)
            lower[i] = char(tolower(static_cast<unsigned char>(name[i])));
        lower[n] = 0;
        const CompAttribute* a = CompLookupAttribute(lower, size_t(n));
        if (a) {
            CompIntAttributeToken(a->token);
            return;
        }
    }
    CompIntLiteralAttribute(name, n);
}

} // namespace

void CompPairName(const char* text, int32_t length) {
    int32_t n = 0;
    while (n < length && !is_space(text[n]) && text[n] != '=')
        n++;
    name_token(text, n);
}

int32_t CompPairAttribute(const char* text, int32_t length) {
    int32_t n = 0;
    while (n < length && !is_space(text[n]) && text[n] != '=')
        n++;
    int32_t v = n;
    while (v < length && (is_space(text[v]) || text[v] == '='))
        v++;
    const char* value = text + v;
    int32_t vn = length - v;
    CompQuote quote = kQuoteNone;
    if (vn >= 2 && (value[0] == '"' || value[0] == '\'')) quote = value[0] == '"' ? kQuoteDouble : kQuoteSingle;
    if (CompIntDialect() != kCompileXml) {
        char name[20];
        if (n > 0 && n < int32_t(sizeof name)) {
            for (int32_t i = 0; i < n; i++)
                name[i] = char(tolower(static_cast<unsigned char>(text[i])));
            name[n] = 0;
            const char* inner = quote ? value + 1 : value;
            int32_t innerLength = quote ? vn - 2 : vn;
            const Pair* best = nullptr;
            int32_t bestLength = -1;
            for (const Pair& p : kPairs) {
                if (strcmp(p.name, name)) continue;
                int32_t k = match(p, inner, innerLength);
                if (k < 0) continue;
                if (quote && k != innerLength) continue; // a quoted value must equal the pair's
                if (p.token == 0x48 && k != innerLength) continue; // type=text alone
                if (k > bestLength) best = &p, bestLength = k;
            }
            if (best) {
                CompIntAttributeToken(best->token);
                if (quote) return length;
                if (best->prefix) {
                    if (bestLength < innerLength)
                        CompIntAttributeValue(inner + bestLength, innerLength - bestLength, kQuoteNone);
                    return length;
                }
                return v + bestLength; // the rest is scanned as the next attribute
            }
        }
    }
    name_token(text, n);
    CompIntAttributeValue(value, vn, quote);
    return length;
}

bool CompCharsetKnown(const char* name) {
    return CharsetFromName(name) != 0;
}
