// JNI natives called by Java through the JNI invokers, the host call shim and the specialised
// invokers, and the JNI functions they use; misuse of the interface stops the system.
#include "tests/jvm/java/vm_java.h"

using namespace sim::testing;

namespace {

int g_which;

TEST(Jni, NativesOfEverySignatureAndTheFunctionsTheyUse) {
    RunResult r = vmjava::run("full", [] {
        JNIEnv* env = vmjava::create_vm();
        if (!vmjava::call_static(env, "t/Jni", "run")) sim::testing::out("Java threw\n");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.find("Java threw"), std::string::npos) << r.output;
    vmjava::expect_in_order(
        r.output,
        {"add 42 -2147483648", "mix 8589935498 8589934498", "half 15 -25", "sumMany 2470",
         "small false Q -7 -56", "scale 30 ticks true", "concat label:tail label:null",
         "reverse 4: 4321",
         "fields 7 count 7 big 2199023255552 label changed shared static ratio 15", "locked 1",
         "strings 5 w copy 0 5 world copy 1 orl world StringIndexOutOfBoundsException ok",
         "arrays 3 567 ArrayIndexOutOfBoundsException init ArrayIndexOutOfBoundsException "
         "ArrayStoreException ArrayStoreException a 1",
         "objects InstantiationException 1 9 42 34359738371 9 NoSuchMethodError NoSuchFieldError "
         "same 1 nulls 1 0 instance 1 1 super 1 1 assignable 1 0 capacity 0 version 10002",
         "exceptions -1 NoSuchMethodError 0 1 1 1 none", "callBack 7", "callBack 10",
         "callBack threw from Java", "throwNew thrown by a native", "frames kept"});
}

struct Misuse {
    int which;
    const char* text;
};

TEST(Jni, MisuseStopsTheSystemWithTheReason) {
    const Misuse cases[] = {
        {0, "msg=Try to invoke an instance method as a static method"},
        {1, "msg=Wrong class passed to a static method"},
        {2, "msg=reference holds no object"},
        {3, "msg=reference to a popped local frame"},
        {4, "=> Not Supported"},
        {5, "=> jni_DestroyJavaVM(): not supported"},
        {6, "msg=Try to invoke a static method as a non-static method"},
    };
    for (const Misuse& c : cases) {
        g_which = c.which;
        RunResult r = vmjava::run("full", [] {
            JNIEnv* env = vmjava::create_vm();
            jclass misuse = env->FindClass("t/JniMisuse");
            env->CallStaticVoidMethod(misuse, env->GetStaticMethodID(misuse, "run", "(I)V"),
                                      g_which);
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << c.which << "\n" << r.output;
        vmjava::expect_in_order(r.output, {" SYSTEM MALFUNCTION:", c.text});
        EXPECT_EQ(r.output.find("returned"), std::string::npos) << c.which << "\n" << r.output;
    }
}

} // namespace
