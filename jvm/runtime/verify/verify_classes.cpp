// Class numbers of one verification, type words from descriptors, and the type merge.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/verify/verify_context.h"
#include "ruda/port/mem/heap.h"

namespace verify {

namespace {

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

ClassEntry* entry_of(Context* x, u32 number) {
    return &x->segments[number / kSegmentEntries][number % kSegmentEntries];
}

ObjHandle* super_of(ObjHandle* clazz) {
    return word_ptr<ObjHandle>(class_of_handle(clazz)->superclass);
}

u32 depth_of(ObjHandle* clazz) {
    u32 depth = 0;
    for (ObjHandle* c = super_of(clazz); c; c = super_of(c))
        depth++;
    return depth;
}

Type type_of_class(Context* x, ObjHandle* clazz) {
    const char* name = class_name(clazz);
    return object_type(class_number(x, name, u32(strlen(name))));
}

bool is_class(Type t, u32 number) {
    return t == object_type(number);
}

// Two plain class types, neither null nor java/lang/Object.
Type merge_classes(Context* x, Type v, Type t, bool assignment) {
    ObjHandle* tc = class_of(x, type_extra(t));
    if (class_is_interface(tc)) return assignment ? t : object_type(x->object_n);
    ObjHandle* vc = class_of(x, type_extra(v));
    if (class_is_interface(vc)) return object_type(x->object_n);
    if (assignment) {
        const char* target = class_name(tc);
        for (ObjHandle* c = super_of(vc); c; c = super_of(c))
            if (!strcmp(class_name(c), target)) return t;
        return object_type(x->object_n);
    }
    // The nearest common superclass: even out the depths, then climb together.
    u32 dv = depth_of(vc), dt = depth_of(tc);
    ObjHandle* a = vc;
    ObjHandle* b = tc;
    for (; dv > dt; dv--)
        a = super_of(a);
    for (; dt > dv; dt--)
        b = super_of(b);
    while (a && b && strcmp(class_name(a), class_name(b)) != 0) {
        a = super_of(a);
        b = super_of(b);
    }
    if (!a || !b) return object_type(x->object_n);
    if (!strcmp(class_name(a), class_name(vc))) return v;
    if (!strcmp(class_name(a), class_name(tc))) return t;
    return type_of_class(x, a);
}

// An array of a primitive element counts as an array of java/lang/Object with one dimension less.
Type objectify(Context* x, Type t) {
    if (type_dimensions(t) && type_item(t) != kItemObject)
        return make_type(kItemObject, type_dimensions(t) - 1, x->object_n);
    return t;
}

} // namespace

u16 class_number(Context* x, const char* name, u32 length) {
    u32 hash = 0;
    for (u32 i = 0; i < length; i++)
        hash = hash * 37 + u8(name[i]);
    u16* bucket = &x->buckets[hash % kClassBuckets];
    for (u32 n = *bucket; n; n = entry_of(x, n)->next) {
        ClassEntry* e = entry_of(x, n);
        if (e->hash == hash && !strncmp(e->name, name, length) && e->name[length] == 0)
            return u16(n);
    }
    if (x->class_count >= kMaxClassNumber)
        fail(x, "Exceeded verifier's limit of 65535 referred classes");
    u32 n = x->class_count + 1;
    ClassEntry*& segment = x->segments[n / kSegmentEntries];
    if (!segment) {
        segment = static_cast<ClassEntry*>(emallocz(kSegmentEntries * sizeof(ClassEntry)));
        if (failed(segment)) {
            segment = nullptr;
            fail_out_of_memory(x);
        }
    }
    char* copy = static_cast<char*>(emalloc(length + 1));
    if (failed(copy)) fail_out_of_memory(x);
    memcpy(copy, name, length);
    copy[length] = 0;
    ClassEntry* e = entry_of(x, n);
    *e = {copy, hash, nullptr, *bucket};
    *bucket = u16(n);
    x->class_count = n;
    return u16(n);
}

const char* class_name_of(Context* x, u32 number) {
    return entry_of(x, number)->name;
}

ObjHandle* class_of(Context* x, u32 number) {
    ClassEntry* e = entry_of(x, number);
    if (e->clazz) return ref_handle(e->clazz);
    VmClass* c = class_of_handle(x->clazz);
    ObjHandle* found = vm_findClass(e->name, false, false, word_ptr<ObjHandle>(c->loader), true,
                                    word_ptr<ObjHandle>(c->protection_domain));
    if (!found) fail(x, "Cannot find class %s", e->name);
    set_class_of(x, number, found);
    return found;
}

void set_class_of(Context* x, u32 number, ObjHandle* clazz) {
    ClassEntry* e = entry_of(x, number);
    if (e->clazz) return;
    e->clazz = vm_newGlobalRef(clazz);
    if (!e->clazz) fail_out_of_memory(x);
}

void free_class_numbers(Context* x) {
    for (u32 n = 1; n <= x->class_count; n++) {
        ClassEntry* e = entry_of(x, n);
        efree(e->name);
        if (e->clazz) vm_deleteGlobalRef(e->clazz);
    }
    for (ClassEntry*& segment : x->segments)
        if (segment) {
            efree(segment);
            segment = nullptr;
        }
    x->class_count = 0;
}

Type descriptor_type(Context* x, const char** at, const char* end, bool allow_void) {
    const char* p = *at;
    u32 dimensions = 0;
    while (p < end && *p == '[') {
        dimensions++;
        p++;
    }
    if (dimensions > kMaxDimensions) fail(x, "Array with too many dimensions");
    if (p >= end) return kBogus;
    u32 item, extra = 0;
    switch (*p++) {
    case 'I':
        item = kItemInt;
        break;
    case 'F':
        item = kItemFloat;
        break;
    case 'J':
        item = kItemLong;
        break;
    case 'D':
        item = kItemDouble;
        break;
    case 'B':
    case 'Z':
        item = dimensions ? kItemByte : kItemInt;
        break;
    case 'S':
        item = dimensions ? kItemShort : kItemInt;
        break;
    case 'C':
        item = dimensions ? kItemChar : kItemInt;
        break;
    case 'V':
        if (dimensions || !allow_void) return kBogus;
        *at = p;
        return kVoid;
    case 'L': {
        const char* semi = static_cast<const char*>(memchr(p, ';', u32(end - p)));
        if (!semi || semi == p) return kBogus;
        item = kItemObject;
        extra = class_number(x, p, u32(semi - p));
        p = semi + 1;
        break;
    }
    default:
        return kBogus;
    }
    *at = p;
    return make_type(item, dimensions, extra);
}

Type class_name_type(Context* x, const char* name) {
    u32 length = u32(strlen(name));
    if (length == 0) return kBogus;
    if (name[0] != '[') return object_type(class_number(x, name, length));
    const char* p = name;
    Type t = descriptor_type(x, &p, name + length, false);
    return p == name + length ? t : kBogus;
}

Type element_type(Type t) {
    if (t == kNull) return kNull;
    u32 dimensions = type_dimensions(t);
    if (!dimensions) return kBogus;
    u32 item = type_item(t);
    if (dimensions == 1 && (item == kItemByte || item == kItemShort || item == kItemChar))
        return kInt;
    return make_type(item, dimensions - 1, type_extra(t));
}

Type vm_mergeTypes(Context* x, Type v, Type t, bool assignment) {
    if (v == t) return v;
    if (!is_reference(v) || !is_reference(t)) return kBogus;
    if (v == kNull) return t;
    if (t == kNull) return v;
    Type object = object_type(x->object_n);
    if (t == object) return t;
    if (v == object) {
        if (assignment && type_dimensions(t) == 0 && class_is_interface(class_of(x, type_extra(t))))
            return t;
        return object;
    }
    if (type_dimensions(v) || type_dimensions(t)) {
        if (is_class(t, x->cloneable_n) || is_class(t, x->serializable_n)) return t;
        if (is_class(v, x->cloneable_n) || is_class(v, x->serializable_n)) return v;
        Type v1 = objectify(x, v), t1 = objectify(x, t);
        u32 dv = type_dimensions(v1), dt = type_dimensions(t1);
        if (dv == dt) {
            Type merged = vm_mergeTypes(x, make_type(type_item(v1), 0, type_extra(v1)),
                                        make_type(type_item(t1), 0, type_extra(t1)), assignment);
            if (merged == kBogus) return kBogus;
            return make_type(type_item(merged), type_dimensions(merged) + dv, type_extra(merged));
        }
        return make_type(kItemObject, dv < dt ? dv : dt, x->object_n);
    }
    return merge_classes(x, v, t, assignment);
}

} // namespace verify
