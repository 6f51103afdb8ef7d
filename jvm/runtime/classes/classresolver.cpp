// The central class lookup: the loaded-class table first, then array classes, Java class loaders
// (ClassLoader.loadClassInternal) or the boot loader over the class archives; the superclass
// chain walk with circularity detection; the package-access check; the bootstrap of the
// well-known classes.
#include "jvm/runtime/classresolver.h"

#include <cstring>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "jvm/veltra/vrep.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/mem/heap.h"

ObjHandle* vm_classClass;
ObjHandle* vm_objectClass;
VmMethod* vm_reflectInvokeMethod;

namespace {

constexpr u32 kChainWalk = 0x10; // ExecEnv flags: a superclass chain walk is in progress
constexpr u32 kStackNodes = 5;
constexpr u32 kArrayNameStack = 49;
constexpr u32 kPackageBuckets = 47;

const char* const kWellKnown[] = {
    "java/lang/Object",
    "java/io/Serializable",
    "java/lang/String",
    "java/lang/StringBuffer",
    "java/lang/Thread",
    "java/lang/ClassLoader",
    "java/lang/Throwable",
    "java/lang/Error",
    "java/lang/ThreadDeath",
    "java/lang/StackOverflowError",
    "java/lang/Exception",
    "java/lang/RuntimeException",
    "java/lang/Cloneable",
    "java/lang/reflect/Method",
    "java/lang/reflect/Constructor",
    "java/lang/reflect/Field",
    "java/lang/ref/Reference",
    "java/lang/ref/SoftReference",
    "java/lang/ref/WeakReference",
    "java/lang/ref/FinalReference",
    "java/lang/ref/Finalizer",
    "java/lang/ref/PhantomReference",
    "java/io/IOException",
    "java/io/FileNotFoundException",
    "com/veltra/jproc/JProc",
    "com/veltra/jproc/JProc$FinalizerThread",
    "com/veltra/jproc/JProcThread",
    "com/veltra/io/File",
    "java/awt/event/PaintEvent",
    "java/awt/event/MouseEvent",
    "java/awt/Point",
    "java/lang/System",
};
constexpr u32 kWellKnownCount = sizeof kWellKnown / sizeof kWellKnown[0];

struct Wrapper {
    const char* name;
    u8 type_code;
};
const Wrapper kWrappers[] = {
    {"java/lang/Void", kTypeVoid},     {"java/lang/Boolean", kTypeBoolean},
    {"java/lang/Byte", kTypeByte},     {"java/lang/Character", kTypeChar},
    {"java/lang/Short", kTypeShort},   {"java/lang/Integer", kTypeInt},
    {"java/lang/Long", kTypeLong},     {"java/lang/Float", kTypeFloat},
    {"java/lang/Double", kTypeDouble},
};

struct Primitive {
    const char* name;
    char signature_char;
    u8 type_code, slot, element;
};
const Primitive kPrimitives[] = {
    {"void", 'V', kTypeVoid, 0, 0},     {"boolean", 'Z', kTypeBoolean, 4, 1},
    {"byte", 'B', kTypeByte, 4, 1},     {"char", 'C', kTypeChar, 4, 2},
    {"short", 'S', kTypeShort, 4, 2},   {"int", 'I', kTypeInt, 4, 4},
    {"long", 'J', kTypeLong, 8, 8},     {"float", 'F', kTypeFloat, 4, 4},
    {"double", 'D', kTypeDouble, 8, 8},
};
constexpr u32 kPrimitiveCount = 9;

ObjHandle* well_known[kWellKnownCount];
ObjHandle* primitives[kPrimitiveCount];
bool bootstrap_pending;
bool in_bootstrap;
Monitor boot_loader_monitor;
VmMethod* load_class_method;
VmMethod* check_access_method;
ExecEnv fallback_env; // lookups before any thread has an environment

// The package-access cache: (loader, domain, package) triples that passed the check.
struct PackageEntry {
    PackageEntry* next;
    char* name;
};
struct DomainEntry {
    DomainEntry* next;
    ObjHandle* domain;
    PackageEntry* packages;
};
struct LoaderEntry {
    LoaderEntry* next;
    ObjHandle* loader;
    DomainEntry* domains;
};
LoaderEntry* access_cache[kPackageBuckets];

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

ExecEnv* env_now() {
    ExecEnv* env = vm_currentEnv();
    return env ? env : &fallback_env;
}

struct WalkState {
    u32 flags, name;
};
WalkState save_walk(ExecEnv* env) {
    return {env->flags & kChainWalk, env->resolving_class};
}
void restore_walk(ExecEnv* env, WalkState s) {
    env->flags = (env->flags & ~kChainWalk) | s.flags;
    env->resolving_class = s.name;
}

// A chain walk covers the name it recorded, or every name when it recorded none.
bool covered(ExecEnv* env, const char* interned) {
    if (!(env->flags & kChainWalk)) return false;
    return !env->resolving_class || env->resolving_class == ptr_word(interned);
}

bool exception_is(const char* name) {
    ObjHandle* e = vm_pendingException();
    return e && !strcmp(class_name(instance_class(e)), name);
}

void enter_loader(ObjHandle* loader) {
    mon_enter(loader ? object_monitor(loader) : &boot_loader_monitor);
}
void leave_loader(ObjHandle* loader) {
    mon_exit(loader ? object_monitor(loader) : &boot_loader_monitor);
}

// ---- package access ----

bool access_cached(ObjHandle* loader, ObjHandle* domain, const char* package, u32 length) {
    for (LoaderEntry* l = access_cache[ptr_word(loader) % kPackageBuckets]; l; l = l->next)
        if (l->loader == loader)
            for (DomainEntry* d = l->domains; d; d = d->next)
                if (d->domain == domain)
                    for (PackageEntry* p = d->packages; p; p = p->next)
                        if (strlen(p->name) == length && !memcmp(p->name, package, length))
                            return true;
    return false;
}

void cache_access(ObjHandle* loader, ObjHandle* domain, const char* package, u32 length) {
    lock_acquire(&vm_classTableLock);
    if (access_cached(loader, domain, package, length)) {
        lock_release(&vm_classTableLock);
        return;
    }
    LoaderEntry** head = &access_cache[ptr_word(loader) % kPackageBuckets];
    LoaderEntry* l = *head;
    while (l && l->loader != loader)
        l = l->next;
    if (!l) {
        l = static_cast<LoaderEntry*>(emallocz_nogc(sizeof(LoaderEntry)));
        if (failed(l)) return lock_release(&vm_classTableLock);
        *l = {*head, loader, nullptr};
        *head = l;
    }
    DomainEntry* d = l->domains;
    while (d && d->domain != domain)
        d = d->next;
    if (!d) {
        d = static_cast<DomainEntry*>(emallocz_nogc(sizeof(DomainEntry)));
        if (failed(d)) return lock_release(&vm_classTableLock);
        *d = {l->domains, domain, nullptr};
        l->domains = d;
    }
    auto* p = static_cast<PackageEntry*>(emalloc_nogc(sizeof(PackageEntry)));
    auto* name = static_cast<char*>(emalloc_nogc(length + 1));
    if (failed(p) || failed(name)) {
        if (!failed(p)) efree(p);
        if (!failed(name)) efree(name);
        return lock_release(&vm_classTableLock);
    }
    memcpy(name, package, length);
    name[length] = 0;
    *p = {d->packages, name};
    d->packages = p;
    lock_release(&vm_classTableLock);
}

bool check_package_access(ObjHandle* clazz, ObjHandle* loader, ObjHandle* domain) {
    const char* name = class_name(clazz);
    if (vm_isProhibitedPackage(name, true)) return true;
    if (name[0] == '[' && name[1] == 'L') name += 2;
    const char* slash = strrchr(name, '/');
    u32 length = slash ? u32(slash - name) : 0;
    if (access_cached(loader, domain, name, length)) return true;
    if (!check_access_method) {
        ObjHandle* cl = vm_findClass("java/lang/ClassLoader", false, false, nullptr, true, nullptr);
        if (!cl) return false;
        const char* key[2];
        util_lookupNameAndType("checkPackageAccess",
                               "(Ljava/lang/Class;Ljava/security/ProtectionDomain;)V", key);
        check_access_method = vm_findMethodInChain(cl, key[0], key[1]);
        if (!check_access_method) return true; // a class library without the check
    }
    u32 args[2] = {ptr_word(clazz), ptr_word(domain)};
    vm_invokeMethod(nullptr, loader, nullptr, nullptr, check_access_method, false, args);
    if (vm_exceptionPending()) return false;
    cache_access(loader, domain, name, length);
    return true;
}

void forget_loader_access(ObjHandle* loader) {
    for (LoaderEntry** link = &access_cache[ptr_word(loader) % kPackageBuckets]; *link;) {
        LoaderEntry* l = *link;
        if (l->loader != loader) {
            link = &l->next;
            continue;
        }
        *link = l->next;
        for (DomainEntry* d = l->domains; d;) {
            for (PackageEntry* p = d->packages; p;) {
                PackageEntry* next = p->next;
                efree(p->name);
                efree(p);
                p = next;
            }
            DomainEntry* next = d->next;
            efree(d);
            d = next;
        }
        efree(l);
    }
}

// ---- loading ----

ObjHandle* load_boot_class(const char* name) {
    if (name[0] == '[' || name[0] == '/') return nullptr;
    u32 length = u32(strlen(name));
    auto* path = static_cast<char*>(emalloc_nogc(length + 7));
    if (failed(path)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    memcpy(path, name, length);
    memcpy(path + length, ".class", 7);
    VrepMember member{};
    ErrorCode error = vrep_openFile(path, &member);
    efree(path);
    if (error) {
        if ((error & 0xFFFF0000u) == kVrepNoMemory) vm_throwOutOfMemoryError();
        return nullptr;
    }
    const u8* bytes = static_cast<const u8*>(member.buffer);
    ObjHandle* clazz = vm_defineClass(bytes, bytes + member.length, nullptr, name);
    efree(member.buffer);
    if (clazz) vm_recordSystemPackage(name);
    return clazz;
}

ObjHandle* load_through_java(ObjHandle* loader, const char* name, bool not_found_is_error) {
    if (!load_class_method) {
        ObjHandle* cl = vm_findClass("java/lang/ClassLoader", false, false, nullptr, true, nullptr);
        if (!cl) return nullptr;
        const char* key[2];
        util_lookupNameAndType("loadClassInternal", "(Ljava/lang/String;)Ljava/lang/Class;", key);
        load_class_method = vm_findMethodInChain(cl, key[0], key[1]);
        if (!load_class_method) {
            vm_throwInternalError("java/lang/ClassLoader has no loadClassInternal");
            return nullptr;
        }
    }
    u32 length = u32(strlen(name));
    auto* dotted = static_cast<char*>(emalloc_nogc(length + 1));
    if (failed(dotted)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    for (u32 i = 0; i <= length; i++)
        dotted[i] = name[i] == '/' ? '.' : name[i];
    ObjHandle* string = vm_newStringFromUtf8(dotted);
    efree(dotted);
    if (!string) return nullptr;
    u32 args[1] = {ptr_word(string)};
    auto* clazz = word_ptr<ObjHandle>(
        vm_invokeMethod(nullptr, loader, nullptr, nullptr, load_class_method, false, args));
    if (vm_exceptionPending()) {
        if (not_found_is_error && exception_is("java/lang/ClassNotFoundException")) {
            vm_clearException();
            vm_throwNoClassDefFoundError(name);
        }
        return nullptr;
    }
    if (!clazz) {
        if (not_found_is_error)
            vm_throwNoClassDefFoundError(name);
        else
            vm_throwClassNotFoundException(name);
        return nullptr;
    }
    if (strcmp(class_name(clazz), name) != 0) {
        vm_throwByClassName(nullptr, "java/lang/NoClassDefFoundError",
                            "Bad class name (expect: %s, get: %s)", name, class_name(clazz));
        return nullptr;
    }
    return clazz;
}

u8 primitive_code(char c) {
    switch (c) {
    case 'B':
        return kTypeByte;
    case 'C':
        return kTypeChar;
    case 'D':
        return kTypeDouble;
    case 'F':
        return kTypeFloat;
    case 'I':
        return kTypeInt;
    case 'J':
        return kTypeLong;
    case 'S':
        return kTypeShort;
    case 'Z':
        return kTypeBoolean;
    default:
        return 0;
    }
}

ObjHandle* find_array(const char* name, ObjHandle* loader) {
    u32 dimensions = 0;
    while (name[dimensions] == '[')
        dimensions++;
    const char* element = name + dimensions;
    ObjHandle* element_class = nullptr;
    u8 type;
    if (*element == 'L') {
        u32 length = u32(strlen(element));
        if (length < 3 || element[length - 1] != ';') return nullptr;
        char stack[kArrayNameStack + 1];
        char* buffer =
            length - 2 <= kArrayNameStack ? stack : static_cast<char*>(emalloc_nogc(length - 1));
        if (failed(buffer)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
        memcpy(buffer, element + 1, length - 2);
        buffer[length - 2] = 0;
        element_class = vm_findClass(buffer, false, false, loader, true, nullptr);
        if (buffer != stack) efree(buffer);
        if (!element_class) return nullptr;
        type = kTypeObject;
    } else {
        type = primitive_code(*element);
        if (!type || element[1] != 0) return nullptr;
    }
    ObjHandle* array_loader = element_class ? class_loader(element_class) : nullptr;
    ObjHandle* clazz = nullptr;
    if (const char* interned = util_lookupUtf8(name))
        clazz = vm_lookupLoadedClass(interned, array_loader);
    if (!clazz) {
        clazz = vm_newArrayClass(name, type, dimensions, element_class, array_loader);
        if (!clazz) return nullptr;
        if (!array_loader &&
            (!element_class || (class_of_handle(element_class)->state & kClassPermanent)))
            vm_markPermanent(clazz);
    }
    if (vm_resolveClass(clazz) != 0) return nullptr;
    return clazz;
}

// Resolution and the package check of a class that was found; null when it cannot be resolved.
ObjHandle* finish(ExecEnv* env, ObjHandle* clazz, ObjHandle* loader, ObjHandle* domain) {
    VmClass* c = class_of_handle(clazz);
    bool is_covered = covered(env, class_name(clazz));
    if (!(c->state & kClassResolved) && !is_covered) {
        vm_resolveClass(clazz);
        if (!(c->state & kClassResolved)) return nullptr;
    }
    if (!is_covered && loader && domain && !check_package_access(clazz, loader, domain))
        return nullptr;
    return clazz;
}

// ---- the superclass chain ----

ResolutionNode* new_node(ResolutionNode* stack_nodes, u32* used) {
    if (*used < kStackNodes) {
        ResolutionNode* n = &stack_nodes[(*used)++];
        n->on_heap = false;
        return n;
    }
    auto* n = static_cast<ResolutionNode*>(emalloc_nogc(sizeof(ResolutionNode)));
    if (failed(n)) return nullptr;
    n->on_heap = true;
    return n;
}

ObjHandle* root_class() {
    if (vm_objectClass) return vm_objectClass;
    return vm_findClass("java/lang/Object", false, true, nullptr, true, nullptr);
}

bool resolve_interfaces(ExecEnv* env, ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    u32* pool = class_pool(c);
    auto* indices = word_ptr<u16>(c->interfaces);
    for (u32 i = 0; i < c->interface_count; i++) {
        u32 index = indices[i];
        u8* tag = &pool_tags(pool)[index];
        if (*tag & kPoolResolved) {
            if (vm_isResolving(env, word_ptr<ObjHandle>(pool[index]))) {
                vm_throwClassCircularityError(class_name(word_ptr<ObjHandle>(pool[index])));
                return false;
            }
            continue;
        }
        const char* name = word_ptr<const char>(pool[pool[index]]);
        env->resolving_class = ptr_word(name);
        ObjHandle* iface = vm_findClass(name, false, false, class_loader(clazz), true,
                                        word_ptr<ObjHandle>(c->protection_domain));
        if (!iface) return false;
        if (!vm_isClassAccessible(clazz, iface, true)) {
            vm_throwByClassName(nullptr, "java/lang/IllegalAccessError",
                                "cannot access interface %s from class %s", name,
                                class_name(clazz));
            return false;
        }
        lock_acquire(&vm_poolLock);
        if (!(*tag & kPoolResolved)) {
            pool[index] = ptr_word(iface);
            *tag |= kPoolResolved;
        }
        lock_release(&vm_poolLock);
    }
    return true;
}

s32 resolve_chain(ExecEnv* env, ObjHandle* clazz) {
    WalkState saved = save_walk(env);
    env->flags |= kChainWalk;
    env->resolving_class = 0;
    ResolutionNode stack_nodes[kStackNodes];
    u32 used = 0, pushed = 0;
    bool ok = true;
    ObjHandle* current = clazz;
    for (;;) {
        VmClass* cur = class_of_handle(current);
        const char* super = word_ptr<const char>(cur->super_name);
        if (!super) {
            if (word_ptr<const char>(cur->name) != vm_names.object_class)
                panic("jvm/runtime/classresolver", 1947,
                      "every class other than java.lang.Object must have a superclass");
            break;
        }
        if (super == vm_names.object_class) {
            ObjHandle* root = root_class();
            if (!root) {
                ok = false;
                break;
            }
            cur->superclass = ptr_word(root);
            break;
        }
        env->resolving_class = ptr_word(super);
        ObjHandle* s = vm_findClass(super, false, false, class_loader(current), true,
                                    word_ptr<ObjHandle>(cur->protection_domain));
        if (!s) {
            ok = false;
            break;
        }
        if (!vm_isClassAccessible(current, s, true)) {
            vm_throwByClassName(nullptr, "java/lang/IllegalAccessError",
                                "cannot access superclass %s from class %s", super,
                                class_name(current));
            ok = false;
            break;
        }
        if (vm_isResolving(env, s)) {
            vm_throwClassCircularityError(class_name(s));
            ok = false;
            break;
        }
        // A superclass found while the walk covers it is not resolved yet: mark Reference here.
        if (class_of_handle(s)->name == ptr_word(vm_names.reference_class))
            class_of_handle(s)->state |= kClassReference;
        if (class_of_handle(s)->state & kClassReference) cur->state |= kClassReference;
        cur->superclass = ptr_word(s);
        ResolutionNode* node = new_node(stack_nodes, &used);
        if (!node) {
            vm_throwOutOfMemoryError();
            ok = false;
            break;
        }
        vm_pushResolving(env, node, s);
        pushed++;
        if (class_of_handle(s)->state & kClassResolved) break; // its chain is done
        current = s;
    }
    // Interfaces, from the top of the list down to the class itself.
    if (ok) {
        auto* node = word_ptr<ResolutionNode>(env->loading_context);
        for (u32 i = 0; i <= pushed && ok; i++, node = node->next) {
            if (!resolve_interfaces(env, node->clazz)) ok = false;
        }
    }
    restore_walk(env, saved);
    // The interfaces themselves, now that the walk no longer hides them.
    if (ok) {
        auto* node = word_ptr<ResolutionNode>(env->loading_context);
        for (u32 i = 0; i <= pushed && ok; i++, node = node->next) {
            VmClass* c = class_of_handle(node->clazz);
            auto* indices = word_ptr<u16>(c->interfaces);
            for (u32 k = 0; k < c->interface_count && ok; k++) {
                auto* iface = word_ptr<ObjHandle>(class_pool(c)[indices[k]]);
                if (!(class_of_handle(iface)->state & kClassResolved) &&
                    vm_resolveClass(iface) != 0)
                    ok = false;
            }
        }
    }
    if (ok) {
        auto* node = word_ptr<ResolutionNode>(env->loading_context);
        for (u32 i = 0; i <= pushed; i++, node = node->next)
            class_of_handle(node->clazz)->state |= kClassResolved;
    } else {
        auto* node = word_ptr<ResolutionNode>(env->loading_context);
        for (u32 i = 0; i <= pushed; i++, node = node->next)
            if (!(class_of_handle(node->clazz)->state & kClassResolved))
                class_of_handle(node->clazz)->superclass = 0;
    }
    for (u32 i = 0; i < pushed; i++)
        vm_popResolving(env);
    return ok ? 0 : -1;
}

// ---- bootstrap ----

constexpr u16 kClassReferenceMap[] = {3 * 4 + 1, 5 * 4 + 1, 14 * 4 + 1, 20 * 4 + 1, 21 * 4 + 1, 0};

bool run_bootstrap() {
    ObjHandle* object = vm_findClass("java/lang/Object", false, true, nullptr, true, nullptr);
    if (!object) return false;
    vm_objectClass = object;
    ObjHandle* cc = vm_findClass("java/lang/Class", true, true, nullptr, true, nullptr);
    if (!cc) return false;
    VmClass* c = class_of_handle(cc);
    if (!c->reference_map) {
        auto* map = static_cast<u16*>(emalloc_nogc(sizeof kClassReferenceMap));
        if (failed(map)) return vm_throwOutOfMemoryError() != nullptr;
        memcpy(map, kClassReferenceMap, sizeof kClassReferenceMap);
        c->reference_map = ptr_word(map);
    }
    lock_acquire(&vm_classTableLock);
    vm_classClass = cc;
    u32 count;
    ObjHandle* const* all = vm_allClasses(&count);
    for (u32 i = 0; i < count; i++)
        all[i]->method_table = c->method_table;
    lock_release(&vm_classTableLock);
    for (const Primitive& p : kPrimitives)
        if (!vm_findPrimitiveClass(p.name)) return false;
    for (u32 i = 0; i < kWellKnownCount; i++)
        if (!(well_known[i] = vm_findClass(kWellKnown[i], true, true, nullptr, true, nullptr)))
            return false;
    for (const Wrapper& w : kWrappers) {
        ObjHandle* wrapper = vm_findClass(w.name, true, true, nullptr, true, nullptr);
        if (!wrapper) return false;
        class_of_handle(wrapper)->type_code = w.type_code;
    }
    ObjHandle* method_class = vm_wellKnownClass("java/lang/reflect/Method");
    VmClass* m = class_of_handle(method_class);
    const char* invoke = util_lookupUtf8("invoke");
    for (u32 i = 0; i < m->method_count; i++)
        if (word_ptr<const char>(class_methods(m)[i].name) == invoke) {
            vm_reflectInvokeMethod = &class_methods(m)[i];
            break;
        }
    return true;
}

} // namespace

void vm_beginBootstrap() {
    bootstrap_pending = true;
}
bool vm_bootstrapping() {
    return bootstrap_pending;
}

ObjHandle* vm_wellKnownClass(const char* name) {
    for (u32 i = 0; i < kWellKnownCount; i++)
        if (!strcmp(kWellKnown[i], name)) return well_known[i];
    return nullptr;
}

ObjHandle* vm_findClass(const char* name, bool initialise, bool permanent, ObjHandle* loader,
                        bool not_found_is_error, ObjHandle* protection_domain) {
    ExecEnv* env = env_now();
    WalkState saved = save_walk(env);
    enter_loader(loader);
    ObjHandle* clazz = nullptr;
    const char* interned = util_lookupUtf8(name);
    ObjHandle* found = interned ? vm_lookupLoadedClass(interned, loader) : nullptr;
    if (found) {
        clazz = finish(env, found, loader, protection_domain);
    } else if (!vm_deferAsync(env)) {
        if (name[0] == '[')
            found = find_array(name, loader);
        else if (loader)
            found = load_through_java(loader, name, not_found_is_error);
        else
            found = load_boot_class(name);
        if (vm_allowAsync(env)) found = nullptr;
        if (found && !covered(env, class_name(found)) && !vm_addLoadedClass(found, loader))
            found = nullptr;
        if (found) clazz = finish(env, found, loader, protection_domain);
    }
    leave_loader(loader);
    restore_walk(env, saved);
    if (!clazz) {
        if (!vm_exceptionPending()) {
            if (not_found_is_error) {
                if (!loader && !strcmp(name, "java/lang/NoClassDefFoundError"))
                    panic("jvm/runtime/classresolver", 2414,
                          "Can not find class: \n java.lang.NoClassDefFoundError (No rt.vpk?)");
                vm_throwNoClassDefFoundError(name);
            } else {
                vm_throwClassNotFoundException(name);
            }
        }
        return nullptr;
    }
    if (initialise && !vm_initClassIfNeeded(clazz)) return nullptr;
    if (permanent) vm_markPermanent(clazz);
    return clazz;
}

ObjHandle* vm_defineExtensionClass(ObjHandle* loader, const char* name) {
    if (!loader) {
        vm_throwIllegalArgumentException("extension classes need a class loader");
        return nullptr;
    }
    u32 length = u32(strlen(name));
    auto* path = static_cast<char*>(emalloc_nogc(length + 7));
    if (failed(path)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    memcpy(path, name, length);
    memcpy(path + length, ".class", 7);
    VrepMember member{};
    ErrorCode error = vrep_openExtensionFile(path, &member);
    efree(path);
    if (error) {
        if ((error & 0xFFFF0000u) == kVrepNoMemory) vm_throwOutOfMemoryError();
        return nullptr;
    }
    const u8* bytes = static_cast<const u8*>(member.buffer);
    ObjHandle* clazz = vm_defineClass(bytes, bytes + member.length, loader, name);
    efree(member.buffer);
    return clazz;
}

ObjHandle* vm_findLoadedClass(ObjHandle* loader, const char* name) {
    u32 length = u32(strlen(name));
    char stack[64];
    char* buffer = length < sizeof stack ? stack : static_cast<char*>(emalloc_nogc(length + 1));
    if (failed(buffer)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    for (u32 i = 0; i <= length; i++)
        buffer[i] = name[i] == '.' ? '/' : name[i];
    const char* interned = util_lookupUtf8(buffer);
    if (buffer != stack) efree(buffer);
    ObjHandle* clazz = interned ? vm_lookupLoadedClass(interned, loader) : nullptr;
    if (!clazz) return nullptr;
    ExecEnv* env = env_now();
    if (!(class_of_handle(clazz)->state & kClassResolved) && !covered(env, interned) &&
        vm_resolveClass(clazz) != 0)
        return nullptr;
    return clazz;
}

ObjHandle* vm_findPrimitiveClass(const char* name) {
    for (u32 i = 0; i < kPrimitiveCount; i++) {
        const Primitive& p = kPrimitives[i];
        if (strcmp(p.name, name) != 0) continue;
        if (primitives[i]) return primitives[i];
        ObjHandle* clazz =
            vm_newPrimitiveClass(p.name, p.signature_char, p.type_code, p.slot, p.element);
        if (!clazz || vm_resolveClass(clazz) != 0 || !vm_initClassIfNeeded(clazz)) return nullptr;
        if (!vm_exceptionPending()) primitives[i] = clazz;
        return clazz;
    }
    return nullptr;
}

s32 vm_resolveClass(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassResolved) return 0;
    ExecEnv* env = env_now();
    if (bootstrap_pending && !c->loader && !in_bootstrap) {
        in_bootstrap = true;
        bool ok = run_bootstrap();
        in_bootstrap = false;
        if (!ok) return 1;
        bootstrap_pending = false;
        if (c->state & kClassResolved) return 0;
    }
    if (vm_isResolving(env, clazz)) {
        vm_throwClassCircularityError(class_name(clazz));
        return -1;
    }
    if (word_ptr<const char>(c->name) == vm_names.reference_class) c->state |= kClassReference;
    if (covered(env, class_name(clazz))) return 0;
    ResolutionNode node{};
    vm_pushResolving(env, &node, clazz);
    s32 result = 0;
    mon_enter(object_monitor(clazz));
    if (!(c->state & kClassResolved) && !c->superclass) result = resolve_chain(env, clazz);
    mon_exit(object_monitor(clazz));
    vm_popResolving(env);
    if (result == 0 && !(c->state & kClassResolved) && vm_exceptionPending()) result = 1;
    return result;
}

void vm_forgetLoader(ObjHandle* loader) {
    lock_acquire(&vm_classTableLock);
    forget_loader_access(loader);
    lock_release(&vm_classTableLock);
}

void vm_initBootLoaderMonitor() {
    mon_init(&boot_loader_monitor);
}
