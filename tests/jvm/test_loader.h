// A class loader for kernel tests of the VM: a com/veltra/loader/VeltraClassLoader object whose
// loadClassInternal runs here (the test's invoker), as a Java loader's loadClass would: the class
// files below the loader's directory first (with a class loader's checks), then the boot loader.
// Bytes given with add() are defined in place of a file of that name.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/print/print.h"
#include "tests/jvm/vm_boot.h"
#include "tests/support/archive_files.h"

namespace vmtest {

struct DirLoader {
    ObjHandle* object;
    std::string dir;
    std::map<std::string, Bytes> given;
};

inline std::vector<DirLoader*> dir_loaders;

inline DirLoader* dir_loader_of(ObjHandle* object) {
    for (DirLoader* l : dir_loaders)
        if (l->object == object) return l;
    return nullptr;
}

// Called with every name a dir loader is asked for, before it looks (for tests that watch).
inline void (*dir_load_hook)(const std::string& name);

inline ObjHandle* dir_load(DirLoader* l, const std::string& name) {
    if (dir_load_hook) dir_load_hook(name);
    auto given = l->given.find(name);
    if (given != l->given.end()) return define(given->second, l->object, name.c_str());
    std::string path = l->dir + "/" + name + ".class";
    if (std::filesystem::exists(path)) {
        Bytes bytes = archive_files::read_file(path);
        return define(bytes, l->object, name.c_str());
    }
    return vm_findClass(name.c_str(), false, false, nullptr, false, nullptr);
}

// The invoker of the loader's loadClassInternal and checkPackageAccess: the arguments lie at args
// (the receiver first), the result goes to args[0].
inline u8 dir_loader_invoker(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    DirLoader* l = dir_loader_of(receiver);
    bool returns = strcmp(word_ptr<const char>(method->name), "checkPackageAccess") != 0;
    u32 result = 0;
    if (l && returns) {
        char dotted[256];
        vm_stringToUtf8(word_ptr<ObjHandle>(args[1]), dotted, sizeof dotted);
        std::string name = dotted;
        for (char& c : name)
            if (c == '.') c = '/';
        result = ptr_word(dir_load(l, name));
    }
    args[0] = result;
    env_frame(env)->top = ptr_word(args + (returns ? 1 : 0));
    return !vm_exceptionPending();
}

// The loader class com/veltra/loader/VeltraClassLoader, whose loadClassInternal and
// checkPackageAccess run the test's invoker.
using LoaderInvoker = u8 (*)(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
inline ObjHandle* loader_class_with(LoaderInvoker invoker) {
    ObjHandle* clazz =
        vm_findClass("com/veltra/loader/VeltraClassLoader", true, false, nullptr, true, nullptr);
    KCHECK(clazz);
    for (ObjHandle* c = clazz; c; c = word_ptr<ObjHandle>(class_of_handle(c)->superclass))
        for (u32 i = 0; i < class_of_handle(c)->method_count; i++) {
            VmMethod* m = &class_methods(class_of_handle(c))[i];
            const char* name = word_ptr<const char>(m->name);
            if (!strcmp(name, "loadClassInternal") || !strcmp(name, "checkPackageAccess"))
                m->invoker = fn_word(invoker);
        }
    return clazz;
}

inline DirLoader* new_dir_loader(const std::string& dir) {
    ObjHandle* clazz = loader_class_with(dir_loader_invoker);
    auto* l = new DirLoader{gc_newObject(clazz), dir, {}};
    KCHECK(l->object);
    dir_loaders.push_back(l);
    return l;
}

// The pending exception as "class: message" (or just the class), cleared; "<none>" when there is
// none.
inline std::string take_exception() {
    if (!vm_exceptionPending()) return "<none>";
    ObjHandle* e = vm_pendingException();
    vm_clearException();
    if (!e) return "<no object>";
    std::string text = class_name(instance_class(e));
    if (ObjHandle* message = word_ptr<ObjHandle>(object_data(e)[2])) {
        char buffer[512];
        text += ": ";
        text += vm_stringToUtf8(message, buffer, sizeof buffer);
    }
    return text;
}

// The class name defined by loader l (null: the boot loader, which also initialises it), linked;
// checked, with the exception printed when it fails.
inline ObjHandle* load_linked(const char* name, DirLoader* l) {
    ObjHandle* clazz = l ? vm_findClass(name, false, false, l->object, true, nullptr)
                         : vm_findClass(name, true, true, nullptr, true, nullptr);
    if (!clazz || !vm_ensureClassLinked(clazz)) kprintf("%s: %s\n", name, take_exception().c_str());
    KCHECK(clazz && !vm_exceptionPending());
    return clazz;
}
inline JRef local_ref(ObjHandle* h) {
    return vm_newLocalRef(vm_currentEnv(), h);
}
inline std::string string_text(ObjHandle* s) {
    char buffer[256];
    return s ? vm_stringToUtf8(s, buffer, sizeof buffer) : "<null>";
}
// The field or method of the class by name (and signature), checked to exist.
inline VmField* field_named(ObjHandle* clazz, const char* name) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->field_count; i++)
        if (!strcmp(word_ptr<const char>(class_fields(c)[i].name), name))
            return &class_fields(c)[i];
    KCHECK(false);
    return nullptr;
}
inline VmMethod* method_named(ObjHandle* clazz, const char* name, const char* signature) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (!strcmp(word_ptr<const char>(m->name), name) &&
            !strcmp(word_ptr<const char>(m->signature), signature))
            return m;
    }
    KCHECK(false);
    return nullptr;
}

} // namespace vmtest
