// Reflection and object streams through the VM interface, on ecj-compiled classes of a class
// loader (tests/jvm/reflect): field reads and writes with every row of the widening table,
// invocation of static, virtual, interface and private methods with unwrapped arguments, wrapped
// exceptions, the access checks of callers in other packages, construction and the allocations
// of object deserialisation. java/lang/reflect's natives are bound to the interface here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/print/print.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/test_natives.h"

namespace {

using vmtest::run;
using vmtest::take_exception;

const std::string kReflect = std::string(TEST_CLASSES_DIR) + "/reflect";

vmtest::DirLoader* g_loader;

ObjHandle* load(const char* name) {
    return vmtest::load_linked(name, g_loader);
}
ObjHandle* boot(const char* name) {
    return vmtest::load_linked(name, nullptr);
}
constexpr auto ref = vmtest::local_ref;
ObjHandle* str(const char* text) {
    return vm_newStringFromUtf8(text);
}
constexpr auto text_of = vmtest::string_text;

constexpr auto field = vmtest::field_named;
constexpr auto method = vmtest::method_named;

ObjHandle* new_object(ObjHandle* clazz) {
    ObjHandle* object = gc_newObject(clazz);
    KCHECK(object);
    vm_invokeMethod(nullptr, object, "<init>", "()V", nullptr, false, nullptr);
    KCHECK(!vm_exceptionPending());
    return object;
}

ObjHandle* boxed(u32 code, u64 value) {
    u32 words[2] = {u32(value), u32(value >> 32)};
    ObjHandle* box = vm_boxPrimitive(words, code);
    KCHECK(box);
    return box;
}
ObjHandle* array_of(const std::vector<ObjHandle*>& items) {
    ObjHandle* array = gc_newObjectArray(vm_objectClass, s32(items.size()));
    KCHECK(array);
    for (size_t i = 0; i < items.size(); i++)
        object_data(array)[i] = ptr_word(items[i]);
    return array;
}

u32 float_bits(float f) {
    u32 w;
    memcpy(&w, &f, 4);
    return w;
}
u64 double_bits(double d) {
    u64 w;
    memcpy(&w, &d, 8);
    return w;
}

// The unboxed value of a box, by its type code (integral values sign- or zero-extended).
u64 unboxed(ObjHandle* box, u32* code) {
    u64 raw = 0;
    *code = vm_unboxPrimitive(box, &raw);
    switch (*code) {
    case kTypeBoolean:
        return u8(raw);
    case kTypeByte:
        return u64(s64(s8(u8(raw))));
    case kTypeChar:
        return u16(raw);
    case kTypeShort:
        return u64(s64(s16(u16(raw))));
    case kTypeInt:
        return u64(s64(s32(u32(raw))));
    case kTypeFloat:
        return u32(raw);
    default:
        return raw;
    }
}

// java/lang/reflect's natives on the interface, and the trace of new Throwables.
void bind_reflection() {
    vmtest::native_bindings.clear();
    vmtest::bind_native(boot("java/lang/Throwable"), "fillInStackTrace",
                        [](ExecEnv*, JRef* r, const u32* w) -> u64 {
                            vm_fillInStackTrace(ref_handle(r[0]));
                            return w[0];
                        });
    vmtest::bind_native(boot("java/lang/reflect/Method"), "invoke",
                        [](ExecEnv* env, JRef* r, const u32*) -> u64 {
                            return ptr_word(ref_handle(vm_reflectInvoke(env, r[0], r[1], r[2])));
                        });
    vmtest::bind_native(boot("java/lang/reflect/Field"), "get",
                        [](ExecEnv* env, JRef* r, const u32*) -> u64 {
                            return ptr_word(ref_handle(vm_reflectFieldGet(env, r[0], r[1])));
                        });
    vmtest::bind_native(boot("java/lang/reflect/Constructor"), "newInstance",
                        [](ExecEnv* env, JRef* r, const u32*) -> u64 {
                            return ptr_word(ref_handle(vm_reflectNewInstance(env, r[0], r[1])));
                        });
}

void start() {
    g_loader = vmtest::new_dir_loader(kReflect);
    bind_reflection();
}

ObjHandle* reflect(VmMethod* m) {
    ObjHandle* h = vm_newReflectMethod(m);
    KCHECK(h && !vm_exceptionPending());
    return h;
}
ObjHandle* reflect(VmField* f) {
    ObjHandle* h = vm_newReflectField(f);
    KCHECK(h && !vm_exceptionPending());
    return h;
}

// Calls a static Java method of a test class with object arguments; the result word.
u32 call_static(ObjHandle* clazz, const char* name, const char* signature,
                std::vector<u32> args = {}) {
    return vm_invokeMethod(nullptr, clazz, name, signature, nullptr, true, args.data());
}

// ---- fields ----

constexpr char kCodes[] = "ZCFDBSIJ"; // type codes 4 to 11
u32 code_of(char letter) {
    return u32(strchr(kCodes, letter) - kCodes) + kTypeBoolean;
}

// The widening conversions of the Java language, written out: to whom each type widens.
bool widens(char from, char to) {
    static const char* const kTo[] = {"ZZ",    "BBSIJFD", "SSIJFD", "CCIJFD",
                                      "IIJFD", "JJFD",    "FFD",    "DD"};
    for (const char* row : kTo)
        if (row[0] == from) return strchr(row + 1, to) != nullptr;
    return false;
}

// The value v of type from, converted to type to as the language does.
template <typename T> u64 converted(T v, char to) {
    switch (to) {
    case 'Z':
        return u64(v ? 1 : 0);
    case 'B':
    case 'S':
    case 'I':
    case 'J':
        return u64(s64(v));
    case 'C':
        return u64(u16(v));
    case 'F':
        return float_bits(float(v));
    default:
        return double_bits(double(v));
    }
}

TEST(Reflection, EveryRowOfTheWideningTableReadsAndWritesFields) {
    run([] {
        start();
        ObjHandle* holder_class = load("r/Holder");
        ObjHandle* holder = new_object(holder_class);
        JRef object = ref(holder);
        ExecEnv* env = vm_currentEnv();
        struct Source {
            char type;
            const char* field;
            u64 (*as)(char to); // the field's initial value converted
        } sources[] = {
            {'Z', "z", [](char to) { return converted(true, to); }},
            {'B', "b", [](char to) { return converted(s8(-2), to); }},
            {'C', "c", [](char to) { return converted(u16(0xFFFF), to); }},
            {'S', "s", [](char to) { return converted(s16(-300), to); }},
            {'I', "i", [](char to) { return converted(s32(-70000), to); }},
            {'J', "j", [](char to) { return converted(s64(-5000000000LL), to); }},
            {'F', "f", [](char to) { return to == 'F' ? float_bits(1.5f) : double_bits(1.5); }},
            {'D', "d", [](char) { return double_bits(-2.25); }},
        };
        int rows = 0;
        for (const Source& s : sources) {
            JRef f = ref(reflect(field(holder_class, s.field)));
            for (char to : std::string("ZBCSIJFD")) {
                u64 got = vm_reflectFieldGetPrimitive(env, f, object, code_of(to));
                std::string error = take_exception();
                if (widens(s.type, to)) {
                    if (error != "<none>" || got != s.as(to))
                        kprintf("get %c as %c: %llx %s\n", s.type, to, got, error.c_str());
                    KCHECK(error == "<none>" && got == s.as(to));
                } else {
                    KCHECK(error == "java/lang/IllegalArgumentException: field type mismatch");
                }
                rows++;
            }
        }
        KCHECK(rows == 64);
        // Writes: a value of each type into each field, read back as the field's own type.
        for (const Source& target : sources) {
            JRef f = ref(reflect(field(holder_class, target.field)));
            for (const Source& value : sources) {
                u64 v = value.as(value.type);
                vm_reflectFieldSetPrimitive(env, f, object, code_of(value.type), v);
                std::string error = take_exception();
                if (widens(value.type, target.type)) {
                    KCHECK(error == "<none>");
                    u64 back = vm_reflectFieldGetPrimitive(env, f, object, code_of(target.type));
                    KCHECK(back == value.as(target.type));
                } else {
                    KCHECK(error == "java/lang/IllegalArgumentException: field type mismatch");
                }
            }
        }
    });
}

TEST(Reflection, BoxedFieldAccessStaticsFinalsAndWrongObjects) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* holder_class = load("r/Holder");
        JRef object = ref(new_object(holder_class));
        auto f = [&](const char* name) { return ref(reflect(field(holder_class, name))); };
        u32 code;
        // get boxes by the field's type
        KCHECK(unboxed(ref_handle(vm_reflectFieldGet(env, f("z"), object)), &code) == 1 &&
               code == kTypeBoolean);
        KCHECK(unboxed(ref_handle(vm_reflectFieldGet(env, f("c"), object)), &code) == 0xFFFF &&
               code == kTypeChar);
        KCHECK(s64(unboxed(ref_handle(vm_reflectFieldGet(env, f("j"), object)), &code)) ==
                   -5000000000LL &&
               code == kTypeLong);
        KCHECK(text_of(ref_handle(vm_reflectFieldGet(env, f("text"), object))) == "t");
        // a static field needs no object
        KCHECK(unboxed(ref_handle(vm_reflectFieldGet(env, f("counter"), nullptr)), &code) == 1);
        // set unwraps and widens: an Integer into a double field, a Short into a long field
        vm_reflectFieldSet(env, f("d"), object, ref(boxed(kTypeInt, u32(-3))));
        KCHECK(take_exception() == "<none>");
        KCHECK(vm_reflectFieldGetPrimitive(env, f("d"), object, kTypeDouble) == double_bits(-3.0));
        vm_reflectFieldSet(env, f("j"), object, ref(boxed(kTypeShort, u32(-7))));
        KCHECK(s64(vm_reflectFieldGetPrimitive(env, f("j"), object, kTypeLong)) == -7);
        vm_reflectFieldSet(env, f("i"), object, ref(boxed(kTypeLong, 1)));
        KCHECK(take_exception() == "java/lang/IllegalArgumentException: field type mismatch");
        vm_reflectFieldSet(env, f("i"), object, ref(str("1")));
        KCHECK(take_exception() ==
               "java/lang/IllegalArgumentException: unwrapping conversion failed");
        vm_reflectFieldSet(env, f("text"), object, ref(boxed(kTypeInt, 1)));
        KCHECK(take_exception() == "java/lang/IllegalArgumentException: field type mismatch");
        vm_reflectFieldSet(env, f("any"), object, ref(boxed(kTypeInt, 9)));
        KCHECK(take_exception() == "<none>");
        // a final field stays read-only even with the override flag
        JRef fixed = f("fixed");
        object_data(ref_handle(fixed))[0] = 1;
        vm_reflectFieldSet(env, fixed, object, ref(boxed(kTypeInt, 8)));
        KCHECK(take_exception() == "java/lang/IllegalAccessException: field is final");
        vm_reflectFieldSetPrimitive(env, fixed, object, kTypeInt, 8);
        KCHECK(take_exception() == "java/lang/IllegalAccessException: field is final");
        KCHECK(vm_reflectFieldGetPrimitive(env, fixed, object, kTypeInt) == 7);
        // instance fields need an object of their class
        vm_reflectFieldGet(env, f("i"), nullptr);
        KCHECK(take_exception() == "java/lang/NullPointerException");
        vm_reflectFieldGet(env, f("i"), ref(new_object(load("r/Square"))));
        KCHECK(take_exception() ==
               "java/lang/IllegalArgumentException: object is not an instance of declaring class");
        // a slot out of range
        JRef broken = f("i");
        object_data(ref_handle(broken))[2] = 999;
        vm_reflectFieldGet(env, broken, object);
        KCHECK(take_exception() == "java/lang/InternalError: illegal Field");
    });
}

TEST(Reflection, FieldAccessChecksOfTheCallingClass) {
    run([] {
        start();
        ObjHandle* holder_class = load("r/Holder");
        ObjHandle* holder = new_object(holder_class);
        ObjHandle* child = new_object(load("q/Child"));
        ObjHandle* r_peek = load("r/Peek");
        ObjHandle* q_peek = load("q/Peek");
        ObjHandle* q_child = load("q/Child");
        auto read = [&](ObjHandle* via, const char* name, ObjHandle* target) {
            ObjHandle* f = reflect(field(holder_class, name));
            u32 result = call_static(
                via, "read", "(Ljava/lang/reflect/Field;Ljava/lang/Object;)Ljava/lang/Object;",
                {ptr_word(f), ptr_word(target)});
            std::string error = take_exception();
            if (error != "<none>") return error;
            u32 code;
            return std::to_string(s64(unboxed(word_ptr<ObjHandle>(result), &code)));
        };
        struct Case {
            ObjHandle* via;
            const char* field;
            ObjHandle* target;
            const char* expected;
        } cases[] = {
            {q_peek, "i", holder, "-70000"}, // public
            {q_peek, "packaged", holder, "java/lang/IllegalAccessException: r/Holder"},
            {r_peek, "packaged", holder, "5"}, // same package
            {r_peek, "hidden", holder, "java/lang/IllegalAccessException: r/Holder"},
            {q_peek, "guarded", holder, "java/lang/IllegalAccessException: r/Holder"},
            {q_child, "guarded", child, "4"}, // a subclass, through its own kind of object
            {q_child, "guarded", holder, "java/lang/IllegalAccessException: r/Holder"},
            {r_peek, "guarded", holder, "4"}, // protected includes the package
        };
        for (const Case& c : cases) {
            std::string got = read(c.via, c.field, c.target);
            if (got != c.expected) kprintf("%s: %s\n", c.field, got.c_str());
            KCHECK(got == c.expected);
        }
        // the override flag skips the check
        ObjHandle* hidden = reflect(field(holder_class, "hidden"));
        object_data(hidden)[0] = 1;
        u32 result = call_static(q_peek, "read",
                                 "(Ljava/lang/reflect/Field;Ljava/lang/Object;)Ljava/lang/Object;",
                                 {ptr_word(hidden), ptr_word(holder)});
        u32 code;
        KCHECK(!vm_exceptionPending() && unboxed(word_ptr<ObjHandle>(result), &code) == 3);
    });
}

// ---- invocation ----

TEST(Reflection, InvokeOfStaticVirtualInterfaceAndPrivateMethods) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* square_class = load("r/Square");
        ObjHandle* big_class = load("r/Big");
        ObjHandle* shape_class = load("r/Shape");
        ObjHandle* square = new_object(square_class);
        ObjHandle* big = new_object(big_class);
        auto invoke = [&](VmMethod* m, ObjHandle* receiver, ObjHandle* args) {
            return ref_handle(vm_reflectInvoke(env, ref(reflect(m)), ref(receiver), ref(args)));
        };
        u32 code;
        // static, with an Integer widened to the long parameter
        ObjHandle* r =
            invoke(method(square_class, "twice", "(J)J"), nullptr, array_of({boxed(kTypeInt, 21)}));
        KCHECK(unboxed(r, &code) == 42 && code == kTypeLong);
        // virtual: Square.area on a Big runs Big's
        r = invoke(method(square_class, "area", "()I"), big, nullptr);
        KCHECK(unboxed(r, &code) == 100);
        r = invoke(method(square_class, "area", "()I"), square, array_of({}));
        KCHECK(unboxed(r, &code) == 1);
        // interface: Shape.sides on a Square
        r = invoke(method(shape_class, "sides", "()I"), square, nullptr);
        KCHECK(unboxed(r, &code) == 4 && code == kTypeInt);
        // private, from native code (no calling class)
        r = invoke(method(square_class, "secret", "(I)I"), square, array_of({boxed(kTypeInt, 5)}));
        KCHECK(unboxed(r, &code) == 10);
        // every primitive parameter, unwrapped
        r = invoke(
            method(square_class, "mix", "(BSCIJFD)D"), nullptr,
            array_of({boxed(kTypeByte, 1), boxed(kTypeShort, 2), boxed(kTypeChar, 3),
                      boxed(kTypeInt, 4), boxed(kTypeLong, 5), boxed(kTypeFloat, float_bits(6.5f)),
                      boxed(kTypeDouble, double_bits(7.25))}));
        KCHECK(unboxed(r, &code) == double_bits(28.75) && code == kTypeDouble);
        // a char passed to a float parameter arrives as its unsigned value
        r = invoke(method(square_class, "spread", "(F)F"), nullptr,
                   array_of({boxed(kTypeChar, 0xFFFF)}));
        KCHECK(unboxed(r, &code) == float_bits(65535.0f) && code == kTypeFloat);
        r = invoke(method(square_class, "not", "(Z)Z"), nullptr,
                   array_of({boxed(kTypeBoolean, 1)}));
        KCHECK(unboxed(r, &code) == 0 && code == kTypeBoolean);
        r = invoke(method(square_class, "first",
                          "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/String;"),
                   nullptr, array_of({str("a"), nullptr}));
        KCHECK(text_of(r) == "a");
        // void answers null; no parameters accept a null array
        KCHECK(!invoke(method(square_class, "nothing", "()V"), nullptr, nullptr) &&
               !vm_exceptionPending());
        struct Refusal {
            VmMethod* m;
            ObjHandle* receiver;
            ObjHandle* args;
            const char* error;
        } refusals[] = {
            {method(square_class, "twice", "(J)J"), nullptr, nullptr,
             "java/lang/IllegalArgumentException: wrong number of arguments"},
            {method(square_class, "twice", "(J)J"), nullptr,
             array_of({boxed(kTypeDouble, double_bits(1.0))}),
             "java/lang/IllegalArgumentException: argument type mismatch"},
            {method(square_class, "twice", "(J)J"), nullptr, array_of({nullptr}),
             "java/lang/IllegalArgumentException: argument type mismatch"},
            {method(square_class, "first",
                    "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/String;"),
             nullptr, array_of({boxed(kTypeInt, 1), nullptr}),
             "java/lang/IllegalArgumentException: argument type mismatch"},
            {method(square_class, "area", "()I"), nullptr, nullptr,
             "java/lang/NullPointerException"},
            {method(square_class, "area", "()I"), new_object(load("r/Holder")), nullptr,
             "java/lang/IllegalArgumentException: object is not an instance of declaring class"},
        };
        for (const Refusal& c : refusals) {
            KCHECK(!invoke(c.m, c.receiver, c.args));
            std::string got = take_exception();
            if (got != c.error) kprintf("%s\n", got.c_str());
            KCHECK(got == c.error);
        }
    });
}

TEST(Reflection, AnExceptionOfTheInvokedMethodArrivesWrapped) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* square_class = load("r/Square");
        ObjHandle* square = new_object(square_class);
        for (const char* name : {"failChecked", "failRuntime"}) {
            JRef m = ref(reflect(method(square_class, name, "()V")));
            KCHECK(!vm_reflectInvoke(env, m, ref(square), nullptr));
            ObjHandle* e = vm_pendingException();
            KCHECK(e && !strcmp(class_name(instance_class(e)),
                                "java/lang/reflect/InvocationTargetException"));
            KCHECK(!object_data(e)[2]); // no message
            auto* target = word_ptr<ObjHandle>(object_data(e)[5]);
            vm_clearException();
            KCHECK(target);
            std::string expected = name == std::string("failChecked")
                                       ? "java/io/IOException"
                                       : "java/lang/IllegalStateException";
            if (class_name(instance_class(target)) != expected)
                kprintf("%s: %s\n", name, class_name(instance_class(target)));
            KCHECK(class_name(instance_class(target)) == expected);
        }
    });
}

TEST(Reflection, InvokeAndConstructionChecksOfTheCallingClass) {
    run([] {
        start();
        ObjHandle* square_class = load("r/Square");
        ObjHandle* square = new_object(square_class);
        ObjHandle* q_peek = load("q/Peek");
        ObjHandle* r_peek = load("r/Peek");
        const char* call_signature =
            "(Ljava/lang/reflect/Method;Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;";
        auto call = [&](ObjHandle* via, ObjHandle* m, ObjHandle* args) {
            u32 r = call_static(via, "call", call_signature,
                                {ptr_word(m), ptr_word(square), ptr_word(args)});
            std::string error = take_exception();
            if (error != "<none>") return error;
            u32 code;
            return std::to_string(unboxed(word_ptr<ObjHandle>(r), &code));
        };
        ObjHandle* secret = reflect(method(square_class, "secret", "(I)I"));
        ObjHandle* area = reflect(method(square_class, "area", "()I"));
        ObjHandle* five = array_of({boxed(kTypeInt, 5)});
        KCHECK(call(q_peek, area, nullptr) == "1");
        KCHECK(call(q_peek, secret, five) == "java/lang/IllegalAccessException: r/Square");
        KCHECK(call(r_peek, secret, five) == "java/lang/IllegalAccessException: r/Square");
        object_data(secret)[0] = 1; // override
        KCHECK(call(q_peek, secret, five) == "10");
        // an exception thrown through Method.invoke from Java arrives wrapped too
        ObjHandle* fail = reflect(method(square_class, "failRuntime", "()V"));
        KCHECK(call(q_peek, fail, nullptr) == "java/lang/reflect/InvocationTargetException");

        const char* make_signature =
            "(Ljava/lang/reflect/Constructor;[Ljava/lang/Object;)Ljava/lang/Object;";
        auto make = [&](ObjHandle* via, ObjHandle* c, ObjHandle* args) {
            auto* r = word_ptr<ObjHandle>(
                call_static(via, "make", make_signature, {ptr_word(c), ptr_word(args)}));
            std::string error = take_exception();
            if (error != "<none>") return error;
            return std::string(class_name(instance_class(r))) + " " +
                   std::to_string(object_data(r)[0]);
        };
        ObjHandle* sized = reflect(method(square_class, "<init>", "(I)V"));
        ObjHandle* named = reflect(method(square_class, "<init>", "(Ljava/lang/String;)V"));
        ObjHandle* abstract = reflect(method(load("r/Abstract"), "<init>", "()V"));
        KCHECK(!strcmp(class_name(instance_class(sized)), "java/lang/reflect/Constructor"));
        KCHECK(make(q_peek, sized, array_of({boxed(kTypeShort, 3)})) == "r/Square 3");
        KCHECK(make(q_peek, sized, nullptr) ==
               "java/lang/IllegalArgumentException: wrong number of arguments");
        KCHECK(make(q_peek, named, array_of({str("four")})) ==
               "java/lang/IllegalAccessException: r/Square");
        object_data(named)[0] = 1;
        KCHECK(make(q_peek, named, array_of({str("four")})) == "r/Square 4");
        KCHECK(make(r_peek, abstract, nullptr) == "java/lang/InstantiationException: r/Abstract");
    });
}

// ---- member lists and lookups ----

std::vector<std::string> member_names(ObjHandle* array, u32 name_word) {
    std::vector<std::string> names;
    for (u32 i = 0; array && i < handle_array_length(array); i++)
        names.push_back(text_of(word_ptr<ObjHandle>(
            object_data(word_ptr<ObjHandle>(object_data(array)[i]))[name_word])));
    return names;
}

TEST(Reflection, MemberListsAndLookupsOfClassesInterfacesAndPrimitives) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* holder_class = load("r/Holder");
        ObjHandle* square_class = load("r/Square");
        ObjHandle* big_class = load("r/Big");
        ObjHandle* shape_class = load("r/Shape");
        using Names = std::vector<std::string>;
        // declared fields in declaration order; public ones of the class, then the interfaces'
        KCHECK(member_names(ref_handle(vm_classGetFields(env, ref(holder_class), 1)), 3) ==
               (Names{"z", "b", "c", "s", "i", "j", "f", "d", "text", "any", "fixed", "counter",
                      "hidden", "guarded", "packaged"}));
        KCHECK(member_names(ref_handle(vm_classGetFields(env, ref(big_class), 0)), 3) ==
               (Names{"size", "CORNERS"}));
        KCHECK(member_names(ref_handle(vm_classGetFields(env, ref(shape_class), 0)), 3) ==
               (Names{"CORNERS"}));
        // declared methods leave out the initialisers
        Names declared = member_names(ref_handle(vm_classGetMethods(env, ref(square_class), 1)), 3);
        KCHECK(declared == (Names{"sides", "area", "secret", "twice", "mix", "spread", "not",
                                  "first", "failChecked", "failRuntime", "nothing"}));
        // public methods of Big: its method table (Object's public methods included), then the
        // public static methods up the chain
        Names all = member_names(ref_handle(vm_classGetMethods(env, ref(big_class), 0)), 3);
        auto has = [&](const char* n) { return std::find(all.begin(), all.end(), n) != all.end(); };
        KCHECK(has("area") && has("sides") && has("hashCode") && has("twice") && !has("secret"));
        KCHECK(std::count(all.begin(), all.end(), "area") == 1);
        KCHECK(member_names(ref_handle(vm_classGetMethods(env, ref(shape_class), 0)), 3) ==
               (Names{"sides"}));
        // constructors: public ones, or all declared
        KCHECK(handle_array_length(
                   ref_handle(vm_classGetConstructors(env, ref(square_class), 0))) == 2);
        KCHECK(handle_array_length(
                   ref_handle(vm_classGetConstructors(env, ref(square_class), 1))) == 3);
        // primitive and array classes have no fields or methods
        ObjHandle* int_class = vm_findPrimitiveClass("int");
        ObjHandle* int_array = vm_findClass("[I", false, true, nullptr, true, nullptr);
        KCHECK(handle_array_length(ref_handle(vm_classGetMethods(env, ref(int_class), 0))) == 0);
        KCHECK(handle_array_length(ref_handle(vm_classGetFields(env, ref(int_array), 1))) == 0);
        vm_classGetFields(env, ref(square_class), 2);
        KCHECK(take_exception() == "java/lang/InternalError: illegal member kind");
        vm_classGetMethods(env, ref(square_class), 2);
        KCHECK(take_exception() == "java/lang/InternalError: reflect methods");
        // lookups by name and parameter classes
        ObjHandle* long_class = vm_findPrimitiveClass("long");
        ObjHandle* found = ref_handle(vm_classGetMethod(env, ref(big_class), ref(str("twice")),
                                                        ref(array_of({long_class})), 0));
        KCHECK(found && vm_methodFromReflect(found) == method(square_class, "twice", "(J)J"));
        vm_classGetMethod(env, ref(big_class), ref(str("twice")), ref(array_of({int_class})), 0);
        KCHECK(take_exception() == "java/lang/NoSuchMethodException: twice");
        vm_classGetMethod(env, ref(big_class), ref(str("secret")), ref(array_of({int_class})), 0);
        KCHECK(take_exception() == "java/lang/NoSuchMethodException: secret");
        KCHECK(vm_classGetMethod(env, ref(square_class), ref(str("secret")),
                                 ref(array_of({int_class})), 1));
        ObjHandle* f = ref_handle(vm_classGetField(env, ref(big_class), ref(str("CORNERS")), 0));
        KCHECK(f && vm_fieldFromReflect(f) == field(shape_class, "CORNERS"));
        vm_classGetField(env, ref(holder_class), ref(str("hidden")), 0);
        KCHECK(take_exception() == "java/lang/NoSuchFieldException: hidden");
        ObjHandle* c = ref_handle(vm_classGetConstructor(env, ref(square_class), nullptr, 0));
        KCHECK(c && vm_methodFromReflect(c) == method(square_class, "<init>", "()V"));
        ObjHandle* string_class = boot("java/lang/String");
        vm_classGetConstructor(env, ref(square_class), ref(array_of({string_class})), 0);
        KCHECK(take_exception() == "java/lang/NoSuchMethodException: <init>");
        KCHECK(vm_classGetConstructor(env, ref(square_class), ref(array_of({string_class})), 1));
        // the words of a Method: name, return type, parameter and exception types, modifiers
        ObjHandle* fail = reflect(method(square_class, "failChecked", "()V"));
        u32* w = object_data(fail);
        KCHECK(w[0] == 0 && word_ptr<ObjHandle>(w[1]) == square_class &&
               text_of(word_ptr<ObjHandle>(w[3])) == "failChecked");
        KCHECK(word_ptr<ObjHandle>(w[4]) == vm_findPrimitiveClass("void"));
        KCHECK(handle_array_length(word_ptr<ObjHandle>(w[5])) == 0);
        ObjHandle* thrown = word_ptr<ObjHandle>(w[6]);
        KCHECK(handle_array_length(thrown) == 1 &&
               !strcmp(class_name(word_ptr<ObjHandle>(object_data(thrown)[0])),
                       "java/io/IOException"));
        KCHECK(w[7] == kAccPublic);
    });
}

// ---- object streams and arrays ----

TEST(ObjectStreams, AllocationsOfDeserialisation) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* square_class = load("r/Square");
        ObjHandle* big_class = load("r/Big");
        // a Big built by Square's no-argument constructor
        ObjHandle* big = ref_handle(vm_allocNewObject(env, ref(big_class), ref(square_class)));
        KCHECK(big && instance_class(big) == big_class && object_data(big)[0] == 1);
        struct Refusal {
            ObjHandle *clazz, *constructor;
            const char* error;
        } refusals[] = {
            {load("r/Shape"), boot("java/lang/Object"),
             "java/lang/InstantiationException: r/Shape"},
            {load("r/Abstract"), boot("java/lang/Object"),
             "java/lang/InstantiationException: r/Abstract"},
            {vm_classClass, boot("java/lang/Object"),
             "java/lang/InstantiationException: java/lang/Class"},
            // a constructor of a class that is not a superclass would write outside the object
            {big_class, load("r/Holder"), "java/lang/InstantiationException: r/Big"},
            {load("r/NoDefault"), load("r/NoDefault"), "java/lang/NoSuchMethodError: <init>"},
            {load("r/Hidden"), load("r/Hidden"), "java/lang/IllegalAccessException: <init>"},
        };
        for (const Refusal& c : refusals) {
            KCHECK(!vm_allocNewObject(env, ref(c.clazz), ref(c.constructor)));
            std::string got = take_exception();
            if (got != c.error) kprintf("%s\n", got.c_str());
            KCHECK(got == c.error);
        }
        // arrays by array class
        ObjHandle* strings_class =
            vm_findClass("[Ljava/lang/String;", false, true, nullptr, true, nullptr);
        ObjHandle* strings = ref_handle(vm_allocNewArray(env, ref(strings_class), 3));
        KCHECK(strings && handle_array_length(strings) == 3 && array_type(strings) == kTypeObject &&
               array_element_class(strings) == boot("java/lang/String"));
        ObjHandle* grid_class = vm_findClass("[[I", false, true, nullptr, true, nullptr);
        ObjHandle* grid = ref_handle(vm_allocNewArray(env, ref(grid_class), 2));
        KCHECK(grid && !strcmp(class_name(array_element_class(grid)), "[I"));
        ObjHandle* longs_class = vm_findClass("[J", false, true, nullptr, true, nullptr);
        ObjHandle* longs = ref_handle(vm_allocNewArray(env, ref(longs_class), 4));
        KCHECK(longs && array_type(longs) == kTypeLong && handle_array_length(longs) == 4);
        vm_allocNewArray(env, ref(square_class), 1);
        KCHECK(take_exception() == "java/io/InvalidClassException: r/Square");
        vm_allocNewArray(env, ref(strings_class), -1);
        KCHECK(take_exception() == "java/lang/NegativeArraySizeException");
        // arrays by element class
        ObjHandle* ints = ref_handle(vm_newArrayOfClass(env, ref(vm_findPrimitiveClass("int")), 5));
        KCHECK(ints && array_type(ints) == kTypeInt && handle_array_length(ints) == 5);
        ObjHandle* squares = ref_handle(vm_newArrayOfClass(env, ref(square_class), 2));
        KCHECK(squares && array_element_class(squares) == square_class);
    });
}

} // namespace
