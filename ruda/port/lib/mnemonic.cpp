// Mnemonic lookup: the first row whose prefix matches the typed characters decides.
#include "ruda/port/lib/mnemonic.h"

#include "ruda/port/lib/utf.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The position of suffix in the row's list, or -1.
int suffix_position(const MnemonicRow& row, char suffix) {
    for (int i = 0; row.suffixes[i]; i++)
        if (row.suffixes[i] == suffix) return i;
    return -1;
}

// The produced character at position, decoding the row's UTF-8 list.
int produced_at(const MnemonicRow& row, int position, const u8** bytes, int* length) {
    const u8* p = reinterpret_cast<const u8*>(row.produced);
    u16 unit = 0;
    for (int i = 0;; i++) {
        int n = utf8_decode_char(&unit, p);
        if (i == position) {
            if (bytes) *bytes = p, *length = n;
            return unit;
        }
        p += n;
    }
}

} // namespace

int mnemonic_lookup(const char* s, u32 n) {
    if (n == 0) return MNEMONIC_NONE;
    if (s[0] == 'X') {
        if (n <= 4) return MNEMONIC_MORE_HEX;
        int code = 0;
        for (u32 i = 1; i <= 4; i++) {
            int d = hex_digit(s[i]);
            if (d < 0) return MNEMONIC_NONE;
            code = code * 16 + d;
        }
        return code;
    }
    for (const MnemonicRow& row : mnemonic_table) {
        if (row.prefix[0] != s[0]) continue;
        if (n == 1) return MNEMONIC_MORE;
        char suffix = s[1];
        if (row.prefix[1]) {
            if (s[1] != row.prefix[1]) continue;
            if (n == 2) return MNEMONIC_MORE_AFTER_2;
            suffix = s[2];
        }
        int position = suffix_position(row, suffix);
        if (position < 0) return MNEMONIC_NONE;
        return produced_at(row, position, nullptr, nullptr);
    }
    return MNEMONIC_NONE;
}

int mnemonic_text(char* out, u32 index) {
    for (const MnemonicRow& row : mnemonic_table) {
        u32 count = 0;
        while (row.suffixes[count])
            count++;
        if (index >= count) {
            index -= count;
            continue;
        }
        char* p = out;
        for (const char* q = row.prefix; *q; q++)
            *p++ = *q;
        *p++ = row.suffixes[index];
        *p++ = ' ';
        const u8* bytes;
        int length;
        produced_at(row, int(index), &bytes, &length);
        for (int i = 0; i < length; i++)
            *p++ = char(bytes[i]);
        *p = 0;
        return 1;
    }
    return 0;
}
