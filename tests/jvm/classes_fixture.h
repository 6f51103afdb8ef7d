// The fixture of the class tests: test loaders whose loadClassInternal runs in the test, as a
// Java loader's loadClass would (delegation, then its own class files, then the boot loader),
// and readers of the records the class builder and the linker leave.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

namespace fs = std::filesystem;

namespace classtest {

using vmtest::run;

// ---- test loaders ----

struct TestLoader {
    ObjHandle* object;
    std::string dir;                           // class files by slash name below it
    std::map<std::string, TestLoader*> parent; // names this loader hands to another loader
    std::map<std::string, std::string> alias;  // names answered with a class of another name
    std::string refused_package;               // checkPackageAccess refuses it
    int access_checks = 0;
};
inline std::vector<TestLoader*> g_loaders;

inline TestLoader* loader_of_object(ObjHandle* object) {
    for (TestLoader* l : g_loaders)
        if (l->object == object) return l;
    return nullptr;
}

inline ObjHandle* load(TestLoader* l, const std::string& name) {
    if (l->parent.count(name))
        return vm_findClass(name.c_str(), false, false, l->parent[name]->object, false, nullptr);
    if (l->alias.count(name))
        return vm_findClass(l->alias[name].c_str(), false, false, l->object, false, nullptr);
    std::string path = l->dir + "/" + name + ".class";
    if (!l->dir.empty() && fs::exists(path)) {
        Bytes bytes = archive_files::read_file(path);
        return vmtest::define(bytes, l->object, name.c_str());
    }
    return vm_findClass(name.c_str(), false, false, nullptr, false, nullptr);
}

inline void java_runner(ObjHandle* receiver, VmMethod* method, const u32* args, u32* result) {
    TestLoader* l = loader_of_object(receiver);
    if (l && !strcmp(word_ptr<const char>(method->name), "checkPackageAccess")) {
        l->access_checks++;
        std::string name = class_name(word_ptr<ObjHandle>(args[0]));
        if (!l->refused_package.empty() && name.rfind(l->refused_package + "/", 0) == 0)
            vm_throwByClassName(nullptr, "java/lang/SecurityException", "%s", name.c_str());
        return;
    }
    if (!l || strcmp(word_ptr<const char>(method->name), "loadClassInternal") != 0) {
        vm_throwInternalError("the test runs only loadClassInternal");
        return;
    }
    char dotted[256];
    vm_stringToUtf8(word_ptr<ObjHandle>(args[0]), dotted, sizeof dotted);
    std::string name = dotted;
    for (char& c : name)
        if (c == '.') c = '/';
    *result = ptr_word(load(l, name));
}

// The invoker the test gives the loader's loadClassInternal and checkPackageAccess: the
// arguments lie at args (the receiver first), the result goes to args[0].
inline u8 loader_invoker(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    u32 result = 0;
    java_runner(receiver, method, args + 1, &result);
    bool returns = strcmp(word_ptr<const char>(method->name), "checkPackageAccess") != 0;
    args[0] = result;
    env_frame(env)->top = ptr_word(args + (returns ? 1 : 0));
    return !vm_exceptionPending();
}

inline TestLoader* new_loader(const std::string& dir) {
    ObjHandle* clazz = vmtest::loader_class_with(loader_invoker);
    auto* l = new TestLoader{gc_newObject(clazz), dir, {}, {}};
    KCHECK(l->object);
    g_loaders.push_back(l);
    return l;
}

inline const std::string kLinking = std::string(TEST_CLASSES_DIR);

// ---- reading results ----

inline std::string text_of(ObjHandle* string) {
    char buffer[512];
    return string ? vm_stringToUtf8(string, buffer, sizeof buffer) : "";
}

using vmtest::take_exception;

inline VmClass* record(ObjHandle* clazz) {
    return class_of_handle(clazz);
}

inline VmField* field(ObjHandle* clazz, const char* name) {
    VmClass* c = record(clazz);
    for (u32 i = 0; i < c->field_count; i++)
        if (!strcmp(word_ptr<const char>(class_fields(c)[i].name), name))
            return &class_fields(c)[i];
    return nullptr;
}

inline VmMethod* method(ObjHandle* clazz, const char* name) {
    VmClass* c = record(clazz);
    for (u32 i = 0; i < c->method_count; i++)
        if (!strcmp(word_ptr<const char>(class_methods(c)[i].name), name))
            return &class_methods(c)[i];
    return nullptr;
}

// The index of the member reference (tag 9 to 11) of the pool naming class.member, or 0.
inline u32 member_ref(ObjHandle* clazz, u8 tag, const char* class_name_, const char* member) {
    VmClass* c = record(clazz);
    u32* pool = class_pool(c);
    u8* tags = pool_tags(pool);
    for (u32 i = 1; i < c->constant_count; i++) {
        if ((tags[i] & 0x7F) == kPoolLong || (tags[i] & 0x7F) == kPoolDouble) {
            i++;
            continue;
        }
        if (tags[i] != tag) continue;
        u32 name_and_type = pool[i] & 0xFFFF;
        if (!strcmp(vm_poolClassName(pool, pool[i] >> 16), class_name_) &&
            !strcmp(word_ptr<const char>(pool[pool[name_and_type] >> 16]), member))
            return i;
    }
    return 0;
}

// Classes of the all-classes list defined by loader.
inline u32 classes_of(ObjHandle* loader) {
    u32 count, n = 0;
    ObjHandle* const* all = vm_allClasses(&count);
    for (u32 i = 0; i < count; i++)
        if (class_loader(all[i]) == loader) n++;
    return n;
}

inline ObjHandle* linked(const char* name, ObjHandle* loader) {
    ObjHandle* clazz = vm_findClass(name, false, false, loader, true, nullptr);
    if (clazz && !vm_ensureClassLinked(clazz)) return nullptr;
    return clazz;
}

// The class files below dir, as slash names.
inline std::vector<std::string> class_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string p = e.path().string();
        if (p.size() < 6 || p.substr(p.size() - 6) != ".class") continue;
        names.push_back(p.substr(dir.size() + 1, p.size() - dir.size() - 7));
    }
    return names;
}

} // namespace classtest
