// The bytecode verifier on classes of a class loader: jasmin-made classes that each break one
// rule fail their link with the verifier's message and stay unlinked (so none of their code can
// run); classes that follow the rules verify, link and compute what they should; the boot loader's
// classes and a trusted Java process's classes are not checked.
#include <gtest/gtest.h>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/verifier.h"
#include "ruda/port/print/print.h"
#include "tests/jvm/test_loader.h"

namespace {

using vmtest::run;

const std::string kClasses = TEST_CLASSES_DIR;

// The class file of a test class with the bytes from..from+n replaced where they first occur.
Bytes patched(const std::string& name, const Bytes& from, const Bytes& to) {
    Bytes bytes = archive_files::read_file(kClasses + "/" + name + ".class");
    KCHECK(!bytes.empty());
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    KCHECK(at != bytes.end());
    std::copy(to.begin(), to.end(), at);
    return bytes;
}

std::string link_error(vmtest::DirLoader* l, const char* name) {
    ObjHandle* clazz = vm_findClass(name, false, false, l->object, true, nullptr);
    if (!clazz) return "not found: " + vmtest::take_exception();
    bool ok = vm_ensureClassLinked(clazz);
    std::string got = ok ? "<linked>" : vmtest::take_exception();
    if (ok == bool(class_of_handle(clazz)->state & kClassLinked) &&
        ok == bool(class_of_handle(clazz)->state & kClassVerified))
        return got;
    return got + " (state " + std::to_string(class_of_handle(clazz)->state) + ")";
}

TEST(Verifier, EachBrokenRuleGivesItsMessageAndLeavesTheClassUnlinked) {
    run([] {
        vmtest::DirLoader* l = vmtest::new_dir_loader(kClasses);
        // goto +3 to the next instruction becomes goto +4: the middle of the sipush after it.
        l->given["v/MidInstruction"] =
            patched("v/MidInstruction", {0xA7, 0x00, 0x03, 0x11}, {0xA7, 0x00, 0x04, 0x11});
        struct Case {
            const char* name;
            const char* method; // "name signature"
            const char* message;
        } cases[] = {
            {"v/StackUnderflow", "m ()I", "Unable to pop operand off an empty stack"},
            {"v/StackOverflow", "m ()I", "Stack size too large"},
            {"v/LocalWrongType", "m ()Ljava/lang/Object;", "Register 0 contains wrong type"},
            {"v/LocalUnset", "m (I)I", "Accessing value from uninitialized register 1"},
            {"v/LongPairBroken", "m ()J", "Register pair 0/1 contains wrong type"},
            {"v/BadLocalIndex", "m ()I", "Illegal local variable number"},
            {"v/StackWrongType", "m ()I", "Expecting to find integer on stack"},
            {"v/MismatchedMerge", "m (I)V", "Mismatched stack types"},
            {"v/StackHeights", "m (I)V", "Inconsistent stack height 2 != 1"},
            {"v/MidInstruction", "m ()I", "Illegal target of jump or branch"},
            {"v/FallsOff", "m ()I", "Falling off the end of the code"},
            {"v/TwoReturns", "m (I)I", "Multiple returns to single jsr"},
            {"v/RecursiveJsr", "m ()V", "Recursive call to jsr entry"},
            {"v/RetNoAddress", "m ()V", "Register 0 contains wrong type"},
            {"v/LoadAddress", "m ()V", "Cannot load return address from register 0"},
            {"v/UninitialisedUse", "m ()Ljava/lang/String;",
             "Expecting to find object/array on stack"},
            {"v/WrongInit", "m ()V", "Call to wrong initialization method"},
            {"v/NoSuperCall", "<init> (I)V", "Constructor must call super() or this()"},
            {"v/NoSuperViaJsr", "<init> ()V", "Constructor must call super() or this()"},
            // the loop comes back with the made object still on the stack
            {"v/NewInLoop", "m ()V", "Inconsistent stack height 1 != 0"},
            {"v/WrongReturn", "m ()I", "Wrong return type in function"},
            {"v/VoidReturn", "m ()Ljava/lang/Object;", "Wrong return type in function"},
            {"v/ReturnNotString", "m (Ljava/lang/Object;)Ljava/lang/String;",
             "Wrong return type in function"},
            {"v/DupLong", "m ()V", "Attempt to split long or double on the stack"},
            {"v/ProtectedClone", "m (Ljava/lang/Object;)Ljava/lang/Object;",
             "Bad access to protected data"},
            {"v/ProtectedField", "m (Lw/ProtectedBase;)I", "Bad access to protected data"},
            {"v/ThrowObject", "m ()V", "Can only throw Throwable objects"},
            {"v/WrongArgument", "m (Ljava/lang/Object;)V", "Incompatible argument to function"},
            {"v/CatchNotThrowable", "m ()V", "catch_type not a subclass of Throwable"},
            {"v/BadSuperCall", "m (Ljava/lang/String;)I",
             "Illegal use of nonvirtual function call"},
            {"v/SuperOnOther", "m (Ljava/lang/Object;)Ljava/lang/String;",
             "Incompatible object argument for invokespecial"},
        };
        bool all = true;
        for (const Case& c : cases) {
            // The message is cut to the verifier's buffer of 128 bytes.
            char message[128];
            ksnprintf(message, sizeof message, "(class: %s, method: %.*s signature: %s) %s", c.name,
                      int(strchr(c.method, ' ') - c.method), c.method, strchr(c.method, ' ') + 1,
                      c.message);
            std::string expected = std::string("java/lang/VerifyError: ") + message;
            std::string got = link_error(l, c.name);
            if (got != expected) {
                kprintf("%s:\n  got      %s\n  expected %s\n", c.name, got.c_str(),
                        expected.c_str());
                all = false;
            }
        }
        KCHECK(all);
    });
}

TEST(Verifier, ClassesThatFollowTheRulesVerifyLinkAndRun) {
    run([] {
        vmtest::DirLoader* l = vmtest::new_dir_loader(kClasses);
        KCHECK(link_error(l, "v/Accepted") == "<linked>");
        ObjHandle* clazz = vm_findClass("v/Accepted", true, false, l->object, true, nullptr);
        KCHECK(clazz);
        u32 five[2] = {5, 0};
        KCHECK(vm_invokeMethodWide(nullptr, clazz, "longs", "(J)J", nullptr, true, five) == 10);
        u32 three = 3;
        KCHECK(vm_invokeMethod(nullptr, clazz, "sum", "(I)I", nullptr, true, &three) == 7);
        KCHECK(s32(vm_invokeMethod(nullptr, clazz, "guarded", "()I", nullptr, true, nullptr)) ==
               -1);
        auto* grid = word_ptr<ObjHandle>(vm_invokeMethod(
            nullptr, clazz, "grid", "()[[Ljava/lang/Object;", nullptr, true, nullptr));
        if (!grid) kprintf("grid: %s\n", vmtest::take_exception().c_str());
        KCHECK(grid && handle_array_length(grid) == 2 && !vm_exceptionPending());
        KCHECK(vm_invokeMethod(nullptr, clazz, "ints", "()I", nullptr, true, nullptr) == 3);
        auto* longs = word_ptr<ObjHandle>(
            vm_invokeMethod(nullptr, clazz, "longArray", "()[J", nullptr, true, nullptr));
        KCHECK(longs && object_data(longs)[2] == 7 && object_data(longs)[3] == 0);
        // w/ProtectedBase, loaded for the protected checks, verified too
        KCHECK(link_error(l, "w/ProtectedBase") == "<linked>");
    });
}

u32 trusted_flags() {
    return kProcessTrusted;
}

TEST(Verifier, BootClassesAndTrustedProcessesSkipTheBytecodeChecks) {
    run([] {
        ObjHandle* string = vm_findClass("java/lang/String", false, true, nullptr, true, nullptr);
        KCHECK(string && vm_ensureClassLinked(string));
        KCHECK(class_of_handle(string)->state & kClassVerified);
        vm_setProcessFlagsSource(trusted_flags);
        vmtest::DirLoader* l = vmtest::new_dir_loader(kClasses);
        KCHECK(link_error(l, "v/FallsOff") == "<linked>");
        vm_setProcessFlagsSource(nullptr);
        // the same class for another loader outside the trusted process is refused
        vmtest::DirLoader* other = vmtest::new_dir_loader(kClasses);
        KCHECK(link_error(other, "v/FallsOff").find("Falling off the end of the code") !=
               std::string::npos);
    });
}

TEST(Verifier, StructuralChecksAndClassLookupFailures) {
    run([] {
        vmtest::DirLoader* l = vmtest::new_dir_loader(kClasses);
        std::string bad_super = link_error(l, "v/BadInterface");
        KCHECK(bad_super == "java/lang/VerifyError: Interface v/BadInterface has bad superclass");
        // a class the verifier must load to compare types and cannot find: the lookup's own
        // exception stays, and the class is not linked
        KCHECK(link_error(l, "v/NeedsMissing") == "java/lang/NoClassDefFoundError: v/Missing");
    });
}

// The global references in use: the used slots of the global area (a free slot has bit 0 set).
u32 global_refs_in_use() {
    NativeFrame* area = jni_globalRefFrame();
    if (!area) return 0;
    u32 n = 0;
    for (u32 at = ptr_word(area + 1); at < area->frame.top; at += 4) {
        u32 word = *word_ptr<u32>(at);
        if (word && !(word & 1)) n++;
    }
    return n;
}

u32 g_refs_asked;

TEST(Verifier, TheClassesItComparesAreHeldByGlobalReferencesWhileItRuns) {
    run([] {
        vmtest::DirLoader* l = vmtest::new_dir_loader(kClasses);
        ObjHandle* clazz = vm_findClass("v/NeedsMissing", false, false, l->object, true, nullptr);
        KCHECK(clazz);
        u32 before = global_refs_in_use();
        g_refs_asked = 0;
        // The verifier asks for v/Missing once it holds the class itself, its superclass and
        // w/ProtectedBase, which it compares v/Missing with.
        vmtest::dir_load_hook = [](const std::string& name) {
            if (name == "v/Missing") g_refs_asked = global_refs_in_use();
        };
        KCHECK(!vm_ensureClassLinked(clazz));
        vmtest::dir_load_hook = nullptr;
        KCHECK(vmtest::take_exception() == "java/lang/NoClassDefFoundError: v/Missing");
        kprintf("held while asking %d, after %d\n", int(g_refs_asked - before),
                int(global_refs_in_use() - before));
        KCHECK(g_refs_asked >= before + 3 && global_refs_in_use() == before);
    });
}

} // namespace
