// The search of a boot text's KEY=VALUE words.
#include "ruda/arm/boot/start.h"

bool boot_text_find(const char* text, const char* key, char* out, u32 size) {
    if (!text || !key || !out || size == 0) return false;
    u32 keyLength = 0;
    while (key[keyLength])
        keyLength++;
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            p++;
        const char* word = p;
        while (*p && *p != ' ')
            p++;
        u32 length = u32(p - word);
        if (length <= keyLength || word[keyLength] != '=') continue;
        bool same = true;
        for (u32 i = 0; i < keyLength && same; i++)
            same = word[i] == key[i];
        if (!same) continue;
        u32 valueLength = length - keyLength - 1;
        if (valueLength + 1 > size) return false;
        for (u32 i = 0; i < valueLength; i++)
            out[i] = word[keyLength + 1 + i];
        out[valueLength] = '\0';
        return true;
    }
    return false;
}
