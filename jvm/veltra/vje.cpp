// The virtual machine's entry: the body of the thread that start-up runs in a group of its own.
// It makes the group the system Java process, creates the VM and calls the class library's
// com.veltra.core.Init.main; nothing of it returns, every failure stops the system.
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jthread.h"
#include "jvm/veltra/vrep.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"

namespace {

constexpr const char* kSource = "jvm/veltra/vje";

} // namespace

u32 vje_main(u32) {
    ThreadGroup* group = group_current();
    group->name = ptr_word("JVM");
    vm_group = group;
    vrep_initImage();
    JProcStatics* statics = vm_newJProcStatics();
    if (!statics) panic(kSource, __LINE__, "out of memory before vm initialised!");
    jproc_words(group)[kGroupStatics] = ptr_word(statics);
    JavaVM* vm;
    JNIEnv* env;
    if (jni_CreateJavaVM(&vm, &env) != JNI_OK) panic(kSource, __LINE__, "could not initialise JVM");
    jclass init = env->FindClass("com/veltra/core/Init");
    if (!init) panic(kSource, __LINE__, "Could not find class com.veltra.core.Init");
    jmethodID main = env->GetStaticMethodID(init, "main", "([Ljava/lang/String;)V");
    if (!main) panic(kSource, __LINE__, "method main() on class com.veltra.core.Init not found");
    env->CallStaticVoidMethod(init, main, static_cast<jobject>(nullptr));
    panic(kSource, __LINE__, "com.veltra.core.Init.main() returned");
}
