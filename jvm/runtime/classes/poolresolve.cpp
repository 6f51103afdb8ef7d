// Constant-pool resolution: lookups and allocations run without the pool lock; the value is
// published under it only when no other thread published first, so every thread sees one value.
#include "jvm/runtime/classes/poolresolve.h"

#include <cstring>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/util/utf8.h"

LockWord vm_poolLock;

namespace {

constexpr u32 kMessageSize = 256;

// The class whose pool this is: word 0 points to the tags, and every defined class's own Class
// entry is resolved to itself; the builder's pools are found from the class, so callers pass it.
ObjHandle* loader_of(ObjHandle* clazz) {
    return clazz ? class_loader(clazz) : nullptr;
}

bool publish(u32* pool, u32 index, u32 value) {
    lock_acquire(&vm_poolLock);
    u8* tag = &pool_tags(pool)[index];
    if (!(*tag & kPoolResolved)) {
        pool[index] = value;
        *tag |= kPoolResolved;
    }
    lock_release(&vm_poolLock);
    return true;
}

// API visibility of an item of a boot class, seen from a class-loader-defined class.
bool api_visible(u16 flags) {
    if ((vm_processFlags() & 0x60) == 0x20) return flags & kAccApiVisible;
    return !(flags & kAccApiHidden);
}

bool same_domain_and_loader(ObjHandle* a, ObjHandle* b) {
    return class_of_handle(a)->protection_domain == class_of_handle(b)->protection_domain &&
           class_of_handle(a)->loader == class_of_handle(b)->loader;
}

void dotted(const char* name, char* buffer, u32 size) {
    vm_slashesToDots(name, buffer, size);
}

bool resolve_class(ObjHandle* accessing, u32* pool, u32 index) {
    const char* name = word_ptr<const char>(pool[pool[index]]);
    ObjHandle* domain =
        accessing ? word_ptr<ObjHandle>(class_of_handle(accessing)->protection_domain) : nullptr;
    ObjHandle* clazz = vm_findClass(name, false, false, loader_of(accessing), true, domain);
    if (!clazz) return false;
    if (!vm_isClassAccessible(accessing, clazz, true)) {
        vm_throwByClassName(nullptr, "java/lang/IllegalAccessError",
                            "try to access class %s from class %s", name,
                            accessing ? class_name(accessing) : "");
        return false;
    }
    return publish(pool, index, ptr_word(clazz));
}

bool resolve_string(u32* pool, u32 index) {
    const char* text = word_ptr<const char>(pool[pool[index]]);
    ObjHandle* string = vm_newStringFromUtf8(text);
    if (!string) return false;
    ObjHandle* canonical = vm_internString(string);
    if (!canonical) {
        vm_throwOutOfMemoryError();
        return false;
    }
    return publish(pool, index, ptr_word(canonical));
}

bool resolve_member(ObjHandle* accessing, u32* pool, u32 index, u8 tag) {
    u32 class_index = pool[index] >> 16;
    u32 name_and_type = pool[index] & 0xFFFF;
    if (!vm_resolvePoolEntry(accessing, pool, class_index)) return false;
    auto* clazz = word_ptr<ObjHandle>(pool[class_index]);
    if (!vm_ensureClassLinked(clazz)) return false;
    const char* name = word_ptr<const char>(pool[pool[name_and_type] >> 16]);
    const char* signature = word_ptr<const char>(pool[pool[name_and_type] & 0xFFFF]);
    void* member = vm_findMember(tag, accessing, clazz, name, signature);
    if (!member) return false;
    // The member's class: the first word of both records.
    auto* owner = word_ptr<ObjHandle>(*static_cast<u32*>(member));
    if (!vm_checkSignatureLoaders(signature, loader_of(accessing), class_loader(owner)))
        return false;
    return publish(pool, index, ptr_word(member));
}

VmMethod* declared_method(ObjHandle* clazz, const char* name, const char* signature) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (word_ptr<const char>(m->name) == name &&
            word_ptr<const char>(m->signature) == signature)
            return m;
    }
    return nullptr;
}

void no_such_method(ObjHandle* clazz, const char* name, const char* signature) {
    char buffer[kMessageSize];
    dotted(class_name(clazz), buffer, sizeof buffer);
    vm_throwByClassName(nullptr, "java/lang/NoSuchMethodError", "%s: method %s%s not found", buffer,
                        name ? name : "", signature ? signature : "");
}

// The "<init>" rule, the access check and the not-found error of a Method reference.
VmMethod* checked_method(VmMethod* m, ObjHandle* accessing, ObjHandle* searched, const char* name,
                         const char* signature) {
    if (m && m->name == ptr_word(vm_names.init) && word_ptr<ObjHandle>(m->clazz) != searched)
        m = nullptr;
    if (!m) {
        no_such_method(searched, name, signature);
        return nullptr;
    }
    auto* owner = word_ptr<ObjHandle>(m->clazz);
    if (!vm_isMemberAccessible(accessing, owner, searched, m->access, true, false)) {
        vm_throwByClassName(nullptr, "java/lang/IllegalAccessError",
                            "try to access method %s.%s%s from class %s", class_name(owner), name,
                            signature, accessing ? class_name(accessing) : "");
        return nullptr;
    }
    return m;
}

VmMethod* find_method(ObjHandle* accessing, ObjHandle* clazz, const char* name,
                      const char* signature) {
    if (class_is_interface(clazz)) {
        vm_throwIncompatibleClassChangeError(nullptr);
        return nullptr;
    }
    VmMethod* found = nullptr;
    if (name && signature) {
        for (ObjHandle* c = clazz; c && !found;
             c = word_ptr<ObjHandle>(class_of_handle(c)->superclass))
            found = declared_method(c, name, signature);
        VmClass* c = class_of_handle(clazz);
        auto* table = word_ptr<u32>(c->method_table);
        for (u32 slot = c->method_table_size; !found && table && slot-- > 1;) {
            auto* m = word_ptr<VmMethod>(table[1 + slot]);
            if (m && m->name == ptr_word(name) && m->signature == ptr_word(signature)) found = m;
        }
    }
    return checked_method(found, accessing, clazz, name, signature);
}

VmMethod* find_interface_method(ObjHandle* accessing, ObjHandle* clazz, const char* name,
                                const char* signature) {
    if (!class_is_interface(clazz)) {
        vm_throwIncompatibleClassChangeError(nullptr);
        return nullptr;
    }
    if (name && signature) {
        auto* table = word_ptr<VmInterfaceTable>(class_of_handle(clazz)->interface_table);
        for (u32 i = 0; table && i < table->count; i++)
            if (VmMethod* m = declared_method(
                    word_ptr<ObjHandle>(table->entries[i].interface_class), name, signature))
                return m;
    }
    ObjHandle* root = clazz;
    while (class_of_handle(root)->superclass)
        root = word_ptr<ObjHandle>(class_of_handle(root)->superclass);
    VmMethod* m = name && signature ? declared_method(root, name, signature) : nullptr;
    return checked_method(m, accessing, root, name, signature);
}

bool is_subclass(ObjHandle* clazz, ObjHandle* ancestor) {
    for (ObjHandle* c = clazz; c; c = word_ptr<ObjHandle>(class_of_handle(c)->superclass))
        if (c == ancestor) return true;
    return false;
}

// Search of one class and what it inherits; *found_in receives the declaring class.
VmField* search_field(ObjHandle* accessing, ObjHandle* clazz, ObjHandle* object_class,
                      const char* name, const char* signature, bool* refused) {
    for (ObjHandle* c = clazz; c; c = word_ptr<ObjHandle>(class_of_handle(c)->superclass)) {
        VmClass* k = class_of_handle(c);
        for (u32 i = 0; i < k->field_count; i++) {
            VmField* f = &class_fields(k)[i];
            if (word_ptr<const char>(f->name) != name ||
                word_ptr<const char>(f->signature) != signature)
                continue;
            if (vm_isMemberAccessible(accessing, c, object_class, f->access, true, false)) return f;
            vm_throwByClassName(nullptr, "java/lang/IllegalAccessError",
                                "try to access field %s.%s from class %s", class_name(c), name,
                                accessing ? class_name(accessing) : "");
            *refused = true;
            return nullptr;
        }
        auto* indices = word_ptr<u16>(k->interfaces);
        for (u32 i = 0; i < k->interface_count; i++) {
            u32* pool = class_pool(k);
            if (!(pool_tags(pool)[indices[i]] & kPoolResolved)) continue;
            auto* iface = word_ptr<ObjHandle>(pool[indices[i]]);
            VmField* f = search_field(accessing, iface, object_class, name, signature, refused);
            if (*refused) return nullptr;
            if (!f) continue;
            auto* super = word_ptr<ObjHandle>(k->superclass);
            if (super) {
                VmField* also =
                    search_field(accessing, super, object_class, name, signature, refused);
                if (*refused) return nullptr;
                if (also) {
                    vm_throwByClassName(
                        nullptr, "java/lang/IncompatibleClassChangeError",
                        "accessing field %s from class %s: is in both class %s and interface %s",
                        name, accessing ? class_name(accessing) : "", class_name(c),
                        class_name(iface));
                    *refused = true;
                    return nullptr;
                }
            }
            return f;
        }
    }
    return nullptr;
}

} // namespace

bool vm_isSuperclassOf(ObjHandle* ancestor, ObjHandle* clazz) {
    return clazz && is_subclass(word_ptr<ObjHandle>(class_of_handle(clazz)->superclass), ancestor);
}

bool vm_resolvePoolEntry(ObjHandle* accessing, u32* pool, u32 index) {
    lock_acquire(&vm_poolLock);
    u8 tag = pool_tags(pool)[index];
    lock_release(&vm_poolLock);
    if ((tag & kPoolResolved) || tag < kPoolClass || tag > kPoolNameAndType) return true;
    switch (tag) {
    case kPoolClass:
        return resolve_class(accessing, pool, index);
    case kPoolString:
        return resolve_string(pool, index);
    case kPoolNameAndType:
        return publish(pool, index, pool[index]);
    default:
        return resolve_member(accessing, pool, index, tag);
    }
}

bool vm_resolveAndInitialize(ObjHandle* accessing, u32* pool, u32 index, bool initialise) {
    if (!vm_resolvePoolEntry(accessing, pool, index)) return false;
    if (initialise) {
        u8 tag = pool_tags(pool)[index] & 0x7F;
        ObjHandle* clazz = nullptr;
        if (tag == kPoolClass)
            clazz = word_ptr<ObjHandle>(pool[index]);
        else if (tag >= kPoolFieldref && tag <= kPoolInterfaceMethodref)
            clazz = word_ptr<ObjHandle>(*word_ptr<u32>(pool[index]));
        if (clazz) vm_initClassIfNeeded(clazz);
    }
    return !vm_exceptionPending();
}

bool vm_resolveClassEntry(ObjHandle* clazz, u32 index, bool initialise) {
    return vm_resolveAndInitialize(clazz, class_pool(class_of_handle(clazz)), index, initialise);
}

const char* vm_poolClassName(const u32* pool, u32 index) {
    lock_acquire(&vm_poolLock);
    u8 tag = pool_tags(pool)[index];
    u32 value = pool[index];
    lock_release(&vm_poolLock);
    if ((tag & 0x7F) != kPoolClass) return nullptr;
    if (tag & kPoolResolved) return class_name(word_ptr<ObjHandle>(value));
    return word_ptr<const char>(pool[value]);
}

void* vm_findMember(u8 tag, ObjHandle* accessing, ObjHandle* clazz, const char* name,
                    const char* signature) {
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    switch (tag & 0x7F) {
    case kPoolFieldref: {
        VmField* f =
            key[0] && key[1] ? vm_findField(accessing, clazz, clazz, key[0], key[1]) : nullptr;
        if (!f && !vm_exceptionPending()) {
            char buffer[kMessageSize];
            dotted(class_name(clazz), buffer, sizeof buffer);
            vm_throwByClassName(nullptr, "java/lang/NoSuchFieldError", "%s: field %s not found",
                                buffer, name);
        }
        return f;
    }
    case kPoolMethodref: {
        VmMethod* m = find_method(accessing, clazz, key[0], key[1]);
        if (!m && vm_exceptionPending() && !key[0]) return nullptr;
        return m;
    }
    default:
        return find_interface_method(accessing, clazz, key[0], key[1]);
    }
}

VmField* vm_findField(ObjHandle* accessing, ObjHandle* clazz, ObjHandle* object_class,
                      const char* name, const char* signature) {
    bool refused = false;
    return search_field(accessing, clazz, object_class, name, signature, &refused);
}

bool vm_isMemberAccessible(ObjHandle* accessing, ObjHandle* member_class, ObjHandle* object_class,
                           u16 flags, bool privileged, bool skip_protected) {
    if (accessing && class_loader(accessing) && !class_loader(member_class) && !api_visible(flags))
        return false;
    if (!accessing || accessing == member_class || (flags & kAccPublic)) return true;
    if ((flags & kAccProtected) && !skip_protected && vm_isSuperclassOf(member_class, accessing)) {
        if (object_class == accessing || vm_isSuperclassOf(object_class, accessing) ||
            vm_isSuperclassOf(accessing, object_class))
            return true;
    }
    if (!(flags & kAccPrivate) && vm_isSamePackage(accessing, member_class)) return true;
    if (privileged && ((vm_processFlags() & kProcessTrusted) || !class_loader(accessing)))
        return same_domain_and_loader(accessing, member_class);
    return false;
}

bool vm_isMemberAccessibleSimple(ObjHandle* accessing, ObjHandle* member_class, u16 flags,
                                 bool privileged) {
    return vm_isMemberAccessible(accessing, member_class, member_class, flags, privileged, false);
}

bool vm_isClassAccessible(ObjHandle* accessing, ObjHandle* clazz, bool privileged) {
    if (accessing && class_loader(accessing) && !class_loader(clazz) &&
        class_name(clazz)[0] != '[' && !api_visible(class_of_handle(clazz)->access))
        return false;
    if (!accessing || accessing == clazz || (class_of_handle(clazz)->access & kAccPublic))
        return true;
    if (vm_isSamePackage(accessing, clazz)) return true;
    if (privileged && ((vm_processFlags() & kProcessTrusted) || !class_loader(accessing)))
        return same_domain_and_loader(accessing, clazz);
    return false;
}

namespace {

// The class of the innermost frame of env that runs a method, or null.
ObjHandle* frame_class(ExecEnv* env) {
    JavaFrame* frame = env ? env_frame(env) : nullptr;
    while (frame && !frame->method)
        frame = word_ptr<JavaFrame>(frame->previous);
    return frame ? word_ptr<ObjHandle>(word_ptr<VmMethod>(frame->method)->clazz) : nullptr;
}

} // namespace

bool vm_resolvePoolEntryInFrame(u32* pool, u32 index) {
    return vm_resolvePoolEntry(frame_class(vm_currentEnv()), pool, index) && !vm_exceptionPending();
}

bool vm_resolvePoolEntryForThread(u32* pool, u32 index, ExecEnv* env, bool initialise) {
    return vm_resolveAndInitialize(frame_class(env), pool, index, initialise);
}
