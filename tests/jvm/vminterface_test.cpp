// The VM interface's class queries, class definition, class-file introspection, privileged actions
// and stack inspections, on ecj-compiled classes of a class loader (tests/jvm/reflect) called from
// Java frames: the natives the classes declare (r/Probe, AccessController.doPrivileged) are bound
// to the interface here, each running in a native frame of its own as a JNI native does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classes/poolresolve.h"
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
u32 g_added; // calls of ClassLoader.addClass

ObjHandle* load(const char* name, vmtest::DirLoader* l = nullptr) {
    return vmtest::load_linked(name, l ? l : g_loader);
}
ObjHandle* boot(const char* name) {
    return vmtest::load_linked(name, nullptr);
}
constexpr auto ref = vmtest::local_ref;
ObjHandle* str(const char* text) {
    return vm_newStringFromUtf8(text);
}
constexpr auto text_of = vmtest::string_text;
constexpr auto method = vmtest::method_named;
ObjHandle* new_object(ObjHandle* clazz) {
    ObjHandle* object = gc_newObject(clazz);
    KCHECK(object);
    vm_invokeMethod(nullptr, object, "<init>", "()V", nullptr, false, nullptr);
    KCHECK(!vm_exceptionPending());
    return object;
}
u32 call_static(ObjHandle* clazz, const char* name, const char* signature,
                std::vector<u32> args = {}) {
    return vm_invokeMethod(nullptr, clazz, name, signature, nullptr, true, args.data());
}
std::vector<std::string> class_names(ObjHandle* array) {
    std::vector<std::string> names;
    for (u32 i = 0; array && i < handle_array_length(array); i++)
        names.push_back(class_name(word_ptr<ObjHandle>(object_data(array)[i])));
    return names;
}

// The JNI forms of an environment, a reference and bytes.
JNIEnv* jenv(ExecEnv* env) {
    return jni_env(env);
}
jobject jref(JRef r) {
    return reinterpret_cast<jobject>(r);
}
const jbyte* jbytes(const Bytes& b) {
    return reinterpret_cast<const jbyte*>(b.data());
}

u64 handle_result(JRef r) {
    return ptr_word(ref_handle(r));
}

// The privileged action run with a frame of a system class as its caller: bit 0 when, without
// the privilege, the nearest loader is the test's loader; bit 1 when, inside the action, the
// inspection stops at the system frame and finds none.
u64 system_privileged(ExecEnv* env, JRef*, const u32*) {
    VmMethod* system_method = method(boot("java/lang/Object"), "hashCode", "()I");
    VmMethod* do_privileged = method(boot("java/security/AccessController"), "doPrivileged",
                                     "(Ljava/security/PrivilegedAction;)Ljava/lang/Object;");
    JavaFrame* base = env_frame(env);
    vm_pushNativeFrame(env, base, 0, system_method);
    JavaFrame* system = env_frame(env);
    ObjHandle* action = new_object(load("r/NativeAction"));
    u32 direct =
        vm_invokeMethod(env, action, "run", "()Ljava/lang/Object;", nullptr, false, nullptr);
    vm_pushNativeFrame(env, system, 0, do_privileged);
    JRef inside = vm_doPrivileged(env, nullptr, ref(action), nullptr);
    bool ok = !vm_exceptionPending();
    env->current_frame = ptr_word(base);
    return (direct == ptr_word(g_loader->object) ? 1 : 0) | (ok && !ref_handle(inside) ? 2 : 0);
}

void start() {
    g_loader = vmtest::new_dir_loader(kReflect);
    g_added = 0;
    vmtest::native_bindings.clear();
    using vmtest::bind_native;
    bind_native(boot("java/lang/Throwable"), "fillInStackTrace",
                [](ExecEnv*, JRef* r, const u32* w) -> u64 {
                    vm_fillInStackTrace(ref_handle(r[0]));
                    return w[0];
                });
    bind_native(boot("java/security/AccessController"), "doPrivileged",
                [](ExecEnv* env, JRef* r, const u32*) -> u64 {
                    return handle_result(vm_doPrivileged(env, nullptr, r[0], nullptr));
                });
    bind_native(boot("java/lang/ClassLoader"), "addClass",
                [](ExecEnv*, JRef*, const u32*) -> u64 { return ++g_added, 0; });
    ObjHandle* probe = load("r/Probe");
    bind_native(probe, "stackContext", [](ExecEnv* env, JRef*, const u32*) -> u64 {
        return handle_result(vm_getStackAccessControlContext(env));
    });
    bind_native(probe, "classContext", [](ExecEnv* env, JRef*, const u32*) -> u64 {
        return handle_result(vm_getClassContext(env));
    });
    bind_native(probe, "loaderDepth", [](ExecEnv* env, JRef*, const u32*) -> u64 {
        return u32(vm_classLoaderDepth(env));
    });
    bind_native(probe, "depthOf", [](ExecEnv* env, JRef* r, const u32*) -> u64 {
        return u32(vm_classDepth(env, r[0]));
    });
    bind_native(probe, "currentLoader", [](ExecEnv* env, JRef*, const u32*) -> u64 {
        return handle_result(vm_currentClassLoader(env));
    });
    bind_native(probe, "currentClass", [](ExecEnv* env, JRef*, const u32*) -> u64 {
        return handle_result(vm_currentLoadedClass(env));
    });
    bind_native(probe, "newInstanceOf", [](ExecEnv* env, JRef* r, const u32*) -> u64 {
        return handle_result(vm_classNewInstance(env, r[0]));
    });
    bind_native(probe, "systemPrivileged", system_privileged);
    bind_native(load("r/NativeAction"), "run", [](ExecEnv* env, JRef*, const u32*) -> u64 {
        return handle_result(vm_currentClassLoader(env));
    });
}

// ---- class queries ----

TEST(ClassQueries, NamesInterfacesComponentsModifiersAndInnerClasses) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* square = load("r/Square");
        JRef name = vm_classGetName(env, ref(square));
        KCHECK(text_of(ref_handle(name)) == "r.Square");
        KCHECK(ref_handle(vm_classGetName(env, ref(square))) == ref_handle(name)); // kept
        KCHECK(!strcmp(vm_classGetNameUtf(env, ref(square)), "r/Square"));
        KCHECK(class_names(ref_handle(vm_classGetInterfaces(env, ref(square)))) ==
               std::vector<std::string>{"r/Shape"});
        ObjHandle* ints = vm_findClass("[I", false, true, nullptr, true, nullptr);
        KCHECK(class_names(ref_handle(vm_classGetInterfaces(env, ref(ints)))) ==
               (std::vector<std::string>{"java/lang/Cloneable", "java/io/Serializable"}));
        KCHECK(ref_handle(vm_classGetClassLoader(env, ref(square))) == g_loader->object);
        KCHECK(!vm_classGetClassLoader(env, ref(boot("java/lang/String"))));
        KCHECK(vm_classIsInterface(env, ref(load("r/Shape"))) &&
               !vm_classIsInterface(env, ref(square)));
        // component types
        ObjHandle* strings =
            vm_findClass("[[Ljava/lang/String;", false, true, nullptr, true, nullptr);
        KCHECK(!strcmp(class_name(ref_handle(vm_classGetComponentType(env, ref(strings)))),
                       "[Ljava/lang/String;"));
        KCHECK(ref_handle(vm_classGetComponentType(env, ref(ints))) ==
               vm_findPrimitiveClass("int"));
        KCHECK(!vm_classGetComponentType(env, ref(square)) && !vm_exceptionPending());
        // modifiers: a private member class has the private flag of its InnerClasses entry
        ObjHandle* secret = load("r/Outer$Secret");
        KCHECK(vm_classGetModifiers(env, ref(secret)) == (kAccPrivate | kAccStatic));
        KCHECK(vm_classGetRawModifiers(env, ref(secret)) == 0);
        KCHECK(vm_classGetModifiers(env, ref(load("r/Outer$Face"))) ==
               (kAccProtected | kAccStatic | kAccInterface | kAccAbstract));
        KCHECK(vm_classGetModifiers(env, ref(square)) == kAccPublic);
        KCHECK(vm_classGetRawModifiers(env, ref(vm_findPrimitiveClass("int"))) == 1041);
        // member and declaring classes agree on both sides
        ObjHandle* outer = load("r/Outer");
        std::vector<std::string> members =
            class_names(ref_handle(vm_classGetDeclaredClasses(env, ref(outer))));
        std::sort(members.begin(), members.end());
        KCHECK(members ==
               (std::vector<std::string>{"r/Outer$Face", "r/Outer$Member", "r/Outer$Secret"}));
        KCHECK(ref_handle(vm_classGetDeclaringClass(env, ref(secret))) == outer);
        KCHECK(!vm_classGetDeclaringClass(env, ref(outer)) && !vm_exceptionPending());
        // signers and protection domain are kept as given; signers come back as a copy
        ObjHandle* signers = gc_newObjectArray(vm_objectClass, 2);
        object_data(signers)[1] = ptr_word(square);
        vm_classSetSigners(env, ref(square), ref(signers));
        ObjHandle* copy = ref_handle(vm_classGetSigners(env, ref(square)));
        KCHECK(copy && copy != signers && handle_array_length(copy) == 2 &&
               object_data(copy)[1] == ptr_word(square) &&
               array_element_class(copy) == vm_objectClass);
        vm_classGetName(env, nullptr);
        KCHECK(take_exception() == "java/lang/NullPointerException");
    });
}

TEST(ClassQueries, AssignabilityOfPrimitiveArrayAndClassTypes) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        auto c = [](const char* name) {
            if (ObjHandle* p = vm_findPrimitiveClass(name)) return p;
            ObjHandle* clazz = name[0] == 'r'
                                   ? load(name)
                                   : vm_findClass(name, false, true, nullptr, true, nullptr);
            KCHECK(clazz);
            return clazz;
        };
        struct Case {
            const char *from, *to;
            bool assignable;
        } cases[] = {
            {"[I", "java/lang/Object", true},
            {"[I", "java/lang/Cloneable", true},
            {"[I", "[J", false},
            {"[[Ljava/lang/String;", "[Ljava/lang/Object;", true},
            {"[Ljava/lang/String;", "[Ljava/lang/Object;", true},
            {"[Ljava/lang/Object;", "[Ljava/lang/String;", false},
            {"[[I", "[Ljava/io/Serializable;", true},
            {"int", "int", true},
            {"int", "long", false},
            {"int", "java/lang/Object", false},
            {"r/Big", "r/Square", true},
            {"r/Big", "r/Shape", true},
            {"r/Shape", "java/lang/Object", true},
            {"r/Square", "r/Big", false},
            {"r/Square", "[Ljava/lang/Object;", false},
        };
        for (const Case& k : cases) {
            bool got = vm_isAssignableFrom(env, ref(c(k.from)), ref(c(k.to)));
            if (got != k.assignable) kprintf("%s -> %s\n", k.from, k.to);
            KCHECK(got == k.assignable);
        }
    });
}

TEST(ClassQueries, NewInstanceNeedsAnAccessibleNoArgumentConstructor) {
    run([] {
        start();
        ObjHandle* q_peek = load("q/Peek");
        auto create = [&](const char* name) {
            auto* object = word_ptr<ObjHandle>(call_static(
                q_peek, "create", "(Ljava/lang/Class;)Ljava/lang/Object;", {ptr_word(load(name))}));
            std::string error = take_exception();
            return object ? std::string(class_name(instance_class(object))) : error;
        };
        // the caller two frames out is q/Peek, of another package
        KCHECK(create("r/Square") == "r/Square");
        KCHECK(create("r/Hidden") == "java/lang/IllegalAccessException: r/Hidden");
        KCHECK(create("r/NoDefault") == "java/lang/InstantiationException: r/NoDefault");
        KCHECK(create("r/Abstract") == "java/lang/InstantiationException: r/Abstract");
        KCHECK(create("r/Shape") == "java/lang/InstantiationException: r/Shape");
        // the same from package r
        auto* made = word_ptr<ObjHandle>(call_static(load("r/DomainA"), "make",
                                                     "(Ljava/lang/Class;)Ljava/lang/Object;",
                                                     {ptr_word(load("r/Hidden"))}));
        KCHECK(made && !vm_exceptionPending());
    });
}

// ---- finding and defining ----

TEST(Definition, ClassesFromBytesLinkAndAreToldToTheirLoader) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        vmtest::DirLoader* other = vmtest::new_dir_loader(kReflect);
        Bytes shape = archive_files::read_file(kReflect + "/r/Shape.class");
        ObjHandle* domain = gc_newObject(boot("java/security/ProtectionDomain"));
        ObjHandle* defined = jni_handle(
            vm_defineClassFromBytes(jenv(env), "r.Shape", jref(ref(other->object)), jbytes(shape),
                                    s32(shape.size()), jref(ref(domain))));
        KCHECK(defined && !vm_exceptionPending());
        VmClass* c = class_of_handle(defined);
        KCHECK((c->state & kClassLinked) && (c->state & kClassLoaderDefined) &&
               (c->state & kClassVerified));
        KCHECK(word_ptr<ObjHandle>(c->protection_domain) == domain && g_added == 1);
        KCHECK(vm_findLoadedClass(other->object, "r/Shape") == defined);
        // bad bytes: nothing is defined
        struct Bad {
            Bytes bytes;
            const char* error;
        } bad[] = {
            {Bytes(shape.begin(), shape.begin() + long(shape.size() / 2)),
             "java/lang/ClassFormatError"},
            {Bytes{0xCA, 0xFE, 0xBA, 0xBE, 0x67, 0x61, 0x72, 0x62},
             "java/lang/UnsupportedClassVersionError"},
            // a pool of 65535 entries whose first has tag 0xFF
            {Bytes{0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 48, 0xFF, 0xFF, 0xFF, 0, 0},
             "java/lang/ClassFormatError"},
            {Bytes{}, "java/lang/ClassFormatError"},
        };
        for (const Bad& b : bad) {
            KCHECK(!vm_defineClassFromBytes(jenv(env), nullptr, jref(ref(other->object)),
                                            jbytes(b.bytes), s32(b.bytes.size()), nullptr));
            std::string got = take_exception();
            if (got.rfind(b.error, 0) != 0) kprintf("%s\n", got.c_str());
            KCHECK(got.rfind(b.error, 0) == 0);
        }
        KCHECK(!vm_defineClassFromBytes(jenv(env), nullptr, jref(ref(other->object)), jbytes(shape),
                                        -1, nullptr));
        KCHECK(take_exception().rfind("java/lang/ClassFormatError", 0) == 0);
        // a class that does not verify is not answered
        Bytes falls = archive_files::read_file(std::string(TEST_CLASSES_DIR) + "/v/FallsOff.class");
        KCHECK(!vm_defineClassFromBytes(jenv(env), "v/FallsOff", jref(ref(other->object)),
                                        jbytes(falls), s32(falls.size()), nullptr));
        KCHECK(take_exception().find("Falling off the end of the code") != std::string::npos);
        KCHECK(g_added == 1);
        // lookups: loaded by the boot loader, by a loader, by the loader of a calling class
        KCHECK(ref_handle(vm_findSystemClass(env, "java.lang.String")) == boot("java/lang/String"));
        KCHECK(!vm_findSystemClass(env, "r.Square") && !vm_exceptionPending());
        ObjHandle* square =
            ref_handle(vm_findClassFromLoader(env, "r.Square", false, ref(g_loader->object), true));
        KCHECK(square && square == load("r/Square"));
        KCHECK(ref_handle(vm_findClassFromCaller(env, "r.Big", false, ref(square))) ==
               load("r/Big"));
        KCHECK(!vm_findClassFromCaller(env, "r.Nothing", false, ref(square)));
        KCHECK(take_exception().rfind("java/lang/ClassNotFoundException", 0) == 0);
        KCHECK(!vm_findClassFromLoader(env, "r.Nothing", false, ref(g_loader->object), true));
        KCHECK(take_exception().rfind("java/lang/NoClassDefFoundError", 0) == 0);
    });
}

// ---- class files and pools ----

s32 member_index(ExecEnv* env, JRef clazz, bool field, const char* owner, const char* name) {
    VmClass* c = class_of_handle(ref_handle(clazz));
    const u8* tags = pool_tags(class_pool(c));
    for (u32 i = 1; i < c->constant_count; i++) {
        u8 tag = tags[i] & 0x7F;
        if (tag == kPoolLong || tag == kPoolDouble) i++;
        if (tag != (field ? kPoolFieldref : kPoolMethodref)) continue;
        const char* n = field ? JVM_GetCPFieldNameUTF(env, clazz, s32(i))
                              : JVM_GetCPMethodNameUTF(env, clazz, s32(i));
        const char* o = field ? JVM_GetCPFieldClassNameUTF(env, clazz, s32(i))
                              : JVM_GetCPMethodClassNameUTF(env, clazz, s32(i));
        if (!strcmp(n, name) && !strcmp(o, owner)) return s32(i);
    }
    return -1;
}

TEST(ClassFile, PoolEntriesResolvedOrNotAndMethodTables) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* big = load("r/Big");
        ObjHandle* square = load("r/Square");
        JRef b = ref(big);
        VmClass* c = class_of_handle(big);
        KCHECK(vm_getClassCPEntriesCount(env, b) == c->constant_count);
        std::vector<u8> types(c->constant_count);
        vm_getClassCPTypes(env, b, types.data());
        for (u32 i = 1; i < c->constant_count; i++)
            KCHECK(types[i] == (pool_tags(class_pool(c))[i] & 0x7F));
        // Big's constructor calls Square's; the entry names it before and after resolution
        s32 init = member_index(env, b, false, "r/Square", "<init>");
        KCHECK(init > 0);
        KCHECK(!strcmp(JVM_GetCPMethodSignatureUTF(env, b, init), "()V"));
        KCHECK(JVM_GetCPMethodModifiers(env, b, init, ref(square)) == kAccPublic);
        KCHECK(JVM_GetCPMethodModifiers(env, b, init, ref(load("r/NoDefault"))) == -1);
        KCHECK(vm_resolvePoolEntry(big, class_pool(c), u32(init)));
        KCHECK(pool_tags(class_pool(c))[init] & kPoolResolved);
        KCHECK(!strcmp(JVM_GetCPMethodNameUTF(env, b, init), "<init>") &&
               !strcmp(JVM_GetCPMethodClassNameUTF(env, b, init), "r/Square") &&
               !strcmp(JVM_GetCPMethodSignatureUTF(env, b, init), "()V"));
        KCHECK(JVM_GetCPMethodModifiers(env, b, init, ref(load("r/Holder"))) == kAccPublic);
        // Square(int) stores into its field
        JRef s = ref(square);
        s32 size = member_index(env, s, true, "r/Square", "size");
        KCHECK(size > 0 && !strcmp(JVM_GetCPFieldSignatureUTF(env, s, size), "I"));
        KCHECK(JVM_GetCPFieldModifiers(env, s, size, s) == kAccPublic);
        // a method's tables, by its index in its class
        VmClass* sc = class_of_handle(square);
        s32 fail = -1, mix = -1, constructor = -1;
        for (u32 i = 0; i < sc->method_count; i++) {
            const char* n = vm_getMethodNameUtf(env, s, s32(i));
            if (!strcmp(n, "failChecked")) fail = s32(i);
            if (!strcmp(n, "mix")) mix = s32(i);
            if (!strcmp(n, "<init>") && !strcmp(vm_getMethodSignatureUtf(env, s, s32(i)), "()V"))
                constructor = s32(i);
        }
        KCHECK(fail >= 0 && mix >= 0 && constructor >= 0);
        KCHECK(vm_getMethodExceptionsCount(env, s, fail) == 1);
        u16 thrown = 0;
        vm_getMethodExceptionIndexes(env, s, fail, &thrown);
        KCHECK(!strcmp(vm_getCPClassNameUTF(env, s, thrown), "java/io/IOException"));
        KCHECK(vm_getMethodArgsSize(env, s, mix) == 9); // B S C I J F D: 1+1+1+1+2+1+2
        KCHECK(vm_getMethodModifiers(env, s, mix) == (kAccPublic | kAccStatic));
        KCHECK(vm_isConstructor(env, s, constructor) && !vm_isConstructor(env, s, mix));
        s32 length = vm_getMethodByteCodeLength(env, s, constructor);
        std::vector<u8> code(static_cast<size_t>(length));
        vm_getMethodByteCode(env, s, constructor, code.data());
        KCHECK(length > 4 && code[0] == 0x2a && code[1] == 0xb7); // aload_0, invokespecial
        KCHECK(vm_getClassMethodsCount(env, s) == sc->method_count &&
               vm_getClassFieldsCount(env, s) == 1 &&
               vm_getFieldModifiers(env, s, 0) == kAccPublic);
        // an exception table
        vmtest::DirLoader* jasmin = vmtest::new_dir_loader(TEST_CLASSES_DIR);
        ObjHandle* accepted = load("v/Accepted", jasmin);
        JRef a = ref(accepted);
        VmClass* ac = class_of_handle(accepted);
        s32 guarded = -1;
        for (u32 i = 0; i < ac->method_count; i++)
            if (!strcmp(vm_getMethodNameUtf(env, a, s32(i)), "guarded")) guarded = s32(i);
        KCHECK(vm_getMethodExceptionTableLength(env, a, guarded) == 1);
        s32 entry[4] = {-1, -1, -1, -1};
        vm_getMethodExceptionTableEntry(env, a, guarded, 0, entry);
        KCHECK(entry[0] == 0 && entry[1] == 4 && entry[2] == 4 &&
               !strcmp(vm_getCPClassNameUTF(env, a, entry[3]), "java/lang/ArithmeticException"));
        s32 untouched[4] = {-1, -1, -1, -1};
        vm_getMethodExceptionTableEntry(env, a, guarded, 1, untouched);
        vm_getMethodExceptionTableEntry(env, a, 999, 0, untouched);
        KCHECK(untouched[0] == -1 && untouched[3] == -1);
        KCHECK(vm_getMethodMaxStack(env, a, guarded) == 2 &&
               vm_getMethodLocalsCount(env, a, guarded) == 1);
    });
}

TEST(ClassFile, AMemberQueryOnAnotherKindOfEntryStopsTheSystem) {
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        vmtest::boot_vm();
        start();
        ExecEnv* env = vm_currentEnv();
        JRef big = ref(load("r/Big"));
        s32 init = member_index(env, big, false, "r/Square", "<init>");
        KCHECK(init > 0);
        JVM_GetCPFieldNameUTF(env, big, init);
        return 0;
    });
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE((r.output + r.errors).find("jni_FatalError"), std::string::npos) << r.output;
    EXPECT_NE((r.output + r.errors).find("msg=JVM_GetCPFieldNameUTF: illegal constant"),
              std::string::npos)
        << r.output << r.errors;
}

// ---- privileges ----

TEST(Privileges, ActionsAnswerAndOnlyCheckedExceptionsAreWrapped) {
    run([] {
        start();
        ObjHandle* actions = load("r/Actions");
        KCHECK(text_of(word_ptr<ObjHandle>(
                   call_static(actions, "value", "()Ljava/lang/Object;"))) == "ran");
        call_static(actions, "checked", "()Ljava/lang/Object;");
        ObjHandle* e = vm_pendingException();
        KCHECK(e &&
               !strcmp(class_name(instance_class(e)), "java/security/PrivilegedActionException"));
        auto* wrapped = word_ptr<ObjHandle>(object_data(e)[5]);
        KCHECK(wrapped && !strcmp(class_name(instance_class(wrapped)), "java/io/IOException") &&
               text_of(word_ptr<ObjHandle>(object_data(wrapped)[2])) == "denied");
        vm_clearException();
        call_static(actions, "unchecked", "()Ljava/lang/Object;");
        KCHECK(take_exception() == "java/lang/IllegalStateException: state");
        // the action's class must declare run itself
        vm_doPrivileged(vm_currentEnv(), nullptr, ref(str("no action")), nullptr);
        KCHECK(take_exception() == "java/lang/InternalError: No run method");
        KCHECK(vm_currentEnv()->privileged == 0);
    });
}

TEST(Privileges, TheStackContextTakesEachDomainOnceDownToThePrivilegedFrame) {
    run([] {
        start();
        ExecEnv* env = vm_currentEnv();
        ObjHandle* domain_class = boot("java/security/ProtectionDomain");
        ObjHandle* d1 = gc_newObject(domain_class);
        ObjHandle* d2 = gc_newObject(domain_class);
        ObjHandle* d3 = gc_newObject(domain_class);
        vm_classSetProtectionDomain(env, ref(load("r/DomainA")), ref(d1));
        vm_classSetProtectionDomain(env, ref(load("r/DomainB")), ref(d2));
        vm_classSetProtectionDomain(env, ref(load("r/Actions")), ref(d3));
        KCHECK(ref_handle(vm_classGetProtectionDomain(env, ref(load("r/DomainA")))) == d1);
        auto domains = [](ObjHandle* context) {
            std::vector<ObjHandle*> list;
            auto* array = word_ptr<ObjHandle>(object_data(context)[0]);
            for (u32 i = 0; array && i < handle_array_length(array); i++)
                list.push_back(word_ptr<ObjHandle>(object_data(array)[i]));
            return list;
        };
        ObjHandle* domain_a = load("r/DomainA");
        // DomainB.context, DomainA.once, DomainA.twice: the two DomainA frames count once
        auto* plain = word_ptr<ObjHandle>(call_static(domain_a, "twice", "()Ljava/lang/Object;"));
        KCHECK(plain && !vm_exceptionPending());
        KCHECK(!strcmp(class_name(instance_class(plain)), "java/security/AccessControlContext"));
        KCHECK(domains(plain) == (std::vector<ObjHandle*>{d2, d1}));
        KCHECK(object_data(plain)[1] == 0 && object_data(plain)[2] == 0);
        // inside an action: down to the frame that called doPrivileged (Actions), not below it
        auto* marked =
            word_ptr<ObjHandle>(call_static(domain_a, "privileged", "()Ljava/lang/Object;"));
        KCHECK(marked && domains(marked) == (std::vector<ObjHandle*>{d2, d3}));
        KCHECK(object_data(marked)[1] == 1);
        // no domain at all: the shared empty context
        vm_classSetProtectionDomain(env, ref(load("r/DomainA")), nullptr);
        vm_classSetProtectionDomain(env, ref(load("r/DomainB")), nullptr);
        auto* empty = word_ptr<ObjHandle>(call_static(domain_a, "twice", "()Ljava/lang/Object;"));
        auto* again = word_ptr<ObjHandle>(call_static(domain_a, "twice", "()Ljava/lang/Object;"));
        KCHECK(empty && empty == again && domains(empty).empty());
    });
}

// ---- the call stack ----

TEST(CallStack, ClassContextDepthsAndTheNearestLoader) {
    run([] {
        start();
        ObjHandle* domain_a = load("r/DomainA");
        ObjHandle* classes =
            word_ptr<ObjHandle>(call_static(domain_a, "classes", "()[Ljava/lang/Object;"));
        // native frames (r/Probe's) are left out
        KCHECK(class_names(classes) == (std::vector<std::string>{"r/DomainB", "r/DomainA"}));
        KCHECK(call_static(domain_a, "loaderDepth", "()I") == 0);
        KCHECK(call_static(domain_a, "depthOf", "(Ljava/lang/String;)I",
                           {ptr_word(str("r.DomainA"))}) == 0);
        KCHECK(s32(call_static(domain_a, "depthOf", "(Ljava/lang/String;)I",
                               {ptr_word(str("java.lang.String"))})) == -1);
        // no Java frame of a loader's class: -1 and null
        ExecEnv* env = vm_currentEnv();
        KCHECK(vm_classLoaderDepth(env) == -1 && !vm_currentClassLoader(env) &&
               !vm_currentLoadedClass(env) && !vm_latestUserDefinedLoader(env));
        // caller frames skip frames without a method
        KCHECK(!vm_getCallerClass(env, 0) && !vm_getCallerFrame(env_frame(env), 3));
        // inside a privileged action whose caller is a system class, no loader is found; without
        // the privilege the action finds r/DomainA's loader below the system frame
        KCHECK(call_static(domain_a, "systemPrivileged", "()I") == 3);
    });
}

} // namespace
