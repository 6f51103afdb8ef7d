#include "jvm/runtime/util/utf8.h"

#include "jvm/runtime/classcheck.h"
#include "ruda/port/mem/heap.h"

namespace {

u32 encoded_size(u16 ch) {
    if (ch >= 1 && ch <= 0x7F) return 1;
    if (ch <= 0x7FF) return 2; // 0 too
    return 3;
}

} // namespace

u32 vm_utf8Length(const u16* chars, u32 count) {
    u32 n = 1;
    for (u32 i = 0; i < count; i++)
        n += encoded_size(chars[i]);
    return n;
}

char* vm_charsToUtf8(const u16* chars, u32 count, char* buffer, u32 size) {
    if (!buffer) {
        if (size != 0) return nullptr;
        size = vm_utf8Length(chars, count);
        void* p = emalloc(size);
        if (!p || is_error_ptr(p)) return nullptr;
        buffer = static_cast<char*>(p);
    }
    if (size == 0) return buffer;
    u8* out = reinterpret_cast<u8*>(buffer);
    u32 used = 0;
    for (u32 i = 0; i < count; i++) {
        u16 ch = chars[i];
        u32 n = encoded_size(ch);
        if (used + n + 1 > size) break;
        if (n == 1) {
            out[used++] = u8(ch);
        } else if (n == 2) {
            out[used++] = u8(0xC0 | (ch >> 6));
            out[used++] = u8(0x80 | (ch & 0x3F));
        } else {
            out[used++] = u8(0xE0 | (ch >> 12));
            out[used++] = u8(0x80 | ((ch >> 6) & 0x3F));
            out[used++] = u8(0x80 | (ch & 0x3F));
        }
    }
    out[used] = 0;
    return buffer;
}

u16 vm_utf8Decode(const char** cursor) {
    const u8* p = reinterpret_cast<const u8*>(*cursor);
    u16 ch = utf8_nextChar(&p);
    *cursor = reinterpret_cast<const char*>(p);
    return ch;
}

u32 vm_utf8CharCount(const char* utf8) {
    u32 n = 0;
    while (*utf8) {
        vm_utf8Decode(&utf8);
        n++;
    }
    return n;
}

void vm_utf8ToChars(const char* utf8, u16* chars, u32 capacity, u32* count) {
    u32 n = 0;
    while (*utf8) {
        u16 ch = vm_utf8Decode(&utf8);
        if (n < capacity) chars[n] = ch;
        n++;
    }
    *count = n;
}

void vm_slashesToDots(const char* name, char* buffer, u32 size) {
    if (size == 0) return;
    u32 i = 0;
    for (; name[i] && i + 1 < size; i++)
        buffer[i] = name[i] == '/' ? '.' : name[i];
    buffer[i] = 0;
}

bool vm_isAlnumAscii(u16 ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

void* vm_bsearch(const void* key, const void* base, u32 count, u32 element_size,
                 BsearchCompare compare) {
    const u8* array = static_cast<const u8*>(base);
    u32 low = 0, high = count;
    while (low < high) {
        u32 middle = low + (high - low) / 2;
        const void* element = array + u64(middle) * element_size;
        int r = compare(key, element);
        if (r == 0) return const_cast<void*>(element);
        if (r < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}
