// Provisional Java heap and thread deferral, until the collector's heap and Java threads exist.
// Everything here sits behind their own names (gc.h, jthread.h) and is replaced in place when
// they land:
// - objects: a kernel-heap handle and a zero-filled kernel-heap block per object (monitor word,
//   then the data); nothing is ever collected; Strings are interned in a plain list;
// - deferral only counts.
#include <cstdarg>
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/lock.h"
#include "ruda/port/heap.h"
#include "ruda/port/print.h"

namespace {

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

ObjHandle* bind_handle(u32 info, void* data) {
    auto* h = static_cast<ObjHandle*>(emalloc(sizeof(ObjHandle)));
    if (failed(h)) return nullptr;
    h->data = ptr_word(data);
    h->method_table = info;
    return h;
}

// Zero-filled storage of size bytes behind a monitor word; null when there is none.
void* new_storage(u32 size) {
    auto* block = static_cast<u32*>(emallocz(size + 4));
    if (failed(block)) return nullptr;
    return block + 1;
}

struct InternedString {
    InternedString* next;
    ObjHandle* string;
};
InternedString* interned_strings;
LockWord intern_lock;

bool same_chars(ObjHandle* a, ObjHandle* b) {
    u32 n1, n2;
    const u16* c1 = vm_stringChars(a, &n1);
    const u16* c2 = vm_stringChars(b, &n2);
    return n1 == n2 && (n1 == 0 || memcmp(c1, c2, n1 * 2) == 0);
}

} // namespace

ObjHandle* gc_newObject(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    void* data = new_storage(c->instance_size);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(c->method_table, data);
    if (!h) efree(static_cast<u32*>(data) - 1);
    return h;
}

ObjHandle* gc_newArray(u32 type, u32 length) {
    if (length >= kMaxArrayLength || type < kTypeObject || type > kTypeLong || type == 3)
        return nullptr;
    u32 size = type == kTypeObject ? (length + 1) * 4 : length << (type & 3);
    void* data = new_storage(size);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(length << 5 | type, data);
    if (!h) efree(static_cast<u32*>(data) - 1);
    return h;
}

ObjHandle* gc_newObjectArray(ObjHandle* element_class, s32 length) {
    if (length < 0) return nullptr;
    ObjHandle* h = gc_newArray(kTypeObject, u32(length));
    if (h) object_data(h)[length] = ptr_word(element_class);
    return h;
}

ObjHandle* gc_newClassBlock() {
    void* data = new_storage(kClassBlockSize);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(0, data);
    if (!h) {
        efree(static_cast<u32*>(data) - 1);
        return nullptr;
    }
    class_of_handle(h)->self = ptr_word(h);
    if (vm_classClass) h->method_table = class_of_handle(vm_classClass)->method_table;
    return h;
}

bool vm_deferAsync(ExecEnv* env) {
    if (env) env->defer_count++;
    return vm_exceptionPending();
}

bool vm_allowAsync(ExecEnv* env) {
    if (env && env->defer_count) env->defer_count--;
    return vm_exceptionPending();
}

ObjHandle* vm_internString(ObjHandle* string) {
    lock_acquire(&intern_lock);
    for (InternedString* s = interned_strings; s; s = s->next)
        if (same_chars(s->string, string)) {
            lock_release(&intern_lock);
            return s->string;
        }
    auto* entry = static_cast<InternedString*>(emalloc(sizeof(InternedString)));
    if (failed(entry)) {
        lock_release(&intern_lock);
        return nullptr;
    }
    *entry = {interned_strings, string};
    interned_strings = entry;
    lock_release(&intern_lock);
    return string;
}
