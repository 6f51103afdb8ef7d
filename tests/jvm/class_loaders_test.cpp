// Class loaders: loading constraints, look-ups through Java loaders and their refusals, package
// access checks, unloading, the boot loader's system packages and protected access.
#include "tests/jvm/classes_fixture.h"

namespace {

using namespace classtest;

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

} // namespace
