// Reflection objects (java/lang/reflect Field, Method and Constructor, whose first words the VM
// fills), the member lists and lookups of a class, classes from signatures and arrays by element
// class.
#include <cstring>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jni/vminterface_reflect.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"

using namespace vmiface;

namespace {

constexpr u16 kMemberMask = 0xfff;
constexpr u32 kSignatureBuffer = 256; // 255 characters and the NUL

ObjHandle* reflect_class(const char* name) {
    return vm_findClass(name, true, true, nullptr, true, nullptr);
}

// An interned String of a name.
ObjHandle* name_string(const char* name) {
    ObjHandle* s = vm_newStringFromUtf8(name);
    if (!s) return nullptr;
    ObjHandle* interned = vm_internString(s);
    if (!interned) vm_throwOutOfMemoryError();
    return interned;
}

// The Class[] of the parameter types of a method descriptor.
ObjHandle* parameter_classes(const char* signature, ObjHandle* context) {
    u32 n = 0;
    for (const char* p = signature + 1; *p && *p != ')';) {
        const char* q = p;
        if (!vm_classFromSignature(&q, context)) return nullptr;
        p = q;
        n++;
    }
    ObjHandle* array = new_array_of(vm_classClass, n);
    if (!array) return nullptr;
    const char* p = signature + 1;
    for (u32 i = 0; i < n; i++)
        object_data(array)[i] = ptr_word(vm_classFromSignature(&p, context));
    return array;
}

// The Class[] of the method's declared exceptions, resolved through its class's pool.
ObjHandle* exception_classes(const VmMethod* m) {
    ObjHandle* clazz = word_ptr<ObjHandle>(m->clazz);
    ObjHandle* array = new_array_of(vm_classClass, m->thrown_count);
    if (!array) return nullptr;
    const u16* thrown = word_ptr<const u16>(m->thrown);
    for (u32 i = 0; i < m->thrown_count; i++) {
        if (!vm_resolveClassEntry(clazz, thrown[i], false)) return nullptr;
        object_data(array)[i] = class_pool(class_of_handle(clazz))[thrown[i]];
    }
    return array;
}

bool is_interface(ObjHandle* clazz) {
    return class_is_interface(clazz);
}
bool is_public(u16 access) {
    return access & kAccPublic;
}
bool is_special(const VmMethod* m) {
    return word_ptr<const char>(m->name)[0] == '<';
}
bool is_constructor(const VmMethod* m) {
    return word_ptr<const char>(m->name) == vm_names.init;
}
ObjHandle* super_of(ObjHandle* clazz) {
    return word_ptr<ObjHandle>(class_of_handle(clazz)->superclass);
}
const VmInterfaceTable* interfaces_of(ObjHandle* clazz) {
    return word_ptr<const VmInterfaceTable>(class_of_handle(clazz)->interface_table);
}

// Walks the members of a list in its order; visit answers false to stop the walk.
template <typename Visit> void each_field(ObjHandle* clazz, s32 kind, Visit visit) {
    if (kind == 1) {
        VmClass* c = class_of_handle(clazz);
        for (u32 i = 0; i < c->field_count; i++)
            if (!visit(&class_fields(c)[i])) return;
        return;
    }
    if (!is_interface(clazz))
        for (ObjHandle* k = clazz; k; k = super_of(k)) {
            VmClass* c = class_of_handle(k);
            for (u32 i = 0; i < c->field_count; i++)
                if (is_public(class_fields(c)[i].access) && !visit(&class_fields(c)[i])) return;
        }
    const VmInterfaceTable* table = interfaces_of(clazz);
    for (u32 e = 0; table && e < table->count; e++) {
        VmClass* c = class_of_handle(word_ptr<ObjHandle>(table->entries[e].interface_class));
        for (u32 i = 0; i < c->field_count; i++)
            if (!visit(&class_fields(c)[i])) return;
    }
}

template <typename Visit> void each_method(ObjHandle* clazz, s32 kind, Visit visit) {
    VmClass* c = class_of_handle(clazz);
    if (kind == 1) {
        for (u32 i = 0; i < c->method_count; i++)
            if (!is_special(&class_methods(c)[i]) && !visit(&class_methods(c)[i])) return;
        return;
    }
    if (is_interface(clazz)) {
        const VmInterfaceTable* table = interfaces_of(clazz);
        for (u32 e = 0; table && e < table->count; e++) {
            VmClass* ic = class_of_handle(word_ptr<ObjHandle>(table->entries[e].interface_class));
            for (u32 i = 0; i < ic->method_count; i++) {
                VmMethod* m = &class_methods(ic)[i];
                if (is_public(m->access) && !is_special(m) && !visit(m)) return;
            }
        }
        return;
    }
    const u32* table = word_ptr<const u32>(c->method_table);
    for (u32 slot = 1; table && slot < c->method_table_size; slot++) {
        auto* m = word_ptr<VmMethod>(table[1 + slot]);
        if (m && is_public(m->access) && !is_special(m) && !visit(m)) return;
    }
    for (ObjHandle* k = clazz; k; k = super_of(k)) {
        VmClass* kc = class_of_handle(k);
        for (u32 i = 0; i < kc->method_count; i++) {
            VmMethod* m = &class_methods(kc)[i];
            if ((m->access & kAccStatic) && is_public(m->access) && !is_special(m) && !visit(m))
                return;
        }
    }
}

template <typename Visit> void each_constructor(ObjHandle* clazz, s32 kind, Visit visit) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (is_constructor(m) && (kind == 1 || is_public(m->access)) && !visit(m)) return;
    }
}

// Member lists need a linked class; primitive classes (and array classes for fields and methods)
// have no members.
bool prepare(ObjHandle* clazz, s32 kind, const char* kind_error, bool* empty) {
    *empty = is_primitive_class(clazz);
    if (kind != 0 && kind != 1) {
        vm_throwInternalError(kind_error);
        return false;
    }
    if (*empty) return true;
    return vm_ensureClassLinked(clazz);
}

// The parameters of the descriptor are exactly the classes of the array (null: none).
bool same_parameters(const VmMethod* m, ObjHandle* types, bool* failed) {
    u32 n = types ? handle_array_length(types) : 0;
    const char* p = word_ptr<const char>(m->signature) + 1;
    ObjHandle* context = word_ptr<ObjHandle>(m->clazz);
    u32 i = 0;
    for (; *p && *p != ')'; i++) {
        ObjHandle* c = vm_classFromSignature(&p, context);
        if (!c) {
            *failed = true;
            return false;
        }
        if (i >= n || word_ptr<ObjHandle>(object_data(types)[i]) != c) return false;
    }
    return i == n;
}

const char* interned_name(ObjHandle* string) {
    char buffer[kSignatureBuffer];
    vm_stringToUtf8(string, buffer, sizeof buffer);
    return util_lookupUtf8(buffer);
}

} // namespace

ObjHandle* vmiface::new_reflect_field(VmField* f) {
    ObjHandle* declaring = word_ptr<ObjHandle>(f->clazz);
    ObjHandle* clazz = reflect_class("java/lang/reflect/Field");
    if (!clazz) return nullptr;
    const char* p = word_ptr<const char>(f->signature);
    ObjHandle* type = vm_classFromSignature(&p, declaring);
    ObjHandle* name = type ? name_string(word_ptr<const char>(f->name)) : nullptr;
    ObjHandle* object = name ? gc_newObject(clazz) : nullptr;
    if (!object) return name ? static_cast<ObjHandle*>(vm_throwOutOfMemoryError()) : nullptr;
    u32* w = object_data(object);
    w[kFieldClass] = ptr_word(declaring);
    w[kFieldSlot] = u32(f - class_fields(class_of_handle(declaring)));
    w[kFieldName] = ptr_word(name);
    w[kFieldType] = ptr_word(type);
    w[kFieldModifiers] = f->access & kMemberMask;
    return object;
}

ObjHandle* vmiface::new_reflect_method(VmMethod* m) {
    ObjHandle* declaring = word_ptr<ObjHandle>(m->clazz);
    const char* signature = word_ptr<const char>(m->signature);
    u32 slot = u32(m - class_methods(class_of_handle(declaring)));
    ObjHandle* parameters = parameter_classes(signature, declaring);
    ObjHandle* exceptions = parameters ? exception_classes(m) : nullptr;
    if (!exceptions) return nullptr;
    if (is_constructor(m)) {
        ObjHandle* clazz = reflect_class("java/lang/reflect/Constructor");
        ObjHandle* object = clazz ? gc_newObject(clazz) : nullptr;
        if (!object) return clazz ? static_cast<ObjHandle*>(vm_throwOutOfMemoryError()) : nullptr;
        u32* w = object_data(object);
        w[kConstructorClass] = ptr_word(declaring);
        w[kConstructorSlot] = slot;
        w[kConstructorParameters] = ptr_word(parameters);
        w[kConstructorExceptions] = ptr_word(exceptions);
        w[kConstructorModifiers] = m->access & kMemberMask;
        return object;
    }
    ObjHandle* clazz = reflect_class("java/lang/reflect/Method");
    const char* result = strchr(signature, ')') + 1;
    ObjHandle* returned = clazz ? vm_classFromSignature(&result, declaring) : nullptr;
    ObjHandle* name = returned ? name_string(word_ptr<const char>(m->name)) : nullptr;
    ObjHandle* object = name ? gc_newObject(clazz) : nullptr;
    if (!object) return name ? static_cast<ObjHandle*>(vm_throwOutOfMemoryError()) : nullptr;
    u32* w = object_data(object);
    w[kMethodClass] = ptr_word(declaring);
    w[kMethodSlot] = slot;
    w[kMethodName] = ptr_word(name);
    w[kMethodReturnType] = ptr_word(returned);
    w[kMethodParameters] = ptr_word(parameters);
    w[kMethodExceptions] = ptr_word(exceptions);
    w[kMethodModifiers] = m->access & kMemberMask;
    return object;
}

VmField* vmiface::field_of_reflect(ObjHandle* field) {
    const u32* w = object_data(field);
    auto* declaring = word_ptr<ObjHandle>(w[kFieldClass]);
    if (!declaring || w[kFieldSlot] >= class_of_handle(declaring)->field_count) return nullptr;
    return &class_fields(class_of_handle(declaring))[w[kFieldSlot]];
}

VmMethod* vmiface::method_of_reflect(ObjHandle* method) {
    const u32* w = object_data(method);
    auto* declaring = word_ptr<ObjHandle>(w[kMethodClass]);
    if (!declaring || w[kMethodSlot] >= class_of_handle(declaring)->method_count) return nullptr;
    return &class_methods(class_of_handle(declaring))[w[kMethodSlot]];
}

ObjHandle* vm_newReflectField(VmField* field) {
    return new_reflect_field(field);
}
ObjHandle* vm_newReflectMethod(VmMethod* method) {
    return new_reflect_method(method);
}
ObjHandle* vm_newReflectConstructor(VmMethod* method) {
    return new_reflect_method(method);
}
VmField* vm_fieldFromReflect(ObjHandle* field) {
    return field ? field_of_reflect(field) : nullptr;
}
VmMethod* vm_methodFromReflect(ObjHandle* method) {
    return method ? method_of_reflect(method) : nullptr;
}

JRef vm_classGetFields(ExecEnv* env, JRef ref, s32 kind) {
    ObjHandle* clazz = required(ref);
    bool empty;
    if (!clazz || !prepare(clazz, kind, "illegal member kind", &empty)) return nullptr;
    ObjHandle* field_class = reflect_class("java/lang/reflect/Field");
    if (!field_class) return nullptr;
    empty = empty || is_array_class(clazz);
    u32 n = 0;
    if (!empty) each_field(clazz, kind, [&](VmField*) { return ++n, true; });
    ObjHandle* array = new_array_of(field_class, n);
    if (!array) return nullptr;
    u32 at = 0;
    if (!empty)
        each_field(clazz, kind, [&](VmField* f) {
            ObjHandle* object = new_reflect_field(f);
            if (!object) return false;
            object_data(array)[at++] = ptr_word(object);
            return true;
        });
    return vm_exceptionPending() ? nullptr : local(env, array);
}

JRef vm_classGetMethods(ExecEnv* env, JRef ref, s32 kind) {
    ObjHandle* clazz = required(ref);
    bool empty;
    if (!clazz || !prepare(clazz, kind, "reflect methods", &empty)) return nullptr;
    ObjHandle* method_class = reflect_class("java/lang/reflect/Method");
    if (!method_class) return nullptr;
    empty = empty || is_array_class(clazz);
    u32 n = 0;
    if (!empty) each_method(clazz, kind, [&](VmMethod*) { return ++n, true; });
    ObjHandle* array = new_array_of(method_class, n);
    if (!array) return nullptr;
    u32 at = 0;
    if (!empty)
        each_method(clazz, kind, [&](VmMethod* m) {
            ObjHandle* object = new_reflect_method(m);
            if (!object) return false;
            object_data(array)[at++] = ptr_word(object);
            return true;
        });
    return vm_exceptionPending() ? nullptr : local(env, array);
}

JRef vm_classGetConstructors(ExecEnv* env, JRef ref, s32 kind) {
    ObjHandle* clazz = required(ref);
    bool empty;
    if (!clazz || !prepare(clazz, kind, "reflect methods", &empty)) return nullptr;
    ObjHandle* constructor_class = reflect_class("java/lang/reflect/Constructor");
    if (!constructor_class) return nullptr;
    u32 n = 0;
    if (!empty) each_constructor(clazz, kind, [&](VmMethod*) { return ++n, true; });
    ObjHandle* array = new_array_of(constructor_class, n);
    if (!array) return nullptr;
    u32 at = 0;
    if (!empty)
        each_constructor(clazz, kind, [&](VmMethod* m) {
            ObjHandle* object = new_reflect_method(m);
            if (!object) return false;
            object_data(array)[at++] = ptr_word(object);
            return true;
        });
    return vm_exceptionPending() ? nullptr : local(env, array);
}

JRef vm_classGetField(ExecEnv* env, JRef ref, JRef name_ref, s32 kind) {
    ObjHandle* clazz = required(ref);
    ObjHandle* name = clazz ? required(name_ref) : nullptr;
    bool empty;
    if (!name || !prepare(clazz, kind, "illegal member kind", &empty)) return nullptr;
    const char* wanted = interned_name(name);
    VmField* found = nullptr;
    if (wanted && !empty && !is_array_class(clazz))
        each_field(clazz, kind, [&](VmField* f) {
            if (word_ptr<const char>(f->name) != wanted) return true;
            found = f;
            return false;
        });
    if (!found) {
        char text[kSignatureBuffer];
        vm_throwNoSuchFieldException(vm_stringToUtf8(name, text, sizeof text));
        return nullptr;
    }
    return local(env, new_reflect_field(found));
}

JRef vm_classGetMethod(ExecEnv* env, JRef ref, JRef name_ref, JRef types_ref, s32 kind) {
    ObjHandle* clazz = required(ref);
    ObjHandle* name = clazz ? required(name_ref) : nullptr;
    bool empty;
    if (!name || !prepare(clazz, kind, "reflect methods", &empty)) return nullptr;
    const char* wanted = interned_name(name);
    ObjHandle* types = ref_handle(types_ref);
    VmMethod* found = nullptr;
    bool failed = false;
    if (wanted && !empty && !is_array_class(clazz))
        each_method(clazz, kind, [&](VmMethod* m) {
            if (word_ptr<const char>(m->name) != wanted) return true;
            if (!same_parameters(m, types, &failed)) return !failed;
            found = m;
            return false;
        });
    if (failed) return nullptr;
    if (!found) {
        char text[kSignatureBuffer];
        vm_throwNoSuchMethodException(vm_stringToUtf8(name, text, sizeof text));
        return nullptr;
    }
    return local(env, new_reflect_method(found));
}

JRef vm_classGetConstructor(ExecEnv* env, JRef ref, JRef types_ref, s32 kind) {
    ObjHandle* clazz = required(ref);
    bool empty;
    if (!clazz || !prepare(clazz, kind, "reflect methods", &empty)) return nullptr;
    ObjHandle* types = ref_handle(types_ref);
    VmMethod* found = nullptr;
    bool failed = false;
    if (!empty)
        each_constructor(clazz, kind, [&](VmMethod* m) {
            if (!same_parameters(m, types, &failed)) return !failed;
            found = m;
            return false;
        });
    if (failed) return nullptr;
    if (!found) {
        vm_throwNoSuchMethodException("<init>");
        return nullptr;
    }
    return local(env, new_reflect_method(found));
}

ObjHandle* vm_classFromSignature(const char** position, ObjHandle* context) {
    const char* p = *position;
    static const char kLetters[] = "BCDFIJSVZ";
    static const char* const kPrimitive[] = {"byte", "char",  "double", "float",  "int",
                                             "long", "short", "void",   "boolean"};
    const char* letter = *p ? strchr(kLetters, *p) : nullptr;
    if (letter) {
        *position = p + 1;
        return vm_findPrimitiveClass(kPrimitive[letter - kLetters]);
    }
    const char* start = p;
    while (*p == '[')
        p++;
    const char* end;
    if (*p == 'L') {
        end = strchr(p, ';');
        if (!end) {
            vm_throwNoClassDefFoundError(start);
            return nullptr;
        }
        end++;
    } else if (p != start && *p && strchr("BCDFIJSZ", *p)) {
        end = p + 1;
    } else {
        vm_throwNoClassDefFoundError(start);
        return nullptr;
    }
    // The name looked up: the class name of an L form, the whole descriptor of an array.
    const char* from = start == p ? p + 1 : start;
    const char* to = start == p ? end - 1 : end;
    if (u32(to - from) >= kSignatureBuffer) {
        vm_throwInternalError("signature overflow");
        return nullptr;
    }
    char name[kSignatureBuffer];
    u32 n = 0;
    for (const char* c = from; c < to; c++)
        name[n++] = *c == '.' ? '/' : *c;
    name[n] = 0;
    *position = end;
    ObjHandle* loader = context ? class_loader(context) : nullptr;
    ObjHandle* domain =
        context ? word_ptr<ObjHandle>(class_of_handle(context)->protection_domain) : nullptr;
    return vm_findClass(name, false, false, loader, true, domain);
}

JRef vm_newArrayOfClass(ExecEnv* env, JRef element_ref, s32 length) {
    ObjHandle* element = required(element_ref);
    if (!element) return nullptr;
    if (length < 0) {
        vm_throwNegativeArraySizeException();
        return nullptr;
    }
    ObjHandle* array;
    if (is_primitive_class(element)) {
        u32 type = class_of_handle(element)->type_code;
        if (type < kTypeBoolean || type > kTypeLong) {
            vm_throwIllegalArgumentException(nullptr);
            return nullptr;
        }
        array = gc_newArray(type, u32(length));
    } else {
        array = gc_newObjectArray(element, length);
    }
    if (!array) return static_cast<JRef>(vm_throwOutOfMemoryError());
    return local(env, array);
}
