// Calls from native code into Java (arguments of every kind in, results out, failures), object
// creation by name, local frames and references, multi-dimensional arrays and the type tests.
#include <cstring>
#include <string>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "tests/jvm/vm_boot.h"

namespace {

using vmtest::run;
using vmtest::test_env;

std::string take_exception() {
    ObjHandle* e = vm_pendingException();
    if (!vm_exceptionPending()) return "<none>";
    vm_clearException();
    if (!e) return "<no object>";
    std::string text = class_name(instance_class(e));
    if (auto* message = word_ptr<ObjHandle>(object_data(e)[2])) {
        char buffer[160];
        text += std::string(": ") + vm_stringToBytes(message, buffer, sizeof buffer);
    }
    return text;
}

ObjHandle* boot_class(const char* name) {
    ObjHandle* c = vm_findClass(name, false, true, nullptr, true, nullptr);
    KCHECK(c && vm_ensureClassLinked(c));
    return c;
}

std::vector<Bytes> code(ClassFileWriter& w, u16 stack, u16 locals, Bytes bytes) {
    return {w.attribute("Code", w.code(stack, locals, bytes))};
}

// t/Calls: static methods over every kind of argument and result, a void method that leaves a
// value on its stack, and an instance method.
ObjHandle* calls_class() {
    ClassFileWriter w;
    w.named("t/Calls");
    w.fields.push_back(w.member(0, "base", "I"));
    u16 base = w.member_ref(9, "t/Calls", "base", "I");
    w.methods.push_back(w.member(0x09, "mix", "(JIDB)J",
                                 code(w, 6, 6,
                                      {0x1e,             // lload_0
                                       0x1c, 0x85, 0x61, // iload_2 i2l ladd
                                       0x29, 0x8f, 0x61, // dload_3 d2l ladd
                                       0x15, 5, 0x85, 0x61, 0xad})));
    w.methods.push_back(w.member(0x09, "half", "(F)F", code(w, 2, 1, {0x22, 0x0d, 0x6e, 0xae})));
    w.methods.push_back(w.member(0x09, "twice", "(D)D", code(w, 4, 2, {0x26, 0x26, 0x63, 0xaf})));
    w.methods.push_back(w.member(0x09, "leaves", "()V", code(w, 1, 0, {0x08, 0xb1})));
    w.methods.push_back(w.member(0x09, "pick", "(ZCS[ILjava/lang/Object;)I",
                                 code(w, 3, 5,
                                      {0x1a, 0x1b, 0x60, 0x1c, 0x60, // z + c + s
                                       0x2d, 0xbe, 0x60,             // + a.length
                                       0x19, 4, 0xc6, 0, 5,          // ifnull +5
                                       0x04, 0x60, 0xac})));         // + 1
    w.methods.push_back(
        w.member(0x01, "plus", "(I)I",
                 code(w, 2, 2, {0x2a, 0xb4, u8(base >> 8), u8(base), 0x1b, 0x60, 0xac})));
    ObjHandle* c = vmtest::define(w.bytes(), nullptr, "t/Calls");
    KCHECK(c && vm_ensureClassLinked(c));
    return c;
}

u32 float_bits(float f) {
    u32 w;
    memcpy(&w, &f, 4);
    return w;
}

TEST(NativeCalls, ArgumentsOfEveryKindAndTheirResults) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* c = calls_class();
        // Long, int, double and byte arguments, a long result (through the word form).
        const u32 words[] = {0x00000001, 0x00000002, 40, 0, 0x40100000, u32(s32(-3))};
        double four = 4.0;
        u32 d[2];
        memcpy(d, &four, 8);
        const u32 mixed[] = {words[0], words[1], words[2], d[0], d[1], words[5]};
        KCHECK(vm_invokeMethodWide(nullptr, c, "mix", "(JIDB)J", nullptr, true, mixed) ==
               0x200000001ull + 40 + 4 - 3);
        // The same through the variadic form: the low word of the result.
        KCHECK(vm_callStaticMethod(nullptr, c, "mix", "(JIDB)J", s64(1) << 40, 2, 0.5, -1) ==
               u32((s64(1) << 40) + 2 + 0 - 1));
        // A float argument arrives as a double and is pushed as a float.
        KCHECK(vm_callStaticMethod(nullptr, c, "half", "(F)F", 3.0f) == float_bits(1.5f));
        double twice;
        u64 bits = vm_invokeMethodWide(nullptr, c, "twice", "(D)D", nullptr, true, d);
        memcpy(&twice, &bits, 8);
        KCHECK(twice == 8.0);
        // A void method answers 0 whatever it left on its stack.
        KCHECK(vm_callStaticMethod(nullptr, c, "leaves", "()V") == 0 && !vm_exceptionPending());
        // Booleans, chars, shorts, an array and an object.
        ObjHandle* array = gc_newArray(kTypeInt, 7);
        KCHECK(vm_callStaticMethod(nullptr, c, "pick", "(ZCS[ILjava/lang/Object;)I", 1, 'a', -2,
                                   array, array) == u32(1 + 'a' - 2 + 7 + 1));
        KCHECK(vm_callStaticMethod(nullptr, c, "pick", "(ZCS[ILjava/lang/Object;)I", 0, 0, 0, array,
                                   nullptr) == 7);
        // An instance method by name, and by its block.
        ObjHandle* object = gc_newObject(c);
        object_data(object)[class_fields(class_of_handle(c))[0].position / 4] = 100;
        KCHECK(vm_callMethod(nullptr, object, "plus", "(I)I", 5) == 105);
        const char* key[2];
        util_lookupNameAndType("plus", "(I)I", key);
        VmMethod* plus = vm_findMethod(c, key[0], key[1], false);
        KCHECK(plus &&
               vm_invokeMethodWithBlock(nullptr, object, nullptr, nullptr, plus, false, 7) == 107);
        // Nothing of the Java stack is left behind.
        KCHECK(env_frame(&test_env) == word_ptr<JavaFrame>(test_env.stack_base));
    });
}

TEST(NativeCalls, FailuresLeaveTheirExceptionAndTheStackAsItWas) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* c = calls_class();
        JavaFrame* base = env_frame(&test_env);
        u32 top = base->top;
        KCHECK(vm_callStaticMethod(nullptr, c, "absent", "()V") == 0);
        KCHECK(take_exception() == "java/lang/NoSuchMethodError: absent");
        // A signature character outside B C D F I J L S Z [.
        const char* key[2];
        util_lookupNameAndType("half", "(F)F", key);
        VmMethod* half = vm_findMethod(c, key[0], key[1], false);
        u32 saved = half->signature;
        half->signature = ptr_word("(Q)F");
        KCHECK(vm_invokeMethodWithBlock(nullptr, c, nullptr, nullptr, half, true, 1.0) == 0);
        KCHECK(take_exception() == "java/lang/InternalError: Invalid method signature:(Q)F\n");
        half->signature = saved;
        // A null receiver of an instance call.
        util_lookupNameAndType("plus", "(I)I", key);
        VmMethod* plus = vm_findMethod(c, key[0], key[1], false);
        vm_invokeMethodWithBlock(nullptr, nullptr, nullptr, nullptr, plus, false, 1);
        KCHECK(take_exception() == "java/lang/NullPointerException");
        // While an exception is pending no call is made.
        vm_throwInternalError("pending");
        KCHECK(vm_callStaticMethod(nullptr, c, "half", "(F)F", 2.0f) == 0);
        KCHECK(take_exception() == "java/lang/InternalError: pending");
        KCHECK(env_frame(&test_env) == base && base->top == top);
    });
}

TEST(NativeCalls, ObjectsCreatedByName) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* text = vm_newStringFromUtf8("made by name");
        ObjHandle* sb = vm_newInstanceByName(nullptr, nullptr, "java/lang/StringBuffer",
                                             "(Ljava/lang/String;)", text);
        KCHECK(sb && !strcmp(class_name(instance_class(sb)), "java/lang/StringBuffer"));
        KCHECK(vm_callMethod(nullptr, sb, "length", "()I") == 12);
        ObjHandle* empty = vm_newInstanceByName(
            kSkipAccessChecks, boot_class("java/lang/StringBuffer"), nullptr, "()");
        KCHECK(empty && vm_callMethod(nullptr, empty, "length", "()I") == 0);
        struct Case {
            const char* name;
            const char* part;
            std::string exception;
        } cases[] = {
            {"java/lang/Number", "()", "java/lang/InstantiationException: java/lang/Number"},
            {"java/lang/Runnable", "()", "java/lang/InstantiationException: java/lang/Runnable"},
            {"java/lang/Object", "(I)", "java/lang/NoSuchMethodError: <init>"},
            {"no/Such", "()", "java/lang/NoClassDefFoundError: no/Such"},
        };
        for (const Case& c : cases) {
            KCHECK(!vm_newInstanceByName(nullptr, nullptr, c.name, c.part));
            std::string got = take_exception();
            if (got != c.exception) sim::testing::fail("%s: %s", c.name, got.c_str());
        }
    });
}

TEST(LocalReferences, SlotsOfTheLocalFrameReusedAfterDeletion) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        JavaFrame* base = env_frame(&test_env);
        NativeFrame* frame = vm_pushLocalFrame(&test_env, 4);
        KCHECK(frame && env_frame(&test_env) == &frame->frame);
        KCHECK(ptr_word(frame) == base->top && frame->frame.previous == ptr_word(base));
        ObjHandle* a = gc_newArray(kTypeInt, 1);
        ObjHandle* b = gc_newArray(kTypeInt, 2);
        KCHECK(vm_newLocalRef(&test_env, nullptr) == nullptr);
        u32* ra = vm_newLocalRef(&test_env, a);
        u32* rb = vm_newLocalRef(&test_env, b);
        KCHECK(*ra == ptr_word(a) && *rb == ptr_word(b) && rb == ra + 1);
        KCHECK(ptr_word(ra) == ptr_word(frame + 1) && frame->frame.top == ptr_word(rb + 1));
        vm_deleteLocalRef(frame, ra);
        u32* rc = vm_newLocalRef(&test_env, b);
        KCHECK(rc == ra && *rc == ptr_word(b) && frame->frame.top == ptr_word(rb + 1));
        // Popping answers a reference in the previous frame.
        u32* kept = vm_popLocalFrame(&test_env, a);
        KCHECK(env_frame(&test_env) == base && *kept == ptr_word(a));
        KCHECK(ptr_word(kept) == ptr_word(reinterpret_cast<NativeFrame*>(base) + 1));
    });
}

std::string array_shape(ObjHandle* a) {
    if (!a) return "null";
    std::string s = "[" + std::to_string(handle_array_length(a));
    if (array_type(a) == kTypeObject) {
        s += std::string(" ") + class_name(array_element_class(a));
        for (u32 i = 0; i < handle_array_length(a); i++)
            s += " " + array_shape(word_ptr<ObjHandle>(object_data(a)[i]));
    } else {
        s += " t" + std::to_string(array_type(a));
    }
    return s + "]";
}

TEST(MultiArrays, EveryLevelWithItsElementClass) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        struct Case {
            const char* clazz;
            std::vector<s32> sizes;
            std::string shape;
        } cases[] = {
            {"[[I", {2, 3}, "[2 [I [3 t10] [3 t10]]"},
            {"[[I", {2}, "[2 [I null null]"},
            {"[[[J", {1, 2}, "[1 [[J [2 [J null null]]"},
            {"[[Ljava/lang/String;",
             {2, 1},
             "[2 [Ljava/lang/String; [1 java/lang/String null] [1 java/lang/String null]]"},
            {"[[D", {0, 5}, "[0 [D]"},
            {"[[B", {1, 0}, "[1 [B [0 t8]]"},
        };
        for (const Case& c : cases) {
            ObjHandle* clazz = vm_findClass(c.clazz, false, false, nullptr, true, nullptr);
            KCHECK(clazz);
            std::string got =
                array_shape(vm_newMultiArrayOfClass(u32(c.sizes.size()), clazz, c.sizes.data()));
            if (got != c.shape) sim::testing::fail("%s: %s", c.clazz, got.c_str());
        }
        ObjHandle* clazz = vm_findClass("[[I", false, false, nullptr, true, nullptr);
        const s32 negative[] = {3, -1};
        KCHECK(!vm_newMultiArrayOfClass(2, clazz, negative));
        KCHECK(take_exception() == "java/lang/NegativeArraySizeException");
        const s32 huge[] = {2, 1 << 28};
        KCHECK(!vm_newMultiArrayOfClass(2, clazz, huge));
        KCHECK(take_exception() == "java/lang/OutOfMemoryError");
        KCHECK(env_frame(&test_env) == word_ptr<JavaFrame>(test_env.stack_base));
    });
}

TEST(TypeTests, ObjectsArraysAndTheSubclassCache) {
    run([] {
        ObjHandle* object_array = boot_class("[Ljava/lang/Object;");
        ObjHandle* string_array = boot_class("[Ljava/lang/String;");
        ObjHandle* cloneable = boot_class("java/lang/Cloneable");
        ObjHandle* grid_class = boot_class("[[I");
        const s32 sizes[] = {2, 2};
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* grid = vm_newMultiArrayOfClass(2, grid_class, sizes);
        KCHECK(vm_isInstanceOfOrNull(nullptr, string_array));
        KCHECK(vm_isInstanceOf(grid, object_array) && vm_isInstanceOf(grid, cloneable));
        KCHECK(!vm_isInstanceOf(grid, string_array));
        KCHECK(vm_isInstanceOf(grid, vm_objectClass));
        ObjHandle* sb = boot_class("java/lang/StringBuffer");
        ObjHandle* serializable = boot_class("java/io/Serializable");
        ObjHandle* runnable = boot_class("java/lang/Runnable");
        VmClass* c = class_of_handle(sb);
        c->subclass_cache = 0;
        KCHECK(vm_isSubclassOf(sb, serializable) && c->subclass_cache == ptr_word(serializable));
        KCHECK(!vm_isSubclassOf(sb, runnable) && c->subclass_cache == ptr_word(serializable));
        KCHECK(vm_isSubclassOf(sb, vm_objectClass) &&
               c->subclass_cache == ptr_word(vm_objectClass));
        KCHECK(vm_implementsInterface(sb, serializable) && !vm_implementsInterface(sb, runnable));
    });
}

TEST(LoadedClasses, EveryEntryVisitedBucketByBucket) {
    run([] {
        boot_class("java/lang/StringBuffer");
        // Every loaded class is visited; a non-zero answer ends its bucket's chain only.
        struct Count {
            u32 classes;
            bool saw_string_buffer;
        } count{0, false};
        u32 last = vm_forEachLoadedClass(
            [](const char* name, ObjHandle*, void* argument, u32) -> u32 {
                auto* c = static_cast<Count*>(argument);
                c->classes++;
                if (!strcmp(name, "java/lang/StringBuffer")) c->saw_string_buffer = true;
                return 0;
            },
            &count);
        KCHECK(last == 0 && count.saw_string_buffer && count.classes > 30);
        // After a non-zero answer the next call is given it as the previous result. The first
        // class visited answers it: the buckets follow the names' addresses, so only the first
        // non-empty one surely has another after it.
        struct Previous {
            bool answered;
            u32 seen_after;
        } previous{false, 0};
        vm_forEachLoadedClass(
            [](const char*, ObjHandle*, void* argument, u32 before) -> u32 {
                auto* p = static_cast<Previous*>(argument);
                if (p->answered) {
                    if (!p->seen_after) p->seen_after = before;
                    return 0;
                }
                p->answered = true;
                return 7;
            },
            &previous);
        KCHECK(previous.answered && previous.seen_after == 7);
    });
}

TEST(PoolResolution, FromTheCurrentFrameOrAThreadsFrames) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ClassFileWriter w;
        w.named("p/Names");
        u16 present = w.cls("java/util/Vector");
        u16 missing = w.cls("p/Missing");
        w.methods.push_back(w.member(0x09, "m", "()V", code(w, 0, 0, {0xb1})));
        ObjHandle* c = vmtest::define(w.bytes(), nullptr, "p/Names");
        KCHECK(c && vm_ensureClassLinked(c));
        u32* pool = class_pool(class_of_handle(c));
        // A frame of one of the class's methods, and a method-less frame above it.
        const char* key[2];
        util_lookupNameAndType("m", "()V", key);
        NativeFrame* frame = vm_pushLocalFrame(&test_env, 2);
        frame->frame.method = ptr_word(vm_findMethod(c, key[0], key[1], false));
        vm_pushLocalFrame(&test_env, 2);
        KCHECK(vm_resolvePoolEntryInFrame(pool, present));
        KCHECK(pool_tags(pool)[present] & kPoolResolved);
        KCHECK(!strcmp(class_name(word_ptr<ObjHandle>(pool[present])), "java/util/Vector"));
        KCHECK(!vm_resolvePoolEntryInFrame(pool, missing));
        KCHECK(take_exception() == "java/lang/NoClassDefFoundError: p/Missing");
        // For a thread: with initialisation of the class named, and without an environment.
        ObjHandle* vector = word_ptr<ObjHandle>(pool[present]);
        KCHECK(vm_resolvePoolEntryForThread(pool, present, &test_env, true));
        KCHECK(class_of_handle(vector)->state & kClassInitialised);
        KCHECK(!vm_resolvePoolEntryForThread(pool, missing, nullptr, false));
        KCHECK(take_exception() == "java/lang/NoClassDefFoundError: p/Missing");
        test_env.current_frame = frame->frame.previous;
    });
}

} // namespace
