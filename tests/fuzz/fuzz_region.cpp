// The region iterator on arbitrary arrays: it never reads outside the array (which ends at an
// unmapped page) and delivers only non-empty spans inside the rectangle asked for.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/grl/region.h"

namespace {

struct Low {
    u8* base = nullptr;
    size_t size = 0;
};

// Two pages below 4 GB, the second inaccessible.
Low low_pages() {
    static Low l;
    if (!l.base) {
        l.size = size_t(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, 2 * l.size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) abort();
        mprotect(static_cast<u8*>(p) + l.size, l.size, PROT_NONE);
        l.base = static_cast<u8*>(p);
    }
    return l;
}

} // namespace

extern "C" void word_range_fault(uptr) {
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    Low l = low_pages();
    s16 rect[4];
    memcpy(rect, data, 8);
    rect[3] = s16(rect[1] + (rect[3] & 63)); // few rows, so that every input runs quickly
    bool tell_length = data[8] & 1;
    data += 9;
    size -= 9;
    size_t n = size / 2;
    if (n * 2 + sizeof(GrlRef) > l.size) return 0;
    // The array ends exactly at the unmapped page; its reference sits at the page's start.
    s16* array = reinterpret_cast<s16*>(l.base + l.size - n * 2);
    memcpy(array, data, n * 2);
    GrlRef* ref = reinterpret_cast<GrlRef*>(l.base);
    ref->data = ptr_word(array);
    ref->meta = tell_length ? (u32(n) << 5 | 9) : 0;
    if (!tell_length && (n < 1 || array[0] > s32(n)))
        return 0; // only a known length bounds a count
    Fri it;
    fri_init(&it, ptr_word(ref));
    long spans = 0;
    while (fri_begin_rect(&it, rect[0], rect[1], rect[2], rect[3])) {
        do {
            if (it.x0 >= it.x1 || it.x0 < rect[0] || it.x1 > rect[2] || it.y < rect[1] ||
                it.y >= rect[3])
                abort();
            if (++spans > 4000000) abort();
        } while (fri_next(&it));
    }
    return 0;
}
