// The loaded-class table, the all-classes list, the loader constraints and the boot loader's
// package table. Table keys are interned names and handles, compared by identity.
#include <cstring>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/mem/heap.h"

LockWord vm_classTableLock;

namespace {

constexpr u32 kLoadedBuckets = 1009;
constexpr u32 kConstraintBuckets = 107;
constexpr u32 kPackageBuckets = 31;
constexpr u32 kAllClassesStart = 2560;
constexpr u32 kAllClassesGrowth = 64;

struct LoadedNode {
    LoadedNode* next;
    ObjHandle* clazz;
    ObjHandle* loader;
};

struct Constraint {
    Constraint* next;
    ObjHandle* clazz; // null until known
    const char* name; // interned (one use held by the constraint)
    u32 count;
    u32 capacity;
    ObjHandle* loaders[1];
};

struct Package {
    Package* next;
    char* name; // with its trailing '/'
    char* location;
};

LoadedNode* loaded[kLoadedBuckets];
Constraint* constraints[kConstraintBuckets];
Package* packages[kPackageBuckets];
u32 package_count;
ObjHandle** all_classes;
u32 all_count, all_capacity;

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

u32 loaded_bucket(const char* name, ObjHandle* loader) {
    return (ptr_word(name) + ptr_word(loader)) % kLoadedBuckets;
}

ObjHandle* lookup_locked(const char* name, ObjHandle* loader) {
    for (LoadedNode* n = loaded[loaded_bucket(name, loader)]; n; n = n->next)
        if (n->loader == loader && class_name(n->clazz) == name) return n->clazz;
    return nullptr;
}

// The link that points at the constraint of (name, loader), or null.
Constraint** constraint_link(const char* name, ObjHandle* loader) {
    for (Constraint** link = &constraints[ptr_word(name) % kConstraintBuckets]; *link;
         link = &(*link)->next) {
        Constraint* k = *link;
        if (k->name != name) continue;
        for (u32 i = 0; i < k->count; i++)
            if (k->loaders[i] == loader) return link;
    }
    return nullptr;
}

u32 constraint_size(u32 capacity) {
    return u32(sizeof(Constraint) + (capacity - 1) * sizeof(ObjHandle*));
}

// Makes room for needed more loaders; the constraint may move (the link is updated).
Constraint* grow(Constraint** link, u32 needed) {
    Constraint* k = *link;
    if (k->count + needed <= k->capacity) return k;
    u32 capacity = k->count + needed > 2 * k->capacity ? k->count + needed : 2 * k->capacity;
    auto* bigger = static_cast<Constraint*>(emalloc_nogc(constraint_size(capacity)));
    if (failed(bigger)) return nullptr;
    memcpy(bigger, k, constraint_size(k->capacity));
    bigger->capacity = capacity;
    *link = bigger;
    efree(k);
    return bigger;
}

void violation(const char* name) {
    vm_throwByClassName(nullptr, "java/lang/LinkageError", "Class %s violates loader constraints",
                        name);
}

u32 package_hash(const char* name, u32 length) {
    u32 h = 0;
    for (u32 i = 0; i < length; i++)
        h = h * 31 + u8(name[i]);
    return h % kPackageBuckets;
}

Package* find_package(const char* name, u32 length) {
    for (Package* p = packages[package_hash(name, length)]; p; p = p->next)
        if (strlen(p->name) == length && !memcmp(p->name, name, length)) return p;
    return nullptr;
}

char* heap_copy(const char* text, u32 length) {
    auto* copy = static_cast<char*>(emalloc_nogc(length + 1));
    if (failed(copy)) return nullptr;
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

} // namespace

bool vm_addLoadedClass(ObjHandle* clazz, ObjHandle* loader) {
    const char* name = class_name(clazz);
    auto* node = static_cast<LoadedNode*>(emalloc_nogc(sizeof(LoadedNode)));
    lock_acquire(&vm_classTableLock);
    if (ObjHandle* held = lookup_locked(name, loader)) {
        lock_release(&vm_classTableLock);
        if (!failed(node)) efree(node);
        if (held == clazz) return true;
        vm_throwByClassName(nullptr, "java/lang/LinkageError",
                            "trying to redefine class %s (bad class loader?)", name);
        return false;
    }
    Constraint** link = constraint_link(name, loader);
    if (link && (*link)->clazz && (*link)->clazz != clazz) {
        lock_release(&vm_classTableLock);
        if (!failed(node)) efree(node);
        violation(name);
        return false;
    }
    if (failed(node)) {
        lock_release(&vm_classTableLock);
        vm_throwOutOfMemoryError();
        return false;
    }
    u32 bucket = loaded_bucket(name, loader);
    *node = {loaded[bucket], clazz, loader};
    loaded[bucket] = node;
    if (link) (*link)->clazz = clazz;
    lock_release(&vm_classTableLock);
    return true;
}

ObjHandle* vm_lookupLoadedClass(const char* interned_name, ObjHandle* loader) {
    lock_acquire(&vm_classTableLock);
    ObjHandle* clazz = lookup_locked(interned_name, loader);
    lock_release(&vm_classTableLock);
    return clazz;
}

bool vm_addLoaderConstraint(const char* name, ObjHandle* loader1, ObjHandle* loader2) {
    const char* interned = util_internUtf8(name, u32(strlen(name)));
    if (!interned) {
        vm_throwOutOfMemoryError();
        return false;
    }
    bool name_kept = false;
    bool ok = false;
    bool no_memory = false;
    lock_acquire(&vm_classTableLock);
    ObjHandle* c1 = lookup_locked(interned, loader1);
    ObjHandle* c2 = lookup_locked(interned, loader2);
    ObjHandle* known = c1 ? c1 : c2;
    Constraint** link1 = constraint_link(interned, loader1);
    Constraint** link2 = constraint_link(interned, loader2);
    if ((c1 && c2 && c1 != c2) || (known && link1 && (*link1)->clazz && (*link1)->clazz != known) ||
        (known && link2 && (*link2)->clazz && (*link2)->clazz != known) ||
        (link1 && link2 && (*link1)->clazz && (*link2)->clazz &&
         (*link1)->clazz != (*link2)->clazz)) {
        // a violation
    } else if (!link1 && !link2) {
        auto* k = static_cast<Constraint*>(emalloc_nogc(constraint_size(2)));
        if (failed(k)) {
            no_memory = true;
        } else {
            Constraint** head = &constraints[ptr_word(interned) % kConstraintBuckets];
            *k = {*head, known, interned, 2, 2, {loader1}};
            k->loaders[1] = loader2;
            *head = k;
            name_kept = true;
            ok = true;
        }
    } else if (link1 && link2 && *link1 == *link2) {
        if (known) (*link1)->clazz = known;
        ok = true;
    } else if (!link1 || !link2) {
        Constraint** link = link1 ? link1 : link2;
        ObjHandle* other = link1 ? loader2 : loader1;
        Constraint* k = grow(link, 1);
        if (!k) {
            no_memory = true;
        } else {
            k->loaders[k->count++] = other;
            if (known) k->clazz = known;
            ok = true;
        }
    } else {
        // two constraints: the larger one (the first loader's on a tie) absorbs the other
        bool first = (*link1)->capacity >= (*link2)->capacity;
        Constraint* absorbed = first ? *link2 : *link1;
        Constraint** absorbed_link = first ? link2 : link1;
        ObjHandle* keeper_loader = first ? loader1 : loader2;
        ObjHandle* clazz = known ? known : ((*link1)->clazz ? (*link1)->clazz : (*link2)->clazz);
        *absorbed_link = absorbed->next; // unlink first: the keeper's link stays valid
        Constraint** keeper_link = constraint_link(interned, keeper_loader);
        Constraint* k = grow(keeper_link, absorbed->count);
        if (!k) {
            absorbed->next = *absorbed_link; // put it back
            *absorbed_link = absorbed;
            no_memory = true;
        } else {
            for (u32 i = 0; i < absorbed->count; i++)
                k->loaders[k->count++] = absorbed->loaders[i];
            k->clazz = clazz;
            util_releaseUtf8(absorbed->name);
            efree(absorbed);
            ok = true;
        }
    }
    lock_release(&vm_classTableLock);
    if (!name_kept) util_releaseUtf8(interned);
    if (no_memory) {
        vm_throwOutOfMemoryError();
        return false;
    }
    if (!ok) violation(interned);
    return ok;
}

bool vm_checkSignatureLoaders(const char* descriptor, ObjHandle* loader1, ObjHandle* loader2) {
    if (loader1 == loader2) return true;
    char stack_buffer[63];
    for (const char* p = descriptor; *p; p++) {
        const char* start;
        const char* end;
        if (*p == 'L') {
            start = p + 1;
            end = strchr(start, ';');
            if (!end) return true;
            p = end;
        } else if (*p == '[') {
            start = p;
            while (*p == '[')
                p++;
            if (*p == 'L') p = strchr(p, ';');
            if (!p) return true;
            end = p + 1;
        } else {
            continue;
        }
        u32 length = u32(end - start);
        char* name =
            length < sizeof stack_buffer ? stack_buffer : static_cast<char*>(emalloc_nogc(length + 1));
        if (failed(name)) {
            vm_throwOutOfMemoryError();
            return false;
        }
        memcpy(name, start, length);
        name[length] = 0;
        bool ok = vm_addLoaderConstraint(name, loader1, loader2);
        if (name != stack_buffer) efree(name);
        if (!ok) return false;
    }
    return true;
}

void vm_removeClassFromTables(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    ObjHandle* loader = (c->state & kClassLoaderDefined) ? word_ptr<ObjHandle>(c->loader) : nullptr;
    lock_acquire(&vm_classTableLock);
    for (auto& head : constraints)
        for (Constraint** link = &head; *link;) {
            Constraint* k = *link;
            if (loader)
                for (u32 i = 0; i < k->count; i++)
                    if (k->loaders[i] == loader) k->loaders[i--] = k->loaders[--k->count];
            if (k->clazz == clazz) k->clazz = nullptr;
            if (k->count <= 1) {
                *link = k->next;
                util_releaseUtf8(k->name);
                efree(k);
            } else {
                link = &k->next;
            }
        }
    for (auto& head : loaded)
        for (LoadedNode** link = &head; *link;) {
            LoadedNode* n = *link;
            if (n->clazz == clazz || (loader && n->loader == loader)) {
                *link = n->next;
                efree(n);
            } else {
                link = &n->next;
            }
        }
    for (u32 i = 0; i < all_count; i++)
        if (all_classes[i] == clazz) {
            memmove(&all_classes[i], &all_classes[i + 1], (all_count - i - 1) * sizeof clazz);
            all_count--;
            break;
        }
    lock_release(&vm_classTableLock);
    if (loader) vm_forgetLoader(loader);
}

bool vm_appendToAllClasses(ObjHandle* clazz) {
    lock_acquire(&vm_classTableLock);
    if (all_count == all_capacity) {
        u32 capacity = all_capacity ? all_capacity + kAllClassesGrowth : kAllClassesStart;
        auto* bigger = static_cast<ObjHandle**>(emalloc_nogc(capacity * sizeof(ObjHandle*)));
        if (failed(bigger)) {
            lock_release(&vm_classTableLock);
            vm_throwOutOfMemoryError();
            return false;
        }
        if (all_classes) {
            memcpy(bigger, all_classes, all_count * sizeof(ObjHandle*));
            efree(all_classes);
        }
        all_classes = bigger;
        all_capacity = capacity;
    }
    all_classes[all_count++] = clazz;
    lock_release(&vm_classTableLock);
    return true;
}

ObjHandle* const* vm_allClasses(u32* count) {
    *count = all_count;
    return all_classes;
}

ObjHandle* vm_registerClass(ObjHandle* clazz) {
    if (!vm_addLoadedClass(clazz, class_loader(clazz))) return nullptr;
    if (!vm_appendToAllClasses(clazz)) {
        lock_acquire(&vm_classTableLock);
        for (LoadedNode** link = &loaded[loaded_bucket(class_name(clazz), class_loader(clazz))];
             *link; link = &(*link)->next)
            if ((*link)->clazz == clazz) {
                LoadedNode* n = *link;
                *link = n->next;
                efree(n);
                break;
            }
        lock_release(&vm_classTableLock);
        return nullptr;
    }
    return clazz;
}

void vm_recordSystemPackage(const char* class_name) {
    const char* slash = strrchr(class_name, '/');
    if (!slash) return;
    u32 length = u32(slash - class_name + 1);
    // Allocated before the lock is taken: the lock is never held across an allocation.
    auto* fresh = static_cast<Package*>(emalloc_nogc(sizeof(Package)));
    char* name = heap_copy(class_name, length);
    char* location = heap_copy("res:", 4);
    if (failed(fresh) || !name || !location) {
        if (!failed(fresh)) efree(fresh);
        if (name) efree(name);
        if (location) efree(location);
        return;
    }
    char* old_location = nullptr;
    lock_acquire(&vm_classTableLock);
    if (Package* p = find_package(class_name, length)) {
        // The same location stays in place: callers may still hold the old text.
        if (strcmp(p->location, location) != 0) {
            old_location = p->location;
            p->location = location;
            location = nullptr;
        }
    } else {
        u32 bucket = package_hash(class_name, length);
        *fresh = {packages[bucket], name, location};
        packages[bucket] = fresh;
        package_count++;
        fresh = nullptr;
        name = nullptr;
        location = nullptr;
    }
    lock_release(&vm_classTableLock);
    if (old_location) efree(old_location);
    if (location) efree(location);
    if (fresh) efree(fresh);
    if (name) efree(name);
}

const char* vm_getSystemPackage(const char* name) {
    const char* slash = strrchr(name, '/');
    if (!slash) return nullptr;
    lock_acquire(&vm_classTableLock);
    Package* p = find_package(name, u32(slash - name + 1));
    const char* location = p ? p->location : nullptr;
    lock_release(&vm_classTableLock);
    return location;
}

u32 vm_systemPackageCount() {
    return package_count;
}

ObjHandle* vm_getSystemPackages() {
    ObjHandle* string_class =
        vm_findClass("java/lang/String", false, false, nullptr, true, nullptr);
    if (!string_class) return nullptr;
    // The names are copied out under the table's lock; Strings are made without it.
    lock_acquire(&vm_classTableLock);
    u32 count = package_count;
    auto* names = static_cast<char**>(emallocz_nogc((count + 1) * sizeof(char*)));
    u32 n = 0;
    for (u32 b = 0; !failed(names) && b < kPackageBuckets; b++)
        for (Package* p = packages[b]; p && n < count; p = p->next)
            names[n++] = heap_copy(p->name, u32(strlen(p->name)));
    lock_release(&vm_classTableLock);
    if (failed(names)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    ObjHandle* array = gc_newObjectArray(string_class, s32(n));
    bool ok = array != nullptr;
    for (u32 i = n; ok && i-- > 0;) {
        ObjHandle* s = names[i] ? vm_newStringFromUtf8(names[i]) : nullptr;
        if (!s)
            ok = false;
        else
            object_data(array)[i] = ptr_word(s);
    }
    for (u32 i = 0; i < n; i++)
        if (names[i]) efree(names[i]);
    efree(names);
    if (!ok) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return nullptr;
    }
    return array;
}

void vm_pushResolving(ExecEnv* env, ResolutionNode* node, ObjHandle* clazz) {
    node->next = word_ptr<ResolutionNode>(env->loading_context);
    node->clazz = clazz;
    env->loading_context = ptr_word(node);
}

void vm_popResolving(ExecEnv* env) {
    auto* node = word_ptr<ResolutionNode>(env->loading_context);
    if (!node) return;
    env->loading_context = ptr_word(node->next);
    if (node->on_heap) efree(node);
}

bool vm_isResolving(ExecEnv* env, ObjHandle* clazz) {
    for (auto* n = word_ptr<ResolutionNode>(env->loading_context); n; n = n->next)
        if (n->clazz == clazz) return true;
    return false;
}

u32 vm_forEachClassOfLoader(ObjHandle* loader, VmLoadedClassVisitor fn, void* argument) {
    u32 result = 0;
    for (LoadedNode* head : loaded)
        for (LoadedNode* n = head; n; n = n->next) {
            if (n->loader != loader) continue;
            result = fn(class_name(n->clazz), n->clazz, argument, result);
            if (result) break;
        }
    return result;
}

u32 vm_forEachLoadedClass(VmLoadedClassVisitor fn, void* argument) {
    u32 result = 0;
    for (LoadedNode* head : loaded)
        for (LoadedNode* n = head; n; n = n->next) {
            result = fn(class_name(n->clazz), n->clazz, argument, result);
            if (result) break;
        }
    return result;
}
