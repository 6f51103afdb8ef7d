// What the loader's section reader and its object parsers share: a bounded little-endian reader
// and the table of the objects loaded so far.
#pragma once

#include "kits/m3g/m3g_engine.h"

struct M3gReader {
    const u8* p;
    const u8* end;
    bool bad; // a read went past the end, or a value broke the file's rules

    bool need(u32 n) {
        if (bad || u32(end - p) < n) {
            bad = true;
            return false;
        }
        return true;
    }
    u8 byte() {
        if (!need(1)) return 0;
        return *p++;
    }
    u16 u16le() {
        if (!need(2)) return 0;
        u16 v = u16(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    u32 u32le() {
        if (!need(4)) return 0;
        u32 v = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
        p += 4;
        return v;
    }
    s32 s32le() { return s32(u32le()); }
    float f32() {
        u32 bits = u32le();
        float f;
        __builtin_memcpy(&f, &bits, 4);
        if (f != f || f - f != 0) bad = true; // NaN or infinity
        return f;
    }
    bool boolean() {
        u8 b = byte();
        if (b > 1) bad = true;
        return b == 1;
    }
    u32 rgb() {
        u32 r = byte(), g = byte(), b = byte();
        return r << 16 | g << 8 | b;
    }
    u32 rgba() {
        u32 c = rgb();
        return u32(byte()) << 24 | c;
    }
    // A count of elements of the given size that must fit in what is left.
    u32 count(u32 element_size) {
        u32 n = u32le();
        if (!bad && u64(n) * element_size > u64(end - p)) bad = true;
        return bad ? 0 : n;
    }
    void skip(u32 n) {
        if (need(n)) p += n;
    }
    // A NUL-terminated UTF-8 string, skipped.
    void string() {
        while (!bad && byte() != 0) {
        }
    }
};

struct M3gLoadTable {
    M3gObject** objects; // index 0 is null, 1 the header (null too)
    bool* referenced;
    u32 count;
    u32 capacity;
};

// The object at a file index of the expected class (or a class derived from it); null for
// index 0. An index beyond the objects loaded so far, or of another class, marks the reader bad.
M3gObject* m3g_loadRef(M3gLoadTable* t, M3gReader& r, u32 class_code);
template <typename T> inline T* m3g_loadRefAs(M3gLoadTable* t, M3gReader& r, u32 class_code) {
    return static_cast<T*>(m3g_loadRef(t, r, class_code));
}

// One object of the file, of the type given, from a reader bounded to its data; null when the
// data is bad (the reader marked) or memory ran out (the error kind set).
M3gObject* m3g_parseObject(M3gLoadTable* t, u32 type, M3gReader& r);
