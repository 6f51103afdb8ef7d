// The Java heap: object and array storage behind their handles, the handle space and its
// growth, the mark bits the collector uses, and the intern table.
#include <cstring>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/heap.h"
#include "tests/jvm/vm_boot.h"

// Every count of an allocation, and those made without the heap lock held (the counts are plain
// stores that only that lock keeps exact).
u32 g_counts, g_counts_unlocked;
extern "C" void __real__Z24vm_countAllocationLockedj(u32 bytes);
extern "C" void __wrap__Z24vm_countAllocationLockedj(u32 bytes) {
    g_counts++;
    if (!lock_held_by_me(&gc_heapLock)) g_counts_unlocked++;
    __real__Z24vm_countAllocationLockedj(bytes);
}

namespace {

using vmtest::run;
using vmtest::test_env;

std::string pending_text() {
    ObjHandle* e = vm_pendingException();
    vm_clearException();
    if (!e) return "<none>";
    std::string text = class_name(instance_class(e));
    if (auto* message = word_ptr<ObjHandle>(object_data(e)[2])) {
        char buffer[128];
        text += std::string(": ") + vm_stringToBytes(message, buffer, sizeof buffer);
    }
    return text;
}

ObjHandle* boot_class(const char* name) {
    ObjHandle* c = vm_findClass(name, false, true, nullptr, true, nullptr);
    KCHECK(c && vm_ensureClassLinked(c));
    return c;
}

// A class of the boot loader whose finalize is not only a return (so it counts as a finalizer).
ObjHandle* finalizable_class(const char* name) {
    ClassFileWriter w;
    w.named(name);
    w.methods.push_back(
        w.member(0x0004, "finalize", "()V", {w.attribute("Code", w.code(0, 1, {0x00, 0xb1}))}));
    ObjHandle* c = vmtest::define(w.bytes(), nullptr, name);
    KCHECK(c && vm_ensureClassLinked(c));
    return c;
}

bool is_instance_of_exactly(const ObjHandle* h, ObjHandle* clazz) {
    return h->data && !handle_is_array(h) && h->method_table && instance_class(h) == clazz;
}

u32 instances_of(ObjHandle* clazz) {
    u32 n = 0;
    gc_forEachHandle([&](ObjHandle* h) { n += is_instance_of_exactly(h, clazz); });
    return n;
}

TEST(JavaHeap, ArraysOfEveryTypeHoldTheirElementsBehindAMonitorWord) {
    run([] {
        struct Case {
            u32 type, length, element_bytes;
        } cases[] = {
            {kTypeBoolean, 3, 1}, {kTypeChar, 5, 2},   {kTypeFloat, 2, 4}, {kTypeDouble, 3, 8},
            {kTypeByte, 7, 1},    {kTypeShort, 1, 2},  {kTypeInt, 9, 4},   {kTypeLong, 2, 8},
            {kTypeInt, 0, 4},     {kTypeDouble, 0, 8},
        };
        for (const Case& c : cases) {
            ObjHandle* a = gc_newArray(c.type, c.length);
            KCHECK(a && a->data && gc_isValidHandle(ptr_word(a)));
            KCHECK(a->method_table == (c.length << 5 | c.type));
            KCHECK(handle_array_length(a) == c.length && array_type(a) == c.type);
            // Zero-filled, monitor word first, and exactly as long as the elements.
            u32* storage = gc_objectStorage(a);
            KCHECK(storage == object_monitor(a) && *storage == 0);
            u32 bytes = c.length * c.element_bytes;
            KCHECK(heap_block_size(storage) >= 4 + bytes);
            KCHECK(heap_block_size(storage) < 4 + ((bytes + 3) & ~3u) + 24);
            for (u32 i = 0; i < bytes; i++)
                KCHECK(object_data<u8>(a)[i] == 0);
            if (bytes) object_data<u8>(a)[bytes - 1] = 0x5A;
        }
        // An empty object array still holds its element class.
        ObjHandle* string_class = boot_class("java/lang/String");
        ObjHandle* empty = gc_newObjectArray(string_class, 0);
        KCHECK(empty && array_type(empty) == kTypeObject && handle_array_length(empty) == 0);
        KCHECK(array_element_class(empty) == string_class);
        ObjHandle* three = gc_newObjectArray(string_class, 3);
        KCHECK(array_element_class(three) == string_class && object_data(three)[2] == 0);
        // Lengths of 2^27 and more, negative lengths and unknown types give null, raising nothing.
        u32 before = vm_stats.handles_used;
        KCHECK(!gc_newArray(kTypeByte, kMaxArrayLength));
        KCHECK(!gc_newArray(kTypeInt, 0xFFFFFFFF));
        KCHECK(!gc_newObjectArray(string_class, -1));
        KCHECK(!gc_newObjectArray(string_class, s32(kMaxArrayLength)));
        KCHECK(!gc_newArray(3, 1) && !gc_newArray(12, 1) && !gc_newArray(1, 1));
        KCHECK(vm_stats.handles_used == before && !vm_exceptionPending());
    });
}

TEST(JavaHeap, InstancesAndClassBlocks) {
    run([] {
        ObjHandle* clazz = boot_class("java/lang/StringBuffer");
        ObjHandle* o = gc_newObject(clazz);
        KCHECK(o && o->method_table == class_of_handle(clazz)->method_table);
        KCHECK(instance_class(o) == clazz && !handle_is_array(o));
        KCHECK(*object_monitor(o) == 0 && gc_objectStorage(o) == object_monitor(o));
        for (u32 i = 0; i < class_of_handle(clazz)->instance_size / 4; i++)
            KCHECK(object_data(o)[i] == 0);
        // A class block is a java/lang/Class instance that knows its own handle (word 4).
        ObjHandle* block = gc_newClassBlock();
        KCHECK(block && class_of_handle(block)->self == ptr_word(block));
        KCHECK(block->method_table == class_of_handle(vm_classClass)->method_table);
        KCHECK(heap_block_size(gc_objectStorage(block)) >= 4 + kClassBlockSize);
        for (u32 i = 0; i < kClassBlockSize / 4; i++)
            KCHECK(object_data(block)[i] == (i == 4 ? ptr_word(block) : 0));
    });
}

TEST(JavaHeap, JavaFinalizersGetTheirWordAndRegistration) {
    run([] {
        ObjHandle* clazz = finalizable_class("t/Fin");
        KCHECK(gc_classHasJavaFinalizer(class_of_handle(clazz)));
        ObjHandle* o = gc_newObject(clazz);
        KCHECK(o && !vm_exceptionPending());
        // Storage: the finalizer word (1), the monitor word, then the data.
        u32* storage = gc_objectStorage(o);
        KCHECK(storage == object_monitor(o) - 1 && storage[0] == 1 && storage[1] == 0);
        // The new object was handed to java/lang/ref/Finalizer.register: a Finalizer refers to it.
        ObjHandle* finalizer_class = boot_class("java/lang/ref/Finalizer");
        u32 registrations = 0;
        gc_forEachHandle([&](ObjHandle* h) {
            if (is_instance_of_exactly(h, finalizer_class) && object_data(h)[0] == ptr_word(o))
                registrations++;
        });
        KCHECK(registrations == 1 && instances_of(clazz) == 1);
        // A plain class: no finalizer word, no registration.
        ObjHandle* plain = gc_newObject(boot_class("java/lang/Object"));
        KCHECK(gc_objectStorage(plain) == object_monitor(plain));
        // From a Java process's finalizer thread such a class cannot be instantiated.
        ObjHandle* thread = gc_newObject(boot_class("com/veltra/jproc/JProc$FinalizerThread"));
        KCHECK(thread);
        test_env.thread = ptr_word(thread);
        u32 instances = instances_of(clazz);
        KCHECK(!gc_newObject(clazz));
        KCHECK(pending_text() ==
               "java/lang/InternalError: Can not allocate object with finalizer from finalizer");
        KCHECK(instances_of(clazz) == instances);
        KCHECK(gc_newObject(boot_class("java/lang/Object")));
        test_env.thread = 0;
    });
}

TEST(JavaHeap, HandleValidityAtTheEdgesOfTheMappedSpace) {
    run([] {
        KCHECK(gc_newArray(kTypeInt, 1));
        u32 first = gc_handleStart, last = gc_handleEnd - kHandleSize;
        KCHECK(gc_handleEnd - gc_handleStart == kHandleInitialBytes);
        KCHECK(vm_stats.handles_total == kHandleInitialBytes / kHandleSize);
        struct Case {
            u32 word;
            bool address, valid_if_bound;
        } cases[] = {
            {first, true, true},
            {last, true, true},
            {last + kHandleSize, false, false},
            {first - kHandleSize, false, false},
            {first + 4, false, false},
            {last + 1, false, false},
        };
        // Bind the last handle's data word for the test: it is a valid handle then.
        auto* last_handle = word_ptr<ObjHandle>(last);
        ObjHandle saved = *last_handle;
        last_handle->data = ptr_word(&saved);
        for (const Case& c : cases) {
            KCHECK(gc_isHandleAddress(c.word) == c.address);
            KCHECK(gc_isValidHandle(c.word) == c.valid_if_bound);
        }
        *last_handle = saved;
        KCHECK(gc_isHandleAddress(last) && !gc_isValidHandle(last)); // free: data null
        KCHECK(gc_isValidHandle(0));
    });
}

TEST(JavaHeap, FreedHandlesAreReusedAndCounted) {
    run([] {
        ObjHandle* a = gc_newArray(kTypeInt, 4);
        u32 used = vm_stats.handles_used;
        lock_acquire(&gc_heapLock);
        gc_freeObject(a);
        lock_release(&gc_heapLock);
        KCHECK(vm_stats.handles_used == used - 1 && !a->data && !gc_isValidHandle(ptr_word(a)));
        ObjHandle* b = gc_newArray(kTypeByte, 2);
        KCHECK(b == a && b->method_table == (2u << 5 | kTypeByte));
        KCHECK(vm_stats.handles_used == used);
        // A null data word never takes a handle.
        KCHECK(!gc_allocHandleLocked(kTypeInt, nullptr) && vm_stats.handles_used == used);
    });
}

// Two threads of one process allocate in turns (each yields every 1000 allocations, and their
// collections come in between): every allocation is counted once, under the heap lock, and the
// process's object and byte counts grow by exactly what both made (4 + 4 * 3 bytes an int[3],
// 4 + 8 an Object[1]).
constexpr u32 kEachThread = 200000;
Semaphore* g_go;
u32 allocates_arrays(u32 objects) {
    while (sem_wait(g_go) == ERR_INTERRUPTED) {
    }
    for (u32 i = 0; i < kEachThread; i++) {
        if (!(objects ? gc_newObjectArray(vm_objectClass, 1) : gc_newArray(kTypeInt, 3))) return 1;
        if (i % 1000 == 999) thr_yield();
    }
    return 0;
}

TEST(JavaHeap, AllocationsOfThreadsAtOnceAreCountedExactlyUnderTheHeapLock) {
    run([] {
        ThreadGroup* group = group_current();
        KCHECK(group);
        const u32 objects = group->vm_stats[kStatObjects];
        const u32 bytes = group->vm_stats[kStatBytes];
        g_counts = g_counts_unlocked = 0;
        g_go = sem_create();
        KernelThread* a = thr_create(nullptr, allocates_arrays, 0);
        KernelThread* b = thr_create(nullptr, allocates_arrays, 1);
        KCHECK(!is_error_ptr(a) && !is_error_ptr(b) && thr_joinable(a) == 0 &&
               thr_joinable(b) == 0);
        thr_set_priority(a, 10);
        thr_set_priority(b, 10);
        sem_signal(g_go);
        sem_signal(g_go);
        KCHECK(thr_join(a) == 0 && thr_join(b) == 0);
        KCHECK(g_counts == 2 * kEachThread && g_counts_unlocked == 0);
        KCHECK(group->vm_stats[kStatObjects] - objects == 2 * kEachThread);
        KCHECK(group->vm_stats[kStatBytes] - bytes == kEachThread * (16 + 12));
    });
}

TEST(JavaHeap, TheHandleSpaceGrowsWhenItsFreeListRunsOut) {
    run([] {
        // Every array stays reachable (a chain from a static word, the first one included: an
        // unreachable one could outlive the first collection through a stale stack word and be
        // freed by the later one), so the collection that an empty free list runs frees nothing:
        // take every handle, then one more.
        static ObjHandle* chain;
        chain = gc_newObjectArray(vm_objectClass, 1);
        KCHECK(chain);
        gc_collectGarbage(0); // what start left unreachable is free again
        u32 total = vm_stats.handles_total;
        u32 end = gc_handleEnd;
        auto link = [] {
            ObjHandle* a = gc_newObjectArray(vm_objectClass, 1);
            KCHECK(a);
            object_data(a)[0] = ptr_word(chain);
            chain = a;
            return a;
        };
        while (vm_stats.handles_used < total)
            link();
        KCHECK(gc_freeHandleCount() == 0 && gc_handleEnd == end);
        ObjHandle* next = link();
        KCHECK(next && ptr_word(next) == end); // the first handle of the new step
        KCHECK(gc_handleEnd == end + kHandleGrowth);
        KCHECK(vm_stats.handles_total == total + kHandleGrowth / kHandleSize);
        KCHECK(gc_freeHandleCount() == kHandleGrowth / kHandleSize - 1);
        // The new handles come in address order and have mark bits.
        ObjHandle* after = link();
        KCHECK(ptr_word(after) == end + kHandleSize);
        u32 need = vm_stats.handles_total / 32 * 4;
        KCHECK(gc_markBitBytes >= need);
        KCHECK(!gc_setMark(after) && gc_setMark(after) && gc_isMarked(after));
        // No growth while the memory statistics forbid it: 63 free pages or fewer.
        u32 free_pages = vm_stats.free_pages;
        vm_stats.free_pages = 63;
        KCHECK(!gc_growHandleSpace() && gc_handleEnd == end + kHandleGrowth);
        vm_stats.free_pages = free_pages;
        u32 reserved = vm_stats.reserved_pages;
        vm_stats.reserved_pages = vm_stats.total_pages - 4 * (gc_handleEnd - gc_handleStart) / 4096;
        KCHECK(!gc_growHandleSpace());
        vm_stats.reserved_pages = reserved;
        KCHECK(gc_growHandleSpace() && gc_handleEnd == end + 2 * kHandleGrowth);
    });
}

// A large live set: the handle space grows until a collection leaves free as many handles as
// half the live ones, so collections come after allocations in proportion to the live set and
// not after every 16384.
TEST(JavaHeap, ALargeLiveSetGrowsTheFreeHandlesInProportion) {
    run([] {
        gc_collectGarbage(0);
        static ObjHandle* chain;
        chain = nullptr;
        constexpr u32 kLive = 100000;
        for (u32 i = 0; i < kLive; i++) {
            ObjHandle* a = gc_newObjectArray(vm_objectClass, 1);
            KCHECK(a);
            object_data(a)[0] = ptr_word(chain);
            chain = a;
        }
        auto collections = [] { return group_current()->vm_stats[kStatCollections]; };
        auto garbage = [](u32 n) {
            for (u32 i = 0; i < n; i++)
                KCHECK(gc_newArray(kTypeInt, 2));
        };
        garbage(300000); // the handle space grows meanwhile
        u32 before = collections();
        garbage(400000);
        u32 made = collections() - before;
        // 400,000 allocations with at least 50,000 handles free after each collection.
        KCHECK(made >= 1 && made <= 9);
        // Every object of the chain is still there.
        u32 n = 0;
        for (ObjHandle* a = chain; a; a = word_ptr<ObjHandle>(object_data(a)[0]))
            n++;
        KCHECK(n == kLive);
        chain = nullptr;
    });
}

// A program that drops what it allocated between collections needs the same pages again
// after each one: the collections keep them mapped, and give them back once four collections
// found them unused.
TEST(JavaHeap, CollectionsKeepThePagesOfTheLastOnesMapped) {
    run([] {
        gc_collectGarbage(0);
        s32 peak = 0;
        for (u32 round = 0; round < 6; round++) {
            for (u32 i = 0; i < 256; i++) // 1 MB of arrays, unreachable at once
                KCHECK(gc_newArray(kTypeInt, 1000));
            u32 before = vm_stats.free_pages;
            if (vm_stats.heap_bytes > peak) peak = vm_stats.heap_bytes;
            gc_collectGarbage(0);
            KCHECK(round == 0 || vm_stats.free_pages <= before + 4);
        }
        for (u32 round = 0; round < 5; round++)
            gc_collectGarbage(0);
        KCHECK(vm_stats.heap_bytes + s32(768u << 10) <= peak);
    });
}

// The conservative scan of a range of words (stacks, the image's data) marks the handle at
// any position of the range, at the edges of its blocks of words and in its tail, and nothing
// outside it; words near handles (unaligned, past the space) mark nothing.
TEST(JavaHeap, AScannedRangeMarksEveryHandleInsideItAndNothingElse) {
    run([] {
        static u32 words[41];
        static ObjHandle* held[41];
        for (u32 i = 0; i < 41; i++) {
            held[i] = gc_newArray(kTypeInt, 1);
            KCHECK(held[i]);
        }
        struct Case {
            u32 from, to;
        };
        for (Case c : {Case{0, 41}, Case{1, 41}, Case{0, 17}, Case{15, 33}, Case{16, 32},
                       Case{17, 40}, Case{32, 33}, Case{40, 41}}) {
            for (u32 i = 0; i < 41; i++)
                words[i] = i % 5 == 4 ? ptr_word(held[i]) + 4 : ptr_word(held[i]);
            words[20] = gc_handleEnd; // just past the space
            gc_clearMarks();
            gc_beginMarking(false);
            gc_markRange(words + c.from, words + c.to, kGcNativeFrame);
            for (u32 i = 0; i < 41; i++) {
                bool inside = i >= c.from && i < c.to && i % 5 != 4 && i != 20;
                if (gc_isMarked(held[i]) != inside)
                    sim::testing::fail("range %u..%u: word %u marked %d", c.from, c.to, i,
                                       int(gc_isMarked(held[i])));
            }
        }
        gc_clearMarks();
    });
}

TEST(JavaHeap, MarkBitsCoverTheHandleSpaceAndFollowItsSize) {
    run([] {
        KCHECK(gc_newArray(kTypeInt, 0));
        KCHECK(gc_markBitBytes == kMarkInitialBytes);
        // Handle h is bit ((h - start) >> 3) & 31 of word (h - start) >> 8.
        struct Bit {
            u32 offset, word, bit;
        } bits[] = {{0, 0, 0},        {8, 0, 1},
                    {248, 0, 31},     {256, 1, 0},
                    {256 + 40, 1, 5}, {kHandleInitialBytes - 8, kHandleInitialBytes / 256 - 1, 31}};
        u32* words = word_ptr<u32>(gc_markBits);
        gc_clearMarks();
        for (const Bit& b : bits) {
            auto* h = word_ptr<ObjHandle>(gc_handleStart + b.offset);
            KCHECK(!gc_isMarked(h));
            KCHECK(!gc_setMark(h));
            KCHECK(words[b.word] & (1u << b.bit));
        }
        KCHECK(words[0] == (1u | 2u | 0x80000000u));
        gc_clearMarks();
        for (u32 i = 0; i < kHandleInitialBytes / 256; i++)
            KCHECK(words[i] == 0);
        // Sizing: the need rounded up to 8 KB grows the bits; 16 KB or more beyond the need
        // shrinks them to the need + 8 KB; otherwise they stay.
        struct Size {
            u32 handles, mapped_after;
        } sizes[] = {
            {81920, 16u << 10},  // need 10 KB -> 16 KB: as mapped
            {200000, 32u << 10}, // need 24.4 KB -> 32 KB: grown
            {196608, 32u << 10}, // need exactly 24 KB: 32 < 24 + 16, kept
            {65536, 16u << 10},  // need 8 KB: 32 >= 8 + 16, shrunk to 8 + 8
            {8192, 16u << 10},   // need 8 KB: 16 < 8 + 16, kept
            {1, 8u << 10},       // need 0: 16 >= 0 + 16, shrunk to 0 + 8
            {81920, 16u << 10},  // grown back
        };
        for (const Size& z : sizes) {
            KCHECK(gc_growMarkBits(z.handles));
            KCHECK(gc_markBitBytes == z.mapped_after);
            // The mapping follows: the last word of the area can be written.
            words[gc_markBitBytes / 4 - 1] = 0;
        }
    });
}

std::u16string chars_of(const ObjHandle* s) {
    u32 n;
    const u16* c = vm_stringChars(s, &n);
    return std::u16string(reinterpret_cast<const char16_t*>(c), n);
}

TEST(InternTable, OneStringPerTextWhateverItsArray) {
    run([] {
        KCHECK(vm_stringHash(vm_newStringFromUtf8("hello")) == 99162322u);
        KCHECK(vm_stringHash(vm_newStringFromUtf8("")) == 0u);
        KCHECK(vm_stringHash(vm_newStringFromUtf8("Aa")) ==
               vm_stringHash(vm_newStringFromUtf8("BB")));
        const u16 text[] = {'a', 'b', 0xE9, 0};
        ObjHandle* made = vm_newStringFromChars(text, 4);
        KCHECK(made && chars_of(made) == std::u16string(u"ab\u00e9\0", 4) &&
               object_data(made)[1] == 0);

        u32 before = gc_internedCount();
        ObjHandle* first = vm_newStringFromUtf8("intern me");
        ObjHandle* second = vm_newStringFromUtf8("intern me");
        KCHECK(vm_internString(first) == first); // the first of its text is entered itself
        KCHECK(vm_internString(second) == first);
        KCHECK(vm_internString(first) == first);
        // A String over part of a larger array matches by its chars alone.
        ObjHandle* wide = vm_newStringFromUtf8("xxintern mexx");
        object_data(wide)[1] = 2;
        object_data(wide)[2] = 9;
        KCHECK(vm_internString(wide) == first);
        // Same hash, different text: two entries of one bucket.
        ObjHandle* aa = vm_newStringFromUtf8("Aa");
        ObjHandle* bb = vm_newStringFromUtf8("BB");
        KCHECK(vm_internString(aa) == aa && vm_internString(bb) == bb);
        KCHECK(vm_internString(vm_newStringFromUtf8("BB")) == bb);
        // A prefix is not a match.
        ObjHandle* prefix = vm_newStringFromUtf8("intern m");
        KCHECK(vm_internString(prefix) == prefix);
        KCHECK(gc_internedCount() == before + 4);
        // Many Strings, many per bucket: each keeps its canonical object.
        std::vector<ObjHandle*> canon;
        for (int i = 0; i < 5000; i++) {
            char name[16];
            snprintf(name, sizeof name, "s%d", i);
            canon.push_back(vm_internString(vm_newStringFromUtf8(name)));
        }
        for (int i = 0; i < 5000; i++) {
            char name[16];
            snprintf(name, sizeof name, "s%d", i);
            KCHECK(vm_internString(vm_newStringFromUtf8(name)) == canon[i]);
        }
        KCHECK(vm_internString(nullptr) == nullptr);
    });
}

TEST(InternTable, StringsTheCollectorDidNotMarkLeaveTheTable) {
    run([] {
        ObjHandle* kept = vm_internString(vm_newStringFromUtf8("kept"));
        ObjHandle* dropped = vm_internString(vm_newStringFromUtf8("dropped"));
        u32 count = gc_internedCount();
        lock_acquire(&gc_heapLock);
        gc_clearMarks();
        gc_setMark(kept);
        gc_pruneInternTable();
        lock_release(&gc_heapLock);
        KCHECK(gc_internedCount() == 1 && count >= 2);
        KCHECK(vm_internString(vm_newStringFromUtf8("kept")) == kept);
        ObjHandle* again = vm_newStringFromUtf8("dropped");
        KCHECK(vm_internString(again) == again && again != dropped);
    });
}

} // namespace
