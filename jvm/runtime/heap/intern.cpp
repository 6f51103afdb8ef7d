// The intern table of java/lang/String objects: 2048 buckets chosen by the low 11 bits of the
// String hash, each a growable array of handles in kernel-heap memory, under the heap lock.
// Strings are compared char by char; a String with no match is entered itself, so that
// s.intern() == s for the first String of its text.
#include <cstring>

#include "jvm/runtime/gc.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kBuckets = 2048;

struct Bucket {
    u32 count;
    u32 capacity;
    u32 strings[1]; // String handles
};

Bucket* buckets[kBuckets];
u32 interned;

bool same_chars(const u16* a, u32 na, const ObjHandle* b) {
    u32 nb;
    const u16* cb = vm_stringChars(b, &nb);
    return na == nb && (na == 0 || memcmp(a, cb, na * 2) == 0);
}

// Room for one more entry in the bucket; false when memory ran out.
bool make_room(Bucket** at) {
    Bucket* b = *at;
    if (b && b->count < b->capacity) return true;
    u32 capacity = b ? b->capacity * 2 : 4;
    auto* bigger = static_cast<Bucket*>(
        emalloc_nogc(u32(offsetof(Bucket, strings)) + capacity * u32(sizeof(u32))));
    if (!bigger || is_error_ptr(bigger)) return false;
    bigger->count = b ? b->count : 0;
    bigger->capacity = capacity;
    if (b) {
        memcpy(bigger->strings, b->strings, b->count * sizeof(u32));
        efree(b);
    }
    *at = bigger;
    return true;
}

} // namespace

ObjHandle* vm_internString(ObjHandle* string) {
    if (!string) return nullptr;
    u32 count;
    const u16* chars = vm_stringChars(string, &count);
    Bucket** at = &buckets[vm_stringHash(string) & (kBuckets - 1)];
    lock_acquire(&gc_heapLock);
    if (Bucket* b = *at)
        for (u32 i = 0; i < b->count; i++) {
            auto* candidate = word_ptr<ObjHandle>(b->strings[i]);
            if (same_chars(chars, count, candidate)) {
                lock_release(&gc_heapLock);
                return candidate;
            }
        }
    ObjHandle* result = nullptr;
    if (make_room(at)) {
        (*at)->strings[(*at)->count++] = ptr_word(string);
        interned++;
        result = string;
    }
    lock_release(&gc_heapLock);
    return result;
}

void gc_pruneInternTable() {
    for (Bucket* b : buckets) {
        if (!b) continue;
        u32 kept = 0;
        for (u32 i = 0; i < b->count; i++)
            if (gc_isMarked(word_ptr<ObjHandle>(b->strings[i]))) b->strings[kept++] = b->strings[i];
        interned -= b->count - kept;
        b->count = kept;
    }
}

u32 gc_internedCount() {
    return interned;
}
