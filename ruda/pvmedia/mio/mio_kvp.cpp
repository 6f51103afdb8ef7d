#include "ruda/pvmedia/mio/mio_kvp.h"

#include <cstring>

namespace {

// In class order: entry i gives class i + 1.
const char* const kParameters[] = {
    "attr=cap",
    "attr=curr",
    "attr=def",
    "valtype=bool_value",
    "valtype=float_value",
    "valtype=double_value",
    "valtype=uint8_value",
    "valtype=uint32_value_value",
    "valtype=uint32_value",
    "valtype=int64_value",
    "valtype=uint64_value",
    "valtype=pWChar_value",
    "valtype=pChar_value",
    "valtype=pUint8_value",
    "valtype=pInt32_value",
    "valtype=pUint32_value",
    "valtype=pInt64_value",
    "valtype=pUint64_value",
    "valtype=pFloat_value",
    "valtype=pBool_value",
    "valtype=\"bitarray32\"",
    "valtype=\"bitarray64\"",
};
constexpr u32 kClasses = sizeof kParameters / sizeof kParameters[0];

bool segment_is(const char* s, u32 n, const char* parameter) {
    return strlen(parameter) == n && memcmp(s, parameter, n) == 0;
}

} // namespace

s32 KvpClass(const char* key, u32 length) {
    if (!key) return KVP_CLASS_NONE;
    u32 end = 0;
    while (end < length && key[end]) end++;
    u32 i = 0;
    while (i < end && key[i] != ';') i++;
    // Every segment is matched against the table; the lowest entry matched wins.
    u32 best = kClasses;
    while (i < end) {
        u32 start = ++i; // past the ';'
        bool quoted = false;
        while (i < end && (quoted || key[i] != ';')) {
            if (key[i] == '"') quoted = !quoted;
            i++;
        }
        for (u32 c = 0; c < best; c++) {
            if (segment_is(key + start, i - start, kParameters[c])) {
                best = c;
                break;
            }
        }
    }
    return best < kClasses ? s32(best + 1) : KVP_CLASS_NONE;
}

s32 KvpClass(const char* key) {
    return KvpClass(key, 0xFFFFFFFFu);
}
