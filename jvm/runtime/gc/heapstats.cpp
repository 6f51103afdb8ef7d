// The Java heap's statistics for Java: per loaded class its instances and their bytes, per array
// element type the arrays and their total length, as rows of com/veltra/os/memTableStat (the
// array rows, com/veltra/os/memArrayStat, first, then one com/veltra/os/memObjectStat per class).
// The rows are made first and filled under the heap lock and the class-table lock (in the
// collector's order), so that nothing is allocated while the handle space is walked.
#include <algorithm>
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/javacall.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kFirstArrayType = kTypeObject; // rows for element types 2 to 11
constexpr u32 kArrayRows = kTypeLong - kTypeObject + 1;
// Instance words of the rows.
constexpr u32 kRowCount = 0, kRowSize = 1, kRowKey = 2;

ObjHandle* boot_class(const char* name) {
    return vm_findClass(name, true, true, nullptr, true, nullptr);
}

u32 loaded_class_count() {
    lock_acquire(&vm_classTableLock);
    u32 count = 0;
    vm_allClasses(&count);
    lock_release(&vm_classTableLock);
    return count;
}

// New rows of row_class in elements from to to of the array; false with OutOfMemoryError pending.
bool fill_rows(ObjHandle* array, u32 from, u32 to, ObjHandle* row_class) {
    for (u32 i = from; i < to; i++) {
        ObjHandle* row = gc_newObject(row_class);
        if (!row) return false;
        object_data(array)[i] = ptr_word(row);
    }
    return true;
}

s32 find_class(const u32* sorted, u32 count, u32 clazz) {
    u32 lo = 0, hi = count;
    while (lo < hi) {
        u32 mid = (lo + hi) / 2;
        if (sorted[mid] == clazz) return s32(mid);
        if (sorted[mid] < clazz)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

u32* row_words(ObjHandle* array, u32 i) {
    return object_data(word_ptr<ObjHandle>(object_data(array)[i]));
}

// Under the locks: the loaded classes (at most room of them) by address into the rows after the
// array rows, and the counts of the handle space. Answers the number of classes, or room + 1
// when more are loaded than there is room for; 0 leaves the rows untouched when the table for
// sorting cannot be had.
u32 count_heap(ObjHandle* rows, u32 room, bool* no_memory) {
    lock_acquire(&gc_heapLock);
    lock_acquire(&vm_classTableLock);
    u32 count = 0;
    ObjHandle* const* all = vm_allClasses(&count);
    u32 answer = count;
    if (count <= room) {
        auto* sorted = static_cast<u32*>(emalloc(4 * (count ? count : 1)));
        if (is_error_ptr(sorted)) {
            *no_memory = true;
        } else {
            for (u32 i = 0; i < count; i++)
                sorted[i] = ptr_word(all[i]);
            std::sort(sorted, sorted + count);
            for (u32 i = 0; i < count; i++)
                row_words(rows, kArrayRows + i)[kRowKey] = sorted[i];
            gc_forEachHandle([&](ObjHandle* h) {
                if (!h->data || !h->method_table) return;
                u32 info = h->method_table;
                if (u32 type = info & 0x1F) {
                    if (type < kFirstArrayType || type >= kFirstArrayType + kArrayRows) return;
                    u32* row = row_words(rows, type - kFirstArrayType);
                    row[kRowCount]++;
                    row[kRowSize] += info >> 5;
                    return;
                }
                // word 0 of the method table is the class (null in a table still being made)
                u32 clazz = word_ptr<u32>(info)[0];
                s32 at = clazz ? find_class(sorted, count, clazz) : -1;
                if (at < 0) return;
                u32* row = row_words(rows, kArrayRows + u32(at));
                row[kRowCount]++;
                row[kRowSize] += class_of_handle(word_ptr<ObjHandle>(clazz))->instance_size;
            });
            efree(sorted);
        }
    } else {
        answer = room + 1;
    }
    lock_release(&vm_classTableLock);
    lock_release(&gc_heapLock);
    return answer;
}

// The statistics, in a local frame of the caller's that keeps the rows alive while more are made.
ObjHandle* statistics(ExecEnv* env, ObjHandle* table_class, ObjHandle* array_class,
                      ObjHandle* object_class) {
    // Classes loaded while the rows are made leave too few rows: make them again, with room.
    for (u32 room = loaded_class_count() + 16;; room *= 2) {
        ObjHandle* rows = gc_newObjectArray(table_class, s32(kArrayRows + room));
        if (rows && env && !vm_newLocalRef(env, rows)) return nullptr;
        if (!rows || !fill_rows(rows, 0, kArrayRows, array_class) ||
            !fill_rows(rows, kArrayRows, kArrayRows + room, object_class)) {
            if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
            return nullptr;
        }
        for (u32 i = 0; i < kArrayRows; i++)
            row_words(rows, i)[kRowKey] = kFirstArrayType + i;
        bool no_memory = false;
        u32 classes = count_heap(rows, room, &no_memory);
        if (no_memory) {
            vm_throwOutOfMemoryError();
            return nullptr;
        }
        if (classes > room) continue;
        // Exactly one row per class: the filled rows into an array of that length.
        ObjHandle* result = gc_newObjectArray(table_class, s32(kArrayRows + classes));
        if (!result) {
            if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
            return nullptr;
        }
        memcpy(object_data(result), object_data(rows), 4 * (kArrayRows + classes));
        return result;
    }
}

} // namespace

ObjHandle* gc_heapStatistics() {
    ObjHandle* table_class = boot_class("com/veltra/os/memTableStat");
    ObjHandle* array_class = table_class ? boot_class("com/veltra/os/memArrayStat") : nullptr;
    ObjHandle* object_class = array_class ? boot_class("com/veltra/os/memObjectStat") : nullptr;
    if (!object_class) return nullptr;
    ExecEnv* env = vm_currentEnv();
    if (env && !vm_pushLocalFrame(env, 4)) return nullptr;
    ObjHandle* result = statistics(env, table_class, array_class, object_class);
    if (env) vm_popLocalFrame(env, nullptr);
    return result;
}
