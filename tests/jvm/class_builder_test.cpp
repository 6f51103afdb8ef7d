// The class builder: constants, statics and pool words, API bits, line tables, the static
// initialiser block, and the refusals that leave nothing in the class table.
#include "tests/jvm/classes_fixture.h"

namespace {

using namespace classtest;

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

} // namespace
