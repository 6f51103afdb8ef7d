// Classes made from class files: the builder's records, the resolver and its loaders, linking
// and constant-pool resolution, checked on the class library, on jasmin-made cases (linking/) and
// on ecj-compiled sources (varied/). Until the interpreter exists, the test loaders'
// loadClassInternal runs here, as a Java loader's loadClass would: delegation, then its own
// class files, then the boot loader.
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
#include "tests/jvm/vm_boot.h"

namespace fs = std::filesystem;

namespace {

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
std::vector<TestLoader*> g_loaders;

TestLoader* loader_of_object(ObjHandle* object) {
    for (TestLoader* l : g_loaders)
        if (l->object == object) return l;
    return nullptr;
}

ObjHandle* load(TestLoader* l, const std::string& name) {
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

void java_runner(ObjHandle* receiver, VmMethod* method, const u32* args, u32* result) {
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
u8 loader_invoker(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    u32 result = 0;
    java_runner(receiver, method, args + 1, &result);
    bool returns = strcmp(word_ptr<const char>(method->name), "checkPackageAccess") != 0;
    args[0] = result;
    env_frame(env)->top = ptr_word(args + (returns ? 1 : 0));
    return !vm_exceptionPending();
}

TestLoader* new_loader(const std::string& dir) {
    ObjHandle* clazz =
        vm_findClass("com/veltra/loader/VeltraClassLoader", true, false, nullptr, true, nullptr);
    KCHECK(clazz);
    for (ObjHandle* c = clazz; c; c = word_ptr<ObjHandle>(class_of_handle(c)->superclass))
        for (u32 i = 0; i < class_of_handle(c)->method_count; i++) {
            VmMethod* m = &class_methods(class_of_handle(c))[i];
            const char* name = word_ptr<const char>(m->name);
            if (!strcmp(name, "loadClassInternal") || !strcmp(name, "checkPackageAccess"))
                m->invoker = fn_word(loader_invoker);
        }
    auto* l = new TestLoader{gc_newObject(clazz), dir, {}, {}};
    KCHECK(l->object);
    g_loaders.push_back(l);
    return l;
}

const std::string kLinking = std::string(TEST_CLASSES_DIR);

// ---- reading results ----

std::string text_of(ObjHandle* string) {
    char buffer[512];
    return string ? vm_stringToUtf8(string, buffer, sizeof buffer) : "";
}

// The pending exception as "class: message" (or just the class), cleared.
std::string take_exception() {
    if (!vm_exceptionPending()) return "<none>";
    ObjHandle* e = vm_pendingException();
    vm_clearException();
    if (!e) return "<no object>";
    std::string text = class_name(instance_class(e));
    if (ObjHandle* message = word_ptr<ObjHandle>(object_data(e)[2]))
        text += ": " + text_of(message);
    return text;
}

VmClass* record(ObjHandle* clazz) {
    return class_of_handle(clazz);
}

VmField* field(ObjHandle* clazz, const char* name) {
    VmClass* c = record(clazz);
    for (u32 i = 0; i < c->field_count; i++)
        if (!strcmp(word_ptr<const char>(class_fields(c)[i].name), name))
            return &class_fields(c)[i];
    return nullptr;
}

VmMethod* method(ObjHandle* clazz, const char* name) {
    VmClass* c = record(clazz);
    for (u32 i = 0; i < c->method_count; i++)
        if (!strcmp(word_ptr<const char>(class_methods(c)[i].name), name))
            return &class_methods(c)[i];
    return nullptr;
}

// The index of the member reference (tag 9 to 11) of the pool naming class.member, or 0.
u32 member_ref(ObjHandle* clazz, u8 tag, const char* class_name_, const char* member) {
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
u32 classes_of(ObjHandle* loader) {
    u32 count, n = 0;
    ObjHandle* const* all = vm_allClasses(&count);
    for (u32 i = 0; i < count; i++)
        if (class_loader(all[i]) == loader) n++;
    return n;
}

ObjHandle* linked(const char* name, ObjHandle* loader) {
    ObjHandle* clazz = vm_findClass(name, false, false, loader, true, nullptr);
    if (clazz && !vm_ensureClassLinked(clazz)) return nullptr;
    return clazz;
}

// The class files below dir, as slash names.
std::vector<std::string> class_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string p = e.path().string();
        if (p.size() < 6 || p.substr(p.size() - 6) != ".class") continue;
        names.push_back(p.substr(dir.size() + 1, p.size() - dir.size() - 7));
    }
    return names;
}

// ---- the class library ----

TEST(ClassLibrary, EveryClassDefinesAndLinksWithTheBootLoader) {
    run([] {
        std::vector<std::string> names = class_names(JAVALIB_CLASSES_DIR);
        KCHECK(names.size() > 100);
        for (const std::string& name : names) {
            ObjHandle* clazz = linked(name.c_str(), nullptr);
            if (!clazz) kprintf("%s: %s\n", name.c_str(), take_exception().c_str());
            KCHECK(clazz && !record(clazz)->loader);
            KCHECK(record(clazz)->state & kClassLinked);
            // boot classes keep no line tables
            for (u32 i = 0; i < record(clazz)->method_count; i++)
                KCHECK(!class_methods(record(clazz))[i].line_numbers);
        }
        KCHECK(!vm_exceptionPending());
        u32 count;
        vm_allClasses(&count);
        KCHECK(count >= names.size());
        KCHECK(std::string(vm_getSystemPackage("java/lang/")) == "res:");
        KCHECK(std::string(vm_getSystemPackage("java/lang/Object")) == "res:");
        KCHECK(vm_getSystemPackage("never/loaded/") == nullptr);
        KCHECK(vm_getSystemPackage("NoSlash") == nullptr);
    });
}

TEST(ClassLibrary, InstanceLayoutsAreTheFixedOnesTheVmReads) {
    run([] {
        struct Word {
            const char *cls, *field;
            int word;
        } words[] = {
            {"java/lang/String", "value", 0},
            {"java/lang/String", "offset", 1},
            {"java/lang/String", "count", 2},
            {"java/lang/String", "hash", 3},
            {"java/lang/StringBuffer", "value", 0},
            {"java/lang/StringBuffer", "count", 1},
            {"java/lang/StringBuffer", "shared", 2},
            {"java/lang/Thread", "env0", 0},
            {"java/lang/Thread", "env13", 13},
            {"java/lang/Thread", "priority", 15},
            {"java/lang/Thread", "stepping", 16},
            {"java/lang/Thread", "group", 19},
            {"java/lang/Thread", "inherited", 21},
            {"java/lang/Thread", "joinLock", 22},
            {"java/lang/Thread", "process", 25},
            {"java/lang/Throwable", "backtracePcs", 0},
            {"java/lang/Throwable", "backtraceFrames", 1},
            {"java/lang/Throwable", "detailMessage", 2},
            {"java/lang/Throwable", "stackTrace", 4},
            {"java/lang/StackTraceElement", "declaringClass", 0},
            {"java/lang/StackTraceElement", "methodName", 1},
            {"java/lang/StackTraceElement", "fileName", 2},
            {"java/lang/StackTraceElement", "lineNumber", 3},
            {"java/lang/StackTraceElement", "offset", 4},
            {"java/lang/reflect/InvocationTargetException", "target", 5},
            {"java/lang/ref/Reference", "referent", 0},
            {"java/lang/ref/Reference", "discovered", 2},
            {"java/lang/reflect/AccessibleObject", "override", 0},
            {"java/lang/reflect/Field", "clazz", 1},
            {"java/lang/reflect/Field", "modifiers", 5},
            {"java/lang/reflect/Method", "clazz", 1},
            {"java/lang/reflect/Method", "slot", 2},
            {"java/lang/reflect/Method", "modifiers", 7},
            {"java/lang/reflect/Constructor", "clazz", 1},
            {"java/lang/reflect/Constructor", "modifiers", 5},
            {"java/lang/Long", "value", 0},
            {"java/lang/Double", "value", 0},
            {"java/lang/Integer", "value", 0},
        };
        for (const Word& w : words) {
            ObjHandle* clazz = linked(w.cls, nullptr);
            KCHECK(clazz);
            VmField* f = field(clazz, w.field);
            if (!f || f->position != w.word * 4)
                kprintf("%s.%s at %d\n", w.cls, w.field, f ? int(f->position) : -1);
            KCHECK(f && f->position == w.word * 4);
        }
        struct Size {
            const char* cls;
            u16 bytes;
            std::vector<u16> references; // reference map entries (offset + 1)
        } sizes[] = {
            {"java/lang/Object", 0, {}},
            {"java/lang/Class", 0, {13, 21, 57, 81, 85}}, // the class block's traced words
            {"java/lang/String", 16, {1}},
            {"java/lang/Long", 8, {}},
            {"java/lang/Throwable", 20, {1, 5, 9, 13, 17}},
            {"java/lang/ref/Reference", 16, {1, 5, 9, 13}},
            {"java/lang/ref/WeakReference", 16, {1, 5, 9, 13}},
        };
        for (const Size& s : sizes) {
            VmClass* c = record(linked(s.cls, nullptr));
            KCHECK(c->instance_size == s.bytes);
            std::vector<u16> map;
            for (auto* m = word_ptr<const u16>(c->reference_map); m && *m; m++)
                map.push_back(*m);
            if (map != s.references) kprintf("%s: reference map differs\n", s.cls);
            KCHECK(map == s.references);
        }
        // the reference classes carry the reference bit, others not
        KCHECK(record(linked("java/lang/ref/SoftReference", nullptr))->state & kClassReference);
        KCHECK(!(record(linked("java/lang/String", nullptr))->state & kClassReference));
    });
}

TEST(Bootstrap, PrimitiveWrapperAndClassObjects) {
    run([] {
        struct Primitive {
            const char* name;
            char sig;
            u8 type, slot, element;
        } primitives[] = {
            {"void", 'V', 17, 0, 0}, {"boolean", 'Z', 4, 4, 1}, {"byte", 'B', 8, 4, 1},
            {"char", 'C', 5, 4, 2},  {"short", 'S', 9, 4, 2},   {"int", 'I', 10, 4, 4},
            {"long", 'J', 11, 8, 8}, {"float", 'F', 6, 4, 4},   {"double", 'D', 7, 8, 8},
        };
        for (const Primitive& p : primitives) {
            ObjHandle* clazz = vm_findPrimitiveClass(p.name);
            KCHECK(clazz && clazz == vm_findPrimitiveClass(p.name));
            VmClass* c = record(clazz);
            KCHECK(!strcmp(class_name(clazz), p.name) && c->signature_char == p.sig);
            KCHECK(c->type_code == p.type && c->slot_size == p.slot &&
                   c->element_size == p.element);
            KCHECK(c->state & kClassPrimitive && c->state & kClassPermanent);
            KCHECK(c->access == 0x411);
        }
        KCHECK(vm_findPrimitiveClass("integer") == nullptr);
        KCHECK(record(vm_findClass("java/lang/Character", false, false, nullptr, true, nullptr))
                   ->type_code == kTypeChar);
        // every class object is an instance of java/lang/Class, made before it or after
        ObjHandle* object = vm_findClass("java/lang/Object", false, false, nullptr, true, nullptr);
        KCHECK(getClass(object) == vm_classClass && getClass(vm_classClass) == vm_classClass);
        KCHECK(getClass(vm_findPrimitiveClass("int")) == vm_classClass);
        KCHECK(vm_wellKnownClass("java/awt/Point") && vm_reflectInvokeMethod);
        KCHECK(record(vm_wellKnownClass("java/lang/System"))->state & kClassPermanent);
    });
}

TEST(Bootstrap, NoClassLibraryStopsTheSystemAtTheFirstMissingClass) {
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        kt::boot();
        KCHECK(util_initNames());
        static ExecEnv env;
        vm_current_env = ptr_word(&env);
        vm_beginBootstrap();
        vm_findClass("java/lang/Object", false, true, nullptr, true, nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output;
    EXPECT_NE(r.output.find("At: jvm/runtime/classresolver:2414"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Can not find class: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" java.lang.NoClassDefFoundError (No rt.vpk?)"), std::string::npos)
        << r.output;
}

// ---- the layout example, method tables, interface tables, stubs ----

TEST(Linking, LayoutReferenceMapAndFinalizer) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        ObjHandle* layout = linked("k/Layout", l->object);
        KCHECK(layout);
        KCHECK(record(linked("k/LayoutBase", l->object))->instance_size == 8);
        KCHECK(field(layout, "a")->position == 8 && field(layout, "b")->position == 12 &&
               field(layout, "c")->position == 20);
        KCHECK(record(layout)->instance_size == 24);
        auto* map = word_ptr<const u16>(record(layout)->reference_map);
        KCHECK(map[0] == 5 && map[1] == 21 && map[2] == 0); // the superclass's String first
        KCHECK(field(layout, "s")->position == 0);          // a static takes a word of its area
        // a finalize that only returns is no finalizer; one with more code is
        KCHECK(record(layout)->finalizer == 0);
        ObjHandle* finalizing = linked("k/Finalizing", l->object);
        KCHECK(record(finalizing)->finalizer == ptr_word(method(finalizing, "finalize")));
        KCHECK(record(linked("java/lang/Object", nullptr))->finalizer == 0);
    });
}

TEST(Linking, MethodTablesOverridesAndPackages) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        ObjHandle* object = linked("java/lang/Object", nullptr);
        u32 first = 0xFFFF;
        for (u32 i = 0; i < record(object)->method_count; i++)
            if (class_methods(record(object))[i].slot)
                first = std::min<u32>(first, class_methods(record(object))[i].slot);
        KCHECK(first == 1);
        auto* table = word_ptr<u32>(record(object)->method_table);
        KCHECK(table[0] == ptr_word(object) && (ptr_word(table) & 31) == 0);

        ObjHandle* iface = linked("k/Iface", l->object);
        KCHECK(record(iface)->method_table == 0 && record(iface)->method_table_size == 0);
        KCHECK(method(iface, "run")->slot == 0 && method(iface, "size")->slot == 1 &&
               method(iface, "name")->slot == 2);

        // a package-private method of another runtime package is not overridden
        ObjHandle* base = linked("k/PackageBase", l->object);
        ObjHandle* sub = linked("q/PackageSub", l->object);
        KCHECK(sub);
        KCHECK(method(sub, "p")->slot == method(base, "p")->slot);
        KCHECK(method(sub, "m")->slot != method(base, "m")->slot);
        KCHECK(record(sub)->method_table_size == record(base)->method_table_size + 1);
        auto* sub_table = word_ptr<u32>(record(sub)->method_table);
        KCHECK(sub_table[1 + method(base, "m")->slot] == ptr_word(method(base, "m")));
        // terse signatures: one code per argument, 11, the result
        KCHECK(!strcmp(word_ptr<const char>(method(base, "m")->terse_signature), "\x0b\x0a"));
        ObjHandle* shared_base = linked("k/Base", l->object);
        KCHECK(!strcmp(word_ptr<const char>(method(shared_base, "take")->terse_signature),
                       "\x01\x0b\x0a"));
    });
}

TEST(Linking, InterfaceTablesAndStubs) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        // an interface lists itself, then its superinterfaces, each once
        ObjHandle* sub_iface = linked("k/SubIface", l->object);
        KCHECK(sub_iface);
        auto* itable = word_ptr<VmInterfaceTable>(record(sub_iface)->interface_table);
        KCHECK(itable->count == 3);
        KCHECK(itable->entries[0].interface_class == ptr_word(sub_iface));
        KCHECK(!strcmp(class_name(word_ptr<ObjHandle>(itable->entries[1].interface_class)),
                       "k/Other"));
        KCHECK(!strcmp(class_name(word_ptr<ObjHandle>(itable->entries[2].interface_class)),
                       "k/Iface"));

        // a class implementing all three: slots of its public methods
        ObjHandle* holder = linked("k/Holder", l->object);
        KCHECK(holder && record(holder)->stub_count == 0);
        auto* htable = word_ptr<VmInterfaceTable>(record(holder)->interface_table);
        KCHECK(htable->count == 1);
        auto* slots = word_ptr<u32>(htable->entries[0].slots);
        KCHECK(slots[0] == method(holder, "run")->slot &&
               slots[1] == method(holder, "size")->slot &&
               slots[2] == method(holder, "name")->slot);

        // an abstract class: a stub for the missing method, a "+" stub for the protected one
        ObjHandle* partial = linked("k/Partial", l->object);
        KCHECK(partial);
        VmClass* p = record(partial);
        KCHECK(p->stub_count == 2);
        auto* stubs = word_ptr<VmMethod>(p->stub_methods);
        auto* ptable = word_ptr<u32>(p->method_table);
        auto* pslots =
            word_ptr<u32>(word_ptr<VmInterfaceTable>(p->interface_table)->entries[0].slots);
        std::map<std::string, VmMethod*> by_name;
        for (u32 i = 0; i < 2; i++) {
            VmMethod* s = &stubs[i];
            by_name[word_ptr<const char>(s->name)] = s;
            KCHECK(s->access & kAccStub && s->clazz == ptr_word(partial));
            KCHECK(ptable[1 + s->slot] == ptr_word(s) && s->slot >= p->method_table_size - 2);
        }
        KCHECK(by_name.count("name") && by_name.count("+size"));
        KCHECK(pslots[0] == method(partial, "run")->slot);
        KCHECK(pslots[1] == by_name["+size"]->slot && pslots[2] == by_name["name"]->slot);
        KCHECK(by_name["name"]->code == ptr_word(method(linked("k/Iface", l->object), "name")));
        // invoking a stub raises its error
        auto invoke = [](VmMethod* m) {
            word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(m->invoker)(nullptr, m, nullptr,
                                                                           &vmtest::test_env);
            return take_exception();
        };
        KCHECK(invoke(by_name["name"]) == "java/lang/AbstractMethodError: k/Partial.name");
        KCHECK(invoke(by_name["+size"]) ==
               "java/lang/IllegalAccessError: access non-public method k/Partial.size through an "
               "interface");
        // a subclass that implements the missing method takes the stub's slot
        ObjHandle* done = linked("k/PartialDone", l->object);
        KCHECK(done && method(done, "name")->slot == by_name["name"]->slot);
        KCHECK(word_ptr<u32>(record(done)->method_table)[1 + by_name["name"]->slot] ==
               ptr_word(method(done, "name")));
    });
}

// ---- refusals of the jasmin cases ----

TEST(LinkErrors, EachCaseGivesItsExceptionAndMessageAndStaysUnlinked) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        struct Case {
            const char* name;
            const char* error;
            const char* later; // a second attempt
        } cases[] = {
            {"k/CircleA", "java/lang/ClassCircularityError: k/CircleA",
             "java/lang/ClassCircularityError: k/CircleA"},
            {"k/Itself", "java/lang/ClassCircularityError: k/Itself",
             "java/lang/ClassCircularityError: k/Itself"},
            {"k/FinalOverride",
             "java/lang/VerifyError: Class k/FinalOverride overrides final method m.()V",
             "java/lang/NoClassDefFoundError: k/FinalOverride"},
            {"k/AfterFinalOverride", "java/lang/NoClassDefFoundError: k/FinalOverride",
             "java/lang/NoClassDefFoundError: k/FinalOverride"},
            {"k/SubOfFinal",
             "java/lang/VerifyError: Class k/SubOfFinal is subclass of final class k/FinalClass",
             "java/lang/NoClassDefFoundError: k/SubOfFinal"},
            {"k/ExtendsIface",
             "java/lang/IncompatibleClassChangeError: Class k/ExtendsIface has interface k/Iface "
             "as super class",
             "java/lang/NoClassDefFoundError: k/ExtendsIface"},
            {"k/ImplementsClass", "java/lang/IncompatibleClassChangeError: Implementing class",
             "java/lang/NoClassDefFoundError: k/ImplementsClass"},
            {"q/Outsider",
             "java/lang/IllegalAccessError: cannot access superclass k/Secret from class "
             "q/Outsider",
             "java/lang/IllegalAccessError: cannot access superclass k/Secret from class "
             "q/Outsider"},
            {"q/OutsiderFace",
             "java/lang/IllegalAccessError: cannot access interface k/SecretFace from class "
             "q/OutsiderFace",
             "java/lang/IllegalAccessError: cannot access interface k/SecretFace from class "
             "q/OutsiderFace"},
        };
        for (const Case& c : cases) {
            for (const char* expected : {c.error, c.later}) {
                KCHECK(linked(c.name, l->object) == nullptr);
                std::string got = take_exception();
                if (got != expected) kprintf("%s: %s\n", c.name, got.c_str());
                KCHECK(got == expected);
            }
            ObjHandle* held = vm_lookupLoadedClass(util_lookupUtf8(c.name), l->object);
            KCHECK(!held || !(record(held)->state & kClassLinked));
        }
        // the superclass whose own chain was fine links on its own
        KCHECK(linked("k/FinalBase", l->object) && !vm_exceptionPending());
    });
}

TEST(PoolResolution, MemberReferencesGiveTheirMembersOrTheirErrors) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        ObjHandle* peeker = linked("k/Peeker", l->object);
        ObjHandle* holder = linked("k/Holder", l->object);
        if (!peeker || !holder) kprintf("%s\n", take_exception().c_str());
        KCHECK(peeker && holder);
        u32* pool = class_pool(record(peeker));
        struct Case {
            u8 tag;
            const char *cls, *member;
            const char* error; // null: resolves
        } cases[] = {
            {kPoolFieldref, "k/Holder", "open", nullptr},
            {kPoolFieldref, "k/Holder", "secret",
             "java/lang/IllegalAccessError: try to access field k/Holder.secret from class "
             "k/Peeker"},
            {kPoolFieldref, "k/Holder", "nothere",
             "java/lang/NoSuchFieldError: k.Holder: field nothere not found"},
            {kPoolFieldref, "k/Holder", "SHARED",
             "java/lang/IncompatibleClassChangeError: accessing field SHARED from class k/Peeker: "
             "is in both class k/Holder and interface k/Iface"},
            {kPoolMethodref, "k/Holder", "run", nullptr},
            {kPoolMethodref, "k/Holder", "hidden",
             "java/lang/IllegalAccessError: try to access method k/Holder.hidden()V from class "
             "k/Peeker"},
            {kPoolMethodref, "k/Holder", "nothere",
             "java/lang/NoSuchMethodError: k.Holder: method nothere()V not found"},
            {kPoolMethodref, "k/Holder", "<init>",
             "java/lang/NoSuchMethodError: k.Holder: method <init>(I)V not found"},
            {kPoolMethodref, "k/Iface", "run", "java/lang/IncompatibleClassChangeError"},
            {kPoolInterfaceMethodref, "k/Holder", "run", "java/lang/IncompatibleClassChangeError"},
            {kPoolInterfaceMethodref, "k/SubIface", "size", nullptr},
            {kPoolInterfaceMethodref, "k/Iface", "hashCode", nullptr},
        };
        // a resolved entry holds its member, no longer its names: find them all first
        std::map<std::string, u32> indices;
        for (const Case& c : cases) {
            indices[std::string(c.cls) + "." + c.member + char('0' + c.tag)] =
                member_ref(peeker, c.tag, c.cls, c.member);
        }
        for (const Case& c : cases) {
            u32 index = indices[std::string(c.cls) + "." + c.member + char('0' + c.tag)];
            KCHECK(index != 0);
            for (int attempt = 0; attempt < 2; attempt++) {
                bool ok = vm_resolvePoolEntry(peeker, pool, index);
                std::string got = ok ? "" : take_exception();
                if (ok != !c.error || (c.error && got != c.error))
                    kprintf("%s.%s: %s\n", c.cls, c.member, got.c_str());
                KCHECK(ok == !c.error && (!c.error || got == c.error));
                KCHECK(bool(pool_tags(pool)[index] & kPoolResolved) == ok);
            }
        }
        auto resolved = [&](u8 tag, const char* cls, const char* member) {
            return word_ptr<void>(pool[indices[std::string(cls) + "." + member + char('0' + tag)]]);
        };
        KCHECK(resolved(kPoolFieldref, "k/Holder", "open") == field(holder, "open"));
        KCHECK(resolved(kPoolMethodref, "k/Holder", "run") == method(holder, "run"));
        // found in a superinterface listed later in the table, and in java/lang/Object
        KCHECK(resolved(kPoolInterfaceMethodref, "k/SubIface", "size") ==
               method(linked("k/Iface", l->object), "size"));
        KCHECK(resolved(kPoolInterfaceMethodref, "k/Iface", "hashCode") ==
               method(linked("java/lang/Object", nullptr), "hashCode"));
        // a class of another package that is not public
        ObjHandle* class_peeker = linked("q/ClassPeeker", l->object);
        u32* cpool = class_pool(record(class_peeker));
        u32 secret = 0;
        for (u32 i = 1; i < record(class_peeker)->constant_count; i++)
            if ((pool_tags(cpool)[i] & 0x7F) == kPoolClass && vm_poolClassName(cpool, i) &&
                !strcmp(vm_poolClassName(cpool, i), "k/Secret"))
                secret = i;
        KCHECK(secret && !vm_resolvePoolEntry(class_peeker, cpool, secret));
        KCHECK(take_exception() ==
               "java/lang/IllegalAccessError: try to access class k/Secret from class "
               "q/ClassPeeker");
    });
}

// ---- loaders and constraints ----

TEST(Loaders, ConstraintsBindTwoLoadersToOneClass) {
    run([] {
        TestLoader* l1 = new_loader(kLinking);
        TestLoader* l2 = new_loader(kLinking);
        l2->parent["k/Base"] = l1;
        // k/Sub (of l2) overrides a method of k/Base (of l1) that names k/Shared
        ObjHandle* sub = linked("k/Sub", l2->object);
        KCHECK(sub && class_loader(word_ptr<ObjHandle>(record(sub)->superclass)) == l1->object);
        ObjHandle* shared1 = vm_findClass("k/Shared", false, false, l1->object, true, nullptr);
        KCHECK(shared1 && class_loader(shared1) == l1->object);
        // l2 defining its own k/Shared breaks the constraint, and it is not entered
        KCHECK(vm_findClass("k/Shared", false, false, l2->object, true, nullptr) == nullptr);
        KCHECK(take_exception() ==
               "java/lang/LinkageError: Class k/Shared violates loader constraints");
        KCHECK(vm_findLoadedClass(l2->object, "k.Shared") == nullptr);
        KCHECK(vm_addLoaderConstraint("k/Shared", l2->object, l1->object));

        // both loaders have their own k/Shared already: linking the override fails
        TestLoader* l3 = new_loader(kLinking);
        TestLoader* l4 = new_loader(kLinking);
        l4->parent["k/Base"] = l3;
        KCHECK(vm_findClass("k/Shared", false, false, l3->object, true, nullptr));
        KCHECK(vm_findClass("k/Shared", false, false, l4->object, true, nullptr));
        KCHECK(linked("k/Sub", l4->object) == nullptr);
        KCHECK(take_exception() ==
               "java/lang/LinkageError: Class k/Shared violates loader constraints");

        // constraints of two loader pairs merge into one
        TestLoader* l5 = new_loader("");
        TestLoader* l6 = new_loader("");
        KCHECK(vm_addLoaderConstraint("k/Merged", l1->object, l2->object));
        KCHECK(vm_addLoaderConstraint("k/Merged", l5->object, l6->object));
        KCHECK(vm_addLoaderConstraint("k/Merged", l2->object, l5->object));
        ObjHandle* merged = vmtest::plain_class("k/Merged", l6->object);
        KCHECK(merged);
        KCHECK(vmtest::plain_class("k/Merged", l1->object) == nullptr);
        KCHECK(take_exception() ==
               "java/lang/LinkageError: Class k/Merged violates loader constraints");
        // the same loader twice constrains nothing
        KCHECK(vm_checkSignatureLoaders("(Lk/Merged;[[Lk/Other;)V", l1->object, l1->object));
        KCHECK(vm_checkSignatureLoaders("([[Lk/Other;[I)Lk/Merged;", l5->object, l1->object));
    });
}

TEST(Loaders, LookupsThroughJavaLoadersAndTheirRefusals) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        TestLoader* other = new_loader(kLinking);
        // array classes of primitives belong to the boot loader, whoever asks
        ObjHandle* ints = vm_findClass("[[I", false, false, l->object, true, nullptr);
        KCHECK(ints && ints == vm_findClass("[[I", false, false, other->object, true, nullptr));
        KCHECK(class_loader(ints) == nullptr && record(ints)->state & kClassPermanent);
        ObjHandle* holders = vm_findClass("[Lk/Holder;", false, false, l->object, true, nullptr);
        KCHECK(holders && class_loader(holders) == l->object);
        // an array class is as public as its element class, and always final and abstract
        KCHECK(record(holders)->access == 0x411 && record(ints)->access == 0x411);
        ObjHandle* secrets = vm_findClass("[[Lk/Secret;", false, false, l->object, true, nullptr);
        KCHECK(secrets && record(secrets)->access == 0x410);
        KCHECK(class_pool(record(secrets))[1] == 2 &&
               class_pool(record(secrets))[2] == kTypeObject);
        KCHECK(word_ptr<ObjHandle>(class_pool(record(holders))[3]) ==
               vm_findClass("k/Holder", false, false, l->object, true, nullptr));
        KCHECK(vm_findClass("[Q", false, false, l->object, true, nullptr) == nullptr);
        take_exception(); // the error's own class is loaded now
        u32 before = classes_of(l->object), boot_before = classes_of(nullptr);
        for (const char* bad : {"[Lk/Holder;x", "[Q", "[", "[L;", "[II"}) {
            KCHECK(vm_findClass(bad, false, false, l->object, true, nullptr) == nullptr);
            KCHECK(take_exception() == std::string("java/lang/NoClassDefFoundError: ") + bad);
        }
        KCHECK(classes_of(l->object) == before && classes_of(nullptr) == boot_before);

        // a loader that does not find a superclass: NoClassDefFoundError naming it
        TestLoader* lonely = new_loader(kLinking);
        lonely->alias["k/CircleB"] = "no/Such";
        KCHECK(vm_findClass("k/CircleA", false, false, lonely->object, true, nullptr) == nullptr);
        KCHECK(take_exception() == "java/lang/NoClassDefFoundError: k/CircleB");
        // a loader that answers with a class of another name
        l->alias["k/Alias"] = "k/Holder";
        KCHECK(vm_findClass("k/Alias", false, false, l->object, false, nullptr) == nullptr);
        KCHECK(take_exception() ==
               "java/lang/NoClassDefFoundError: Bad class name (expect: k/Alias, get: k/Holder)");
        KCHECK(vm_findClass("k/Missing", false, false, l->object, false, nullptr) == nullptr);
        KCHECK(take_exception() == "java/lang/ClassNotFoundException: k/Missing");
        // a second definition of a name for one loader
        Bytes shared = archive_files::read_file(kLinking + "/k/Shared.class");
        KCHECK(vmtest::define(shared, l->object));
        KCHECK(vmtest::define(shared, l->object) == nullptr);
        KCHECK(take_exception() ==
               "java/lang/LinkageError: trying to redefine class k/Shared (bad class loader?)");
        // found again, resolved, by the loader that has it
        KCHECK(vm_findLoadedClass(l->object, "k.Holder") ==
               vm_findLoadedClass(l->object, "k/Holder"));
        KCHECK(vm_findLoadedClass(other->object, "k.Alias") == nullptr);
    });
}

TEST(Loaders, PackageAccessIsCheckedOncePerLoaderDomainAndPackage) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        ObjHandle* domain = vm_newStringFromUtf8("a domain");
        ObjHandle* other_domain = vm_newStringFromUtf8("another domain");
        auto find = [&](const char* name, ObjHandle* d) {
            return vm_findClass(name, false, false, l->object, true, d);
        };
        KCHECK(find("k/Holder", domain) && l->access_checks == 1);
        KCHECK(find("k/Holder", domain) && find("k/Shared", domain) && l->access_checks == 1);
        KCHECK(find("[Lk/Holder;", domain) && l->access_checks == 1); // the element's package
        KCHECK(find("k/Holder", other_domain) && l->access_checks == 2);
        KCHECK(find("q/PackageSub", domain) && l->access_checks == 3);
        KCHECK(find("k/Holder", nullptr) && l->access_checks == 3);        // no domain, no check
        KCHECK(find("java/lang/String", domain) && l->access_checks == 3); // never checked
        l->refused_package = "q";
        KCHECK(find("q/ClassPeeker", other_domain) == nullptr);
        KCHECK(take_exception() == "java/lang/SecurityException: q/ClassPeeker");
        KCHECK(find("q/ClassPeeker", other_domain) == nullptr && l->access_checks == 5);
        take_exception();
    });
}

TEST(Loaders, UnloadingDropsTheClassFromTablesAndConstraints) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        TestLoader* other = new_loader(kLinking);
        ObjHandle* shared = linked("k/Shared", l->object);
        KCHECK(shared && vm_addLoaderConstraint("k/Shared", l->object, other->object));
        u32 count;
        vm_allClasses(&count);
        vm_freeClassData(shared);
        u32 after;
        ObjHandle* const* all = vm_allClasses(&after);
        KCHECK(after == count - 1);
        for (u32 i = 0; i < after; i++)
            KCHECK(all[i] != shared);
        KCHECK(vm_findLoadedClass(l->object, "k/Shared") == nullptr);
        KCHECK(record(shared)->constant_pool == 0 && record(shared)->name == 0);
        // the constraint forgot the class: each loader may define its own once more ...
        ObjHandle* again = linked("k/Shared", other->object);
        KCHECK(again);
        // ... but it still binds the two loaders
        KCHECK(linked("k/Shared", l->object) == nullptr);
        KCHECK(take_exception() ==
               "java/lang/LinkageError: Class k/Shared violates loader constraints");
        // a class its loader defined takes the loader's entries with it
        record(again)->state |= kClassLoaderDefined;
        ObjHandle* holder = linked("k/Holder", other->object);
        KCHECK(holder);
        vm_freeClassData(again);
        KCHECK(vm_findLoadedClass(other->object, "k/Holder") == nullptr);
        KCHECK(linked("k/Shared", l->object)); // no constraint is left
    });
}

TEST(Loaders, SystemPackagesOfTheBootLoader) {
    run([] {
        ObjHandle* names = vm_getSystemPackages();
        KCHECK(names && handle_array_length(names) == vm_systemPackageCount());
        bool lang = false, reflect = false;
        for (u32 i = 0; i < handle_array_length(names); i++) {
            std::string name = text_of(word_ptr<ObjHandle>(object_data(names)[i]));
            lang |= name == "java/lang/";
            reflect |= name == "java/lang/reflect/";
            KCHECK(name.back() == '/');
        }
        KCHECK(lang && reflect);
        u32 before = vm_systemPackageCount();
        KCHECK(vm_getSystemPackage("com/veltra/core/") == nullptr);
        KCHECK(linked("com/veltra/core/Init", nullptr));
        KCHECK(vm_systemPackageCount() == before + 1);
        KCHECK(std::string(vm_getSystemPackage("com/veltra/core/X")) == "res:");
        // classes of class loaders add nothing
        TestLoader* l = new_loader(kLinking);
        KCHECK(linked("k/Holder", l->object) && vm_getSystemPackage("k/") == nullptr);
    });
}

TEST(Access, ProtectedMembersThroughTheirObjectClass) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        ObjHandle* holder = linked("k/Holder", l->object);
        ObjHandle* sub = linked("q/HolderSub", l->object);
        ObjHandle* subsub = linked("q/HolderSubSub", l->object);
        ObjHandle* unrelated = linked("k/Shared", l->object);
        ObjHandle* outsider = linked("q/ClassPeeker", l->object);
        KCHECK(holder && sub && subsub && unrelated && outsider);
        u16 guarded = field(holder, "guarded")->access;
        struct Case {
            ObjHandle *accessing, *object_class;
            bool skip_protected, granted;
        } cases[] = {
            {sub, subsub, false, true}, // through a subclass of the accessing class
            {sub, sub, false, true},    // through the accessing class itself
            {sub, holder, false, true}, // through a superclass of the accessing class
            {subsub, sub, false, true},
            {sub, unrelated, false, false},   // through a class unrelated to it
            {outsider, holder, false, false}, // not a subclass, another package
            {sub, subsub, true, false},       // the protected rule skipped
            {unrelated, holder, false, true}, // the same runtime package
        };
        for (const Case& c : cases)
            KCHECK(vm_isMemberAccessible(c.accessing, holder, c.object_class, guarded, true,
                                         c.skip_protected) == c.granted);
        // private: only the class itself, whatever the package
        u16 secret = field(holder, "secret")->access;
        KCHECK(vm_isMemberAccessibleSimple(holder, holder, secret, false));
        KCHECK(!vm_isMemberAccessibleSimple(unrelated, holder, secret, true));
        // the boot loader's classes are privileged: same (null) domain and loader
        ObjHandle* string = linked("java/lang/String", nullptr);
        ObjHandle* object = linked("java/lang/Object", nullptr);
        KCHECK(vm_isMemberAccessibleSimple(object, string, field(string, "value")->access, true));
        KCHECK(!vm_isMemberAccessibleSimple(object, string, field(string, "value")->access, false));
        // resolution with initialisation initialises the entry's class
        ObjHandle* peeker = linked("k/Peeker", l->object);
        u32* pool = class_pool(record(peeker));
        u32 index = member_ref(peeker, kPoolMethodref, "k/Holder", "run");
        KCHECK(index && vm_resolveClassEntry(peeker, index, true));
        KCHECK(record(holder)->state & kClassInitialised);
        KCHECK(word_ptr<VmMethod>(pool[index]) == method(holder, "run"));
    });
}

// ---- the builder ----

TEST(ClassBuilder, ConstantsStaticsAndPoolWords) {
    run([] {
        TestLoader* l = new_loader(kLinking);
        ObjHandle* clazz = linked("k/Constants", l->object);
        KCHECK(clazz);
        VmClass* c = record(clazz);
        auto* finals = word_ptr<u32>(c->final_statics);
        auto* statics = word_ptr<u32>(c->statics);
        auto final_word = [&](const char* name, u32 at) {
            return finals[field(clazz, name)->position + at];
        };
        KCHECK(final_word("c", 0) == 0x2345);
        KCHECK(final_word("b", 0) == 0xFFFFFFFF);
        KCHECK(final_word("z", 0) == 1);
        KCHECK(final_word("s", 0) == 0xFFFF8000);
        KCHECK(final_word("j", 0) == 0x89ABCDEF && final_word("j", 1) == 0x01234567);
        KCHECK(final_word("d", 0) == 0 && final_word("d", 1) == 0x3FF80000);
        ObjHandle* text = word_ptr<ObjHandle>(final_word("t", 0));
        KCHECK(text_of(text) == "text");
        KCHECK(statics[field(clazz, "u")->position] == ptr_word(text)); // one interned String
        KCHECK(statics[field(clazz, "plain")->position] == 0);
        KCHECK(c->static_size == 2 * 4);
        // pool words: a Long and a Double low word first, as the host keeps them
        u32* pool = class_pool(c);
        bool saw_long = false, saw_double = false;
        for (u32 i = 1; i < c->constant_count; i++) {
            u8 tag = pool_tags(pool)[i];
            if (tag == (kPoolLong | kPoolResolved)) {
                KCHECK(pool[i] == 0x89ABCDEF && pool[i + 1] == 0x01234567);
                saw_long = true;
            }
            if (tag == (kPoolDouble | kPoolResolved)) {
                KCHECK(pool[i] == 0 && pool[i + 1] == 0x3FF80000);
                saw_double = true;
            }
        }
        KCHECK(saw_long && saw_double);
        KCHECK(pool_tags(pool) == word_ptr<u8>(pool[0]));
    });
}

// A class file with API attributes, an unsorted line table and a static initialiser.
Bytes api_class(const char* name) {
    ClassFileWriter w;
    w.named(name);
    Bytes api = w.attribute("com.veltra.api", Bytes{0x3});
    w.fields.push_back(w.member(0x0009, "f", "I", {api}));
    Bytes lines = u2(2) + u2(4) + u2(20) + u2(0) + u2(10);
    Bytes more = u2(1) + u2(2) + u2(15);
    Bytes code =
        w.code(1, 1, {0x00, 0x00, 0x00, 0x00, 0x00, 0xb1},
               {w.attribute("LineNumberTable", lines), w.attribute("LineNumberTable", more)});
    w.methods.push_back(w.member(0x0001, "m", "()V", {w.attribute("Code", code), api}));
    w.methods.push_back(
        w.member(0x0008, "<clinit>", "()V", {w.attribute("Code", w.code(0, 0, {0xb1}))}));
    w.attributes.push_back(api);
    return w.bytes();
}

TEST(ClassBuilder, ApiBitsLineTablesAndTheStaticInitialiserBlock) {
    run([] {
        TestLoader* l = new_loader("");
        ObjHandle* boot = vmtest::define(api_class("t/Api"), nullptr, "t/Api");
        ObjHandle* app = vmtest::define(api_class("t/Api"), l->object, "t/Api");
        KCHECK(boot && app && boot != app);
        // the API attribute counts for the boot loader only
        KCHECK((record(boot)->access & 0xF000) == 0x3000 && (record(app)->access & 0xF000) == 0);
        KCHECK((field(boot, "f")->access & 0xF000) == 0x3000 &&
               (field(app, "f")->access & 0xF000) == 0);
        KCHECK((method(boot, "m")->access & 0xF000) == 0x3000 &&
               (method(app, "m")->access & 0xF000) == 0);
        // line tables: none for the boot class; concatenated and sorted for the loader's
        KCHECK(method(boot, "m")->line_numbers == 0 && method(boot, "m")->line_number_count == 0);
        VmMethod* m = method(app, "m");
        KCHECK(m->line_number_count == 3);
        auto* lines = word_ptr<VmLineNumber>(m->line_numbers);
        KCHECK(lines[0].start_pc == 0 && lines[0].line == 10 && lines[1].start_pc == 2 &&
               lines[1].line == 15 && lines[2].start_pc == 4 && lines[2].line == 20);
        // the static initialiser: exactly static, its code in block B
        VmMethod* clinit = method(app, "<clinit>");
        KCHECK(clinit->access == kAccStatic);
        u32 b = record(app)->clinit_block;
        KCHECK(b && clinit->code == b && word_ptr<u8>(clinit->code)[0] == 0xb1);
        KCHECK(m->code >= record(app)->class_block && m->code != b);
        // nonvirtual: private or final methods and the methods of final classes
        KCHECK(!(m->access & kAccNonvirtual));
        // the API bits hide the class from loader classes in mode 0, and show it in mode 1
        ObjHandle* peer = vmtest::plain_class("t/Peer", l->object);
        KCHECK(!vm_isClassAccessible(peer, boot, false));
        KCHECK(!vm_isMemberAccessibleSimple(peer, boot, field(boot, "f")->access, false));
        vm_setProcessFlagsSource([] { return u32(0x20); });
        KCHECK(vm_isClassAccessible(peer, boot, false));
        KCHECK(vm_isMemberAccessibleSimple(peer, boot, field(boot, "f")->access, false));
        vm_setProcessFlagsSource(nullptr);
        KCHECK(vm_isClassAccessible(boot, app, false)); // boot classes see everything public
    });
}

TEST(ClassBuilder, RefusalsLeaveNothingInTheTable) {
    run([] {
        TestLoader* l = new_loader("");
        ClassFileWriter w;
        w.named("t/Good");
        Bytes good = w.bytes();
        Bytes truncated(good.begin(), good.begin() + long(good.size() - 3));
        Bytes bad_magic = good;
        bad_magic[0] = 0;
        Bytes bad_version = good;
        bad_version[7] = 60;
        ClassFileWriter prohibited, listed;
        prohibited.named("java/util/Foo");
        listed.named("com/veltra/Tool");
        struct Case {
            Bytes bytes;
            const char* name;
            const char* expected; // exception class, or class and message
        } cases[] = {
            {truncated, "t/Good", "java/lang/ClassFormatError"},
            {bad_magic, "t/Good", "java/lang/ClassFormatError"},
            {bad_version, "t/Good", "java/lang/UnsupportedClassVersionError"},
            {good, "t/Other", "java/lang/NoClassDefFoundError"},
            {prohibited.bytes(), "java/util/Foo",
             "java/lang/SecurityException: Prohibited package name: java/util/Foo"},
            {listed.bytes(), "com/veltra/Tool",
             "java/lang/SecurityException: Prohibited package name: com/veltra/Tool"},
        };
        u32 before = classes_of(l->object);
        for (const Case& c : cases) {
            KCHECK(vmtest::define(c.bytes, l->object, c.name) == nullptr);
            std::string got = take_exception();
            if (got.rfind(c.expected, 0) != 0) kprintf("%s: %s\n", c.name, got.c_str());
            KCHECK(got.rfind(c.expected, 0) == 0);
            const char* interned = util_lookupUtf8(c.name);
            KCHECK(!interned || !vm_lookupLoadedClass(interned, l->object));
        }
        KCHECK(classes_of(l->object) == before);
        // the boot loader may define a prohibited package
        KCHECK(vmtest::define(prohibited.bytes(), nullptr, "java/util/Foo"));
        KCHECK(vmtest::define(good, l->object, "t/Good"));
    });
}

TEST(ClassBuilder, AnInstanceOf64KBytesIsRefused) {
    run([] {
        auto fields_class = [](const char* name, u32 count) {
            ClassFileWriter w;
            w.named(name);
            for (u32 i = 0; i < count; i++)
                w.fields.push_back(w.member(0x0001, "f" + std::to_string(i), "I"));
            return w.bytes();
        };
        ObjHandle* largest = vmtest::define(fields_class("t/Largest", 16383), nullptr);
        KCHECK(largest && vm_ensureClassLinked(largest));
        KCHECK(record(largest)->instance_size == 65532);
        ObjHandle* too_large = vmtest::define(fields_class("t/TooLarge", 16384), nullptr);
        KCHECK(too_large && !vm_ensureClassLinked(too_large));
        KCHECK(take_exception() ==
               "java/lang/InternalError: exceeding the 64K byte object size limit");
        KCHECK(!(record(too_large)->state & kClassLinked));
        KCHECK(!vm_ensureClassLinked(too_large));
        KCHECK(take_exception() == "java/lang/NoClassDefFoundError: t/TooLarge");
    });
}

Bytes g_wide_class;

TEST(ClassBuilder, AMethodTableOf64KSlotsIsRefused) {
    // as many methods as a constant pool can name: with java/lang/Object's slots the table
    // passes 65535
    ClassFileWriter w;
    w.named("t/Wide", "java/lang/Object");
    w.access = 0x0421; // abstract
    uint16_t descriptor = w.utf8("()V");
    Bytes methods;
    u32 count = 0;
    for (; w.pool_count < 65535; count++) { // access, name, descriptor, no attributes
        Bytes method =
            u2(0x0401) + u2(w.utf8("m" + std::to_string(count))) + u2(descriptor) + u2(0);
        methods.insert(methods.end(), method.begin(), method.end());
    }
    g_wide_class = w.bytes();
    g_wide_class.resize(g_wide_class.size() - 4); // no methods, no attributes: put them in
    g_wide_class = g_wide_class + u2(count) + methods + u2(0);
    run([] {
        ObjHandle* wide = vmtest::define(g_wide_class, nullptr, "t/Wide");
        KCHECK(wide &&
               record(wide)->method_count + record(vm_objectClass)->method_table_size >= 65536);
        KCHECK(!vm_ensureClassLinked(wide));
        KCHECK(take_exception() == "java/lang/InternalError: exceed 64K method table size limit");
        KCHECK(record(wide)->method_table == 0 && !(record(wide)->state & kClassLinked));
        KCHECK(class_methods(record(wide))[0].terse_signature == 0); // released again
    });
}

// ---- ecj-compiled sources ----

TEST(VariedSources, NestedAnonymousAbstractAndLargePoolClassesLink) {
    run([] {
        TestLoader* l = new_loader(kLinking + "/varied");
        std::vector<std::string> names = class_names(kLinking + "/varied");
        KCHECK(names.size() >= 8);
        for (const std::string& name : names) {
            ObjHandle* clazz = linked(name.c_str(), l->object);
            if (!clazz) kprintf("%s: %s\n", name.c_str(), take_exception().c_str());
            KCHECK(clazz && class_loader(clazz) == l->object);
        }
        ObjHandle* square = linked("app/Shapes$Square", l->object);
        KCHECK(record(square)->instance_size == 8 && (record(square)->access & kAccFinal));
        KCHECK(record(linked("app/Shapes$Shape", l->object))->access & kAccInterface);
        KCHECK(record(linked("app/Shapes$Shape", l->object))->access & kAccAbstract);
        // an inner class's outer reference and an anonymous class's captured value
        KCHECK(record(linked("app/Shapes$Counter", l->object))->reference_map);
        KCHECK(record(linked("app/Shapes", l->object))->inner_class_count >= 4);
        ObjHandle* constants = linked("app/Constants", l->object);
        KCHECK(record(constants)->constant_count > 700);
        KCHECK(record(linked("app/Shapes$Polygon", l->object))->access & kAccAbstract);
        // line tables are kept for a loader's classes
        KCHECK(method(square, "sides")->line_number_count >= 1);
    });
}

} // namespace
