// The VM's helpers over Java objects: Strings from and to native text, the %S print verb, the
// class of an object, boxing and the same-package test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jvm/vm_entry.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/util/string_verb.h"
#include "ruda/arm/boot/start.h"
#include "ruda/port/print/print.h"
#include "sim/testing/harness.h"
#include "tests/jvm/vm_boot.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

using vmtest::boot_vm;
using vmtest::run;
using vmtest::test_env;

std::string bytes_of(const ObjHandle* string) {
    char buffer[256];
    return vm_stringToBytes(string, buffer, sizeof buffer);
}

std::u16string chars_of(const ObjHandle* string) {
    u32 count;
    const u16* chars = vm_stringChars(string, &count);
    return std::u16string(reinterpret_cast<const char16_t*>(chars), count);
}

// The pending exception's class name and message ("class: message"), cleared.
std::string take_exception() {
    if (!vm_exceptionPending()) return "<none>";
    ObjHandle* e = vm_pendingException();
    vm_clearException();
    if (!e) return "<no object>";
    std::string text = class_name(instance_class(e));
    if (ObjHandle* message = word_ptr<ObjHandle>(object_data(e)[2]))
        text += ": " + bytes_of(message);
    return text;
}

TEST(JavaStrings, MadeFromNativeTextAndReadBack) {
    run([] {
        struct FromBytes {
            const char* bytes;
            u32 count;
            std::u16string chars;
        } from_bytes[] = {
            {"abc", 3, u"abc"},
            {"\xe9\xff", 2, u"\u00e9\u00ff"}, // zero-extended, never sign-extended
            {"ab\0cd", 5, std::u16string(u"ab\0\0\0", 5)},
            {nullptr, 7, u""},
            {"", 0, u""},
        };
        for (const FromBytes& c : from_bytes) {
            ObjHandle* s = vm_newStringFromBytes(c.bytes, c.count);
            KCHECK(s && chars_of(s) == c.chars);
            KCHECK(class_name(instance_class(s)) == util_lookupUtf8("java/lang/String"));
        }
        struct FromUtf8 {
            const char* utf8;
            std::u16string chars;
        } from_utf8[] = {
            {"plain", u"plain"},
            {"\xc0\x80x", std::u16string(u"\0x", 2)},
            {"\xc3\xa9\xe2\x82\xac", u"\u00e9\u20ac"},
            {"\x80z", u"\u0080z"}, // a stray continuation byte
            {nullptr, u""},
        };
        for (const FromUtf8& c : from_utf8)
            KCHECK(chars_of(vm_newStringFromUtf8(c.utf8)) == c.chars);

        ObjHandle* s = vm_newStringFromUtf8("\xc5\x81\xc3\xa9z\xc0\x80");
        char small[3];
        KCHECK(std::string(vm_stringToBytes(s, small, sizeof small)) == "A\xe9"); // cut, low 8 bits
        KCHECK(vm_stringToBytes(s, small, 0) == small);
        KCHECK(bytes_of(nullptr).empty());
        char* copy = vm_stringToNewBytes(s);
        KCHECK(copy && memcmp(copy, "A\xe9z\0", 5) == 0);
        efree(copy);
        char utf8[16];
        KCHECK(std::string(vm_stringToUtf8(s, utf8, sizeof utf8)) == "\xc5\x81\xc3\xa9z\xc0\x80");
        KCHECK(std::string(vm_stringToUtf8(s, utf8, 5)) == "\xc5\x81\xc3\xa9"); // whole chars
        KCHECK(!vm_exceptionPending());
        // no char array of 2^27 chars: OutOfMemoryError, never a short String
        KCHECK(vm_newStringFromBytes("x", kMaxArrayLength) == nullptr);
        KCHECK(take_exception() == "java/lang/OutOfMemoryError");
    });
}

TEST(JavaStrings, WordsBeyondTheCharArrayAreNeverRead) {
    run([] {
        KCHECK(vm_installStringVerb() == 0);
        ObjHandle* s = vm_newStringFromUtf8("abcdef");
        u32* words = object_data(s);
        struct Case {
            u32 offset, count;
            const char* text;
        } cases[] = {{2, 3, "cde"}, {4, 100, "ef"}, {6, 1, ""}, {7, 1, ""}, {0xFFFFFFFF, 2, ""}};
        for (const Case& c : cases) {
            words[1] = c.offset;
            words[2] = c.count;
            KCHECK(bytes_of(s) == c.text);
            char printed[32];
            ksnprintf(printed, sizeof printed, "%S", s);
            KCHECK(std::string(printed) == c.text);
        }
        words[0] = ptr_word(gc_newArray(kTypeInt, 4)); // not a char array
        KCHECK(bytes_of(s).empty());
    });
}

TEST(JavaStrings, PrintVerbIsInstalledByTheKernelInitTable) {
    run([] {
        bool listed = false;
        for (auto init : kernel_init_table)
            if (init == vm_format_install) {
                init();
                listed = true;
            }
        KCHECK(listed);
        char out[64];
        ObjHandle* s = vm_newStringFromUtf8("h\xc3\xa9llo");
        ksnprintf(out, sizeof out, "%S|%#S|%S|%#S", s, s, nullptr, nullptr);
        KCHECK(std::string(out) == "h\xe9llo|\"h\xe9llo\"|<null>|<null>");
    });
}

TEST(ClassOfObject, InstancesAndArraysOfEveryKind) {
    run([] {
        ObjHandle* string_class =
            vm_findClass("java/lang/String", true, false, nullptr, true, nullptr);
        KCHECK(getClass(vm_newStringFromUtf8("x")) == string_class);
        // a class object is an instance of java/lang/Class, java/lang/Class's own included
        ObjHandle* class_class = getClass(string_class);
        KCHECK(class_class && strcmp(class_name(class_class), "java/lang/Class") == 0);
        KCHECK(getClass(class_class) == class_class);
        struct Case {
            ObjHandle* array;
            const char* name;
        } cases[] = {
            {gc_newArray(kTypeBoolean, 1), "[Z"},
            {gc_newArray(kTypeChar, 0), "[C"},
            {gc_newArray(kTypeFloat, 2), "[F"},
            {gc_newArray(kTypeDouble, 2), "[D"},
            {gc_newArray(kTypeByte, 3), "[B"},
            {gc_newArray(kTypeShort, 3), "[S"},
            {gc_newArray(kTypeInt, 3), "[I"},
            {gc_newArray(kTypeLong, 3), "[J"},
            {gc_newObjectArray(string_class, 2), "[Ljava/lang/String;"},
            {gc_newObjectArray(vm_findClass("[I", false, false, nullptr, true, nullptr), 2), "[[I"},
            {gc_newObjectArray(
                 vm_findClass("[[Ljava/lang/String;", false, false, nullptr, true, nullptr), 1),
             "[[[Ljava/lang/String;"},
        };
        for (const Case& c : cases) {
            ObjHandle* clazz = getClass(c.array);
            KCHECK(clazz && strcmp(class_name(clazz), c.name) == 0);
            KCHECK(getClass(c.array) == clazz); // found again, not made twice
        }
        // the array class belongs to the element class's loader
        ObjHandle* loader = vm_newStringFromUtf8("a loader");
        std::string long_name = "app/" + std::string(300, 'x');
        ObjHandle* element = vmtest::plain_class(long_name, loader);
        ObjHandle* array_class = getClass(gc_newObjectArray(element, 1));
        KCHECK(array_class && class_name(array_class) == "[L" + long_name + ";");
        KCHECK(class_of_handle(array_class)->loader == ptr_word(loader));
        KCHECK(!vm_exceptionPending());

        ObjHandle* odd = gc_newArray(kTypeInt, 1);
        odd->method_table = (odd->method_table & ~0x1Fu) | 3;
        KCHECK(getClass(odd) == nullptr);
        KCHECK(take_exception() == "java/lang/InternalError: Illegal object type in getClass");
        KCHECK(getClass(nullptr) == nullptr);
        KCHECK(take_exception() == "java/lang/NullPointerException");
    });
}

TEST(Boxing, EveryPrimitiveTypeRoundTrips) {
    run([] {
        struct Case {
            u32 type;
            u32 in[2];
            const char* box_class;
            u32 stored[2];
            u32 unboxed[2]; // as written to a zeroed output
        } cases[] = {
            {kTypeBoolean, {0x102}, "java/lang/Boolean", {0x02}, {1}},
            {kTypeBoolean, {0x100}, "java/lang/Boolean", {0}, {0}},
            {kTypeChar, {0x12345}, "java/lang/Character", {0x2345}, {0x2345}},
            {kTypeByte, {0x80}, "java/lang/Byte", {0xFFFFFF80}, {0x80}},
            {kTypeShort, {0x18000}, "java/lang/Short", {0xFFFF8000}, {0x8000}},
            {kTypeInt, {0xDEADBEEF}, "java/lang/Integer", {0xDEADBEEF}, {0xDEADBEEF}},
            {kTypeFloat, {0x3F800000}, "java/lang/Float", {0x3F800000}, {0x3F800000}},
            {kTypeLong,
             {0x11223344, 0x55667788},
             "java/lang/Long",
             {0x11223344, 0x55667788},
             {0x11223344, 0x55667788}},
            {kTypeDouble, {0, 0x3FF00000}, "java/lang/Double", {0, 0x3FF00000}, {0, 0x3FF00000}},
        };
        for (const Case& c : cases) {
            ObjHandle* box = vm_boxPrimitive(c.in, c.type);
            KCHECK(box && strcmp(class_name(instance_class(box)), c.box_class) == 0);
            bool wide = c.type == kTypeLong || c.type == kTypeDouble;
            KCHECK(object_data(box)[0] == c.stored[0] &&
                   (!wide || object_data(box)[1] == c.stored[1]));
            u32 out[2] = {0, 0};
            KCHECK(vm_unboxPrimitive(box, out) == c.type);
            KCHECK(out[0] == c.unboxed[0] && out[1] == c.unboxed[1]);
        }
        u32 value[2] = {1, 2};
        KCHECK(vm_boxPrimitive(value, kTypeObject) == nullptr);
        KCHECK(vm_boxPrimitive(value, kTypeVoid) == nullptr);
        KCHECK(!vm_exceptionPending());

        u32 out[2] = {7, 7};
        KCHECK(vm_unboxPrimitive(vm_newStringFromUtf8("1"), out) == 1);
        KCHECK(take_exception() ==
               "java/lang/IllegalArgumentException: unwrapping conversion failed");
        KCHECK(vm_unboxPrimitive(
                   vm_findClass("java/lang/Integer", false, false, nullptr, true, nullptr),
                   out) == 1); // the box class itself is no box
        KCHECK(take_exception() ==
               "java/lang/IllegalArgumentException: unwrapping conversion failed");
        KCHECK(vm_unboxPrimitive(gc_newArray(kTypeInt, 1), out) == 1);
        KCHECK(take_exception() ==
               "java/lang/IllegalArgumentException: unwrapping conversion failed");
        KCHECK(vm_unboxPrimitive(nullptr, out) == 1);
        KCHECK(take_exception() == "java/lang/NullPointerException");
        KCHECK(out[0] == 7 && out[1] == 7);
    });
}

TEST(SamePackage, LoadersPrefixesAndArrays) {
    run([] {
        ObjHandle* other_loader = vm_newStringFromUtf8("loader");
        auto boot = [](const char* name) { return vmtest::plain_class(name, nullptr); };
        struct Case {
            ObjHandle *a, *b;
            bool same;
        } cases[] = {
            {boot("a/b/C"), boot("a/b/D"), true},
            {boot("a/b/E"), boot("a/F"), false},
            {boot("a/bc/G"), boot("a/bd/G"), false},
            {boot("Top"), boot("Other"), true},
            {boot("Top2"), boot("a/b/H"), false},
            {boot("a/b/I"), vmtest::plain_class("a/b/J", other_loader), false},
            {boot("[La/b/K;"), boot("a/b/L"), true},
            {boot("[[La/b/M;"), boot("[La/b/N;"), true},
            {boot("[[La/c/O;"), boot("a/b/P"), false},
            {boot("[I"), boot("Q"), false},
            {boot("[J"), boot("[[B"), false},
        };
        for (const Case& c : cases) {
            KCHECK(c.a && c.b);
            KCHECK(vm_isSamePackage(c.a, c.b) == c.same);
            KCHECK(vm_isSamePackage(c.b, c.a) == c.same);
        }
    });
}

TEST(Exceptions, RaisedByNameWithTheirMessageOnce) {
    run([] {
        vm_throwByClassName(nullptr, "java/lang/InternalError", "code %d in %s", 42, "here");
        KCHECK(vm_exception_word == kExceptionPending);
        vm_throwNullPointerException("second"); // the first one stays
        KCHECK(take_exception() == "java/lang/InternalError: code 42 in here");
        KCHECK(vm_findClass("no/such/Class", false, false, nullptr, true, nullptr) == nullptr);
        KCHECK(take_exception() == "java/lang/NoClassDefFoundError: no/such/Class");
        KCHECK(vm_findClass("no/such/Class", false, false, nullptr, false, nullptr) == nullptr);
        KCHECK(take_exception() == "java/lang/ClassNotFoundException: no/such/Class");
        vm_throwByClassName(nullptr, "java/lang/ThreadDeath", nullptr);
        KCHECK(vm_exception_word == kThreadDeathPending);
    });
}

// Every thrower that takes a message raises its own class with the message shown as text (a
// '%' in it is no format), and one without a message leaves the detail null.
TEST(Exceptions, ThrowersRaiseTheirClassWithTheMessageAsText) {
    run([] {
        struct Case {
            void (*thrower)(const char*);
            const char* class_name;
        };
        static const Case kCases[] = {
            {vm_throwNullPointerException, "java/lang/NullPointerException"},
            {vm_throwArrayIndexOutOfBounds, "java/lang/ArrayIndexOutOfBoundsException"},
            {vm_throwClassNotFoundException, "java/lang/ClassNotFoundException"},
            {vm_throwIllegalAccessError, "java/lang/IllegalAccessError"},
            {vm_throwIllegalAccessException, "java/lang/IllegalAccessException"},
            {vm_throwIllegalArgumentException, "java/lang/IllegalArgumentException"},
            {vm_throwInstantiationException, "java/lang/InstantiationException"},
            {vm_throwInternalError, "java/lang/InternalError"},
            {vm_throwInterruptedException, "java/lang/InterruptedException"},
            {vm_throwNoClassDefFoundError, "java/lang/NoClassDefFoundError"},
            {vm_throwNoSuchFieldError, "java/lang/NoSuchFieldError"},
            {vm_throwNoSuchFieldException, "java/lang/NoSuchFieldException"},
            {vm_throwNoSuchMethodError, "java/lang/NoSuchMethodError"},
            {vm_throwNoSuchMethodException, "java/lang/NoSuchMethodException"},
            {vm_throwNumberFormatException, "java/lang/NumberFormatException"},
            {vm_throwStringIndexOutOfBounds, "java/lang/StringIndexOutOfBoundsException"},
            {vm_throwAbstractMethodError, "java/lang/AbstractMethodError"},
            {vm_throwVerifyError, "java/lang/VerifyError"},
            {vm_throwIncompatibleClassChangeError, "java/lang/IncompatibleClassChangeError"},
            {vm_throwClassCircularityError, "java/lang/ClassCircularityError"},
            {vm_throwIllegalMonitorStateException, "java/lang/IllegalMonitorStateException"},
            {vm_throwIllegalStateException, "java/lang/IllegalStateException"},
            {vm_throwCloneNotSupportedException, "java/lang/CloneNotSupportedException"},
            {vm_throwIllegalThreadStateException, "java/lang/IllegalThreadStateException"},
            {vm_throwClassCastException, "java/lang/ClassCastException"},
            {vm_throwIOException, "java/io/IOException"},
            {vm_throwInterruptedIOException, "java/io/InterruptedIOException"},
            {vm_throwStreamCorruptedException, "java/io/StreamCorruptedException"},
            {vm_throwEOFException, "java/io/EOFException"},
            {vm_throwUTFDataFormatException, "java/io/UTFDataFormatException"},
        };
        for (const Case& c : kCases) {
            c.thrower("50% of %s");
            std::string got = take_exception();
            if (got != std::string(c.class_name) + ": 50% of %s") fail("got '%s'", got.c_str());
            c.thrower(nullptr);
            got = take_exception();
            if (got != c.class_name) fail("without a message: got '%s'", got.c_str());
        }
    });
}

// A failed monitor exit replaces whatever is pending, a ThreadDeath too.
TEST(Exceptions, MonitorExitFailureReplacesThePendingException) {
    run([] {
        vm_throwIOException("first");
        vm_throwMonitorExitFailed();
        KCHECK(take_exception() == "java/lang/IllegalMonitorStateException: monitor exit failed");
        vm_throwByClassName(nullptr, "java/lang/ThreadDeath", nullptr);
        KCHECK(vm_exception_word == kThreadDeathPending);
        vm_throwMonitorExitFailed();
        KCHECK(vm_exception_word == kExceptionPending);
        KCHECK(take_exception() == "java/lang/IllegalMonitorStateException: monitor exit failed");
    });
}

} // namespace
