// com.veltra.core.VmControl natives (JNI convention, static): engineering commands over the
// kernel's crash settings, the Java process tree and the remote test daemon; debug switches of
// the kernel, the IP stack and the browser's device layer; a call that does nothing; and member
// lookups that answer null for an absent member.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jni/jni.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jthread.h"
#include "native/stub_preamble.h"
#include "ruda/arm/crash/crash.h"
#include "ruda/arm/sched/group.h"
#include "ruda/ip/netif.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/test_daemon/test_daemon.h"

namespace {

ThreadGroup* first_child_of(ThreadGroup* g) {
    u32 saved = group_record_open(g);
    u32 child = g->first_child;
    group_record_close(saved);
    return word_ptr<ThreadGroup>(child);
}

ThreadGroup* next_sibling_of(ThreadGroup* g) {
    u32 saved = group_record_open(g);
    u32 next = g->next_sibling;
    group_record_close(saved);
    return word_ptr<ThreadGroup>(next);
}

ObjHandle* jproc_of(ThreadGroup* g) {
    u32 saved = group_record_open(g);
    u32 jproc = jproc_words(g)[kGroupJProc];
    group_record_close(saved);
    return word_ptr<ObjHandle>(jproc);
}

// Visits the group and its subtree depth first (children in sibling order); false stops.
template <typename Visit> bool walk(ThreadGroup* g, Visit& visit) {
    if (!visit(g)) return false;
    for (ThreadGroup* c = first_child_of(g); c; c = next_sibling_of(c))
        if (!walk(c, visit)) return false;
    return true;
}

// The JProc objects of the process tree, the first visited in the last slot.
ObjHandle* process_array() {
    u32 count = 0;
    auto counter = [&](ThreadGroup* g) {
        if (jproc_of(g)) count++;
        return true;
    };
    if (vm_group) walk(vm_group, counter);
    ObjHandle* array = gc_newObjectArray(vm_objectClass, s32(count));
    if (!array) {
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    u32 left = count;
    auto fill = [&](ThreadGroup* g) {
        if (!left) return false;
        if (ObjHandle* j = jproc_of(g)) object_data(array)[--left] = ptr_word(j);
        return left != 0;
    };
    if (vm_group && count) walk(vm_group, fill);
    return array;
}

void magic(const char* word) {
    if (!strcmp(word, "rebooton"))
        crash_reboot = 1;
    else if (!strcmp(word, "rebootoff"))
        crash_reboot = 0;
    else if (!strcmp(word, "gsodon"))
        crash_screen_wait = 10;
    else if (!strcmp(word, "gsodoff"))
        crash_screen_wait = -1;
    else if (!strcmp(word, "gsod0"))
        crash_screen_wait = 0;
    else if (!strcmp(word, "remoteon"))
        test_daemon_start();
    else if (!strcmp(word, "remoteoff"))
        test_daemon_stop();
}

// An absent member's exception becomes a null answer; others stay pending.
JniRef unless_absent(JniRef found, const char* absent) {
    if (found || !vm_exceptionPending()) return found;
    ObjHandle* e = vm_pendingException();
    ObjHandle* c = e ? vm_findLoadedClass(nullptr, absent) : nullptr;
    if (c && vm_isInstanceOf(e, c)) vm_clearException();
    return nullptr;
}

} // namespace

extern "C" JniRef vmcontrol_command(ExecEnv* env, JniRef, JniRef command, JniRef extra) {
    JNIEnv* jni = static_cast<JNIEnv*>(env);
    if (!jni_handle(command)) {
        vm_throwNullPointerException("cmd");
        return nullptr;
    }
    auto* cmd_ref = reinterpret_cast<jstring>(command);
    const char* cmd = jni->GetStringUTFChars(cmd_ref, nullptr);
    if (!cmd) {
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    JniRef result = nullptr;
    if (!strcmp(cmd, "vrep_invalidate")) {
        // The class archive keeps no cached representation to drop.
    } else if (!strcmp(cmd, "jprocs")) {
        result = jni_newLocalRef(env, process_array());
    } else if (!strcmp(cmd, "magic")) {
        if (!jni_handle(extra)) {
            vm_throwNullPointerException("extra is null for the magic command");
        } else {
            auto* extra_ref = reinterpret_cast<jstring>(extra);
            const char* word = jni->GetStringUTFChars(extra_ref, nullptr);
            if (!word) {
                vm_throwOutOfMemoryError();
            } else {
                magic(word);
                jni->ReleaseStringUTFChars(extra_ref, word);
            }
        }
    } else {
        vm_throwInternalError("bad vmctl command");
    }
    jni->ReleaseStringUTFChars(cmd_ref, cmd);
    return result;
}
NATIVE_JNI("com/veltra/core/VmControl", "command",
           "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;", vmcontrol_command);

extern "C" void vmcontrol_setDebug(ExecEnv*, JniRef, s32 kind, s32 value) {
    switch (kind) {
    case 4:
        crash_screen_wait = value - 1;
        break;
    case 5:
        ip_log_flags = u32(value);
        break;
    case 256:
        DevWspHeadersFirst = u32(value);
        break;
    case 257:
        DevWspNoProfile = u32(value);
        break;
    default:
        break;
    }
}
NATIVE_JNI("com/veltra/core/VmControl", "setDebug", "(II)V", vmcontrol_setDebug);

extern "C" void vmcontrol_nothing(ExecEnv*, JniRef) {}
NATIVE_JNI("com/veltra/core/VmControl", "nothing", "()V", vmcontrol_nothing);

extern "C" JniRef vmcontrol_findMethod(ExecEnv* env, JniRef, JniRef clazz, JniRef name,
                                       JniRef types, s32 which) {
    return unless_absent(vm_classGetMethod(env, clazz, name, types, which),
                         "java/lang/NoSuchMethodException");
}
NATIVE_JNI("com/veltra/core/VmControl", "findMethod",
           "(Ljava/lang/Class;Ljava/lang/String;[Ljava/lang/Class;I)Ljava/lang/reflect/Method;",
           vmcontrol_findMethod);

extern "C" JniRef vmcontrol_findField(ExecEnv* env, JniRef, JniRef clazz, JniRef name, s32 which) {
    return unless_absent(vm_classGetField(env, clazz, name, which),
                         "java/lang/NoSuchFieldException");
}
NATIVE_JNI("com/veltra/core/VmControl", "findField",
           "(Ljava/lang/Class;Ljava/lang/String;I)Ljava/lang/reflect/Field;", vmcontrol_findField);
