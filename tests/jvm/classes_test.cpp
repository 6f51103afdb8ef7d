// Classes made from class files: the builder's records, the resolver and its loaders, linking
// and constant-pool resolution, checked on the class library, on jasmin-made cases (linking/) and
// on ecj-compiled sources (varied/). Until the interpreter exists, the test loaders'
// loadClassInternal runs here, as a Java loader's loadClass would: delegation, then its own
// class files, then the boot loader.
#include "tests/jvm/classes_fixture.h"
#include "tests/jvm/layout_words.h"

namespace {

using namespace classtest;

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
        for (const LayoutWord& w : kLayoutWords) {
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
