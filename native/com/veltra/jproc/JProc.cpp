// The natives of com.veltra.jproc (stack convention): making a process object and starting a
// process with its finalizer and debugger threads, stopping a whole process, running a class's
// main as a process's first work, its statistics, the route tables of a process and of the
// system, a thread's privileged context and checked classes.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sched/group.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/netif.h"

namespace {

// Instance words of java/security/AccessControlContext and java/lang/Thread that these natives set.
constexpr u32 kAccessContextPrivileged = 1;
constexpr u32 kThreadWordInheritedContext = 21;
// A process needs few routes; a larger table is a caller's mistake, not a request for memory.
constexpr u32 kRouteCapacityLimit = 4096;

// Instance words of com/veltra/jproc/JProc (a ThreadGroup) that makeJProc sets.
constexpr u32 kJProcWordParent = 0;
constexpr u32 kJProcWordName = 1;
constexpr u32 kJProcWordMaxPriority = 2;
constexpr u32 kJProcWordUnused8 = 8;
constexpr u32 kMaxPriority = 10;

// Instance words of com/veltra/jproc/ProcessStatistics: the process group, then where each of
// the group's counters goes, in the group's order.
constexpr u32 kStatisticsWordRecord = 6;
constexpr u32 kStatisticsWords[kProcessStatCount] = {20, 21, 22, 23, 24, 25, 26,
                                                     27, 28, 30, 32, 33, 34};

} // namespace

NATIVE_METHOD("com/veltra/jproc/JProc", "stop0", "()I", jproc_stop0) {
    return native_return(p, u32(vm_stopProcess(native_object(p[0]))));
}

// Runs the class's static main with the arguments; what it throws stays pending for the caller.
NATIVE_METHOD("com/veltra/jproc/JProcThread", "execmain", "(Ljava/lang/Class;[Ljava/lang/String;)V",
              jprocthread_execmain) {
    ObjHandle* clazz = native_object(p[0]);
    if (!clazz) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    vm_callStaticMethod(vm_currentEnv(), clazz, "main", "([Ljava/lang/String;)V", native_object(p[1]));
    return p;
}

// A process object without a constructor run: the name, no parent, the highest priority, no
// debugger options, System's standard streams.
NATIVE_METHOD("com/veltra/jproc/JProc", "makeJProc", "(Ljava/lang/String;)Lcom/veltra/jproc/JProc;",
              jproc_makeJProc) {
    ObjHandle* clazz = vm_findClass("com/veltra/jproc/JProc", true, true, nullptr, true, nullptr);
    if (!clazz) return native_return(p, 0);
    ObjHandle* process = gc_newObject(clazz);
    if (!process) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return native_return(p, 0);
    }
    u32* words = native_fields(process);
    words[kJProcWordParent] = words[kJProcWordOptions] = words[kJProcWordUnused8] = 0;
    words[kJProcWordName] = p[0];
    words[kJProcWordMaxPriority] = kMaxPriority;
    return native_return(p, ptr_word(process));
}

// The first thread of a new process binds the process object to its group, starts the finalizer
// thread and, when flags ask for it, the debugger thread, then waits as the debugger options say.
NATIVE_METHOD("com/veltra/jproc/JProc", "init0", "(II)V", jproc_init0) {
    ObjHandle* self = native_object(p[0]);
    u32 flags = p[1];
    s32 port = s32(p[2]);
    ThreadGroup* group = group_current();
    if (group == vm_group || !vm_isProcessGroup(ptr_word(group)) ||
        native_fields(self)[kJProcWordRecord]) {
        vm_throwIllegalStateException("not the first thread of a new process");
        return p;
    }
    if (port < 0 || port > 0xFFFF) {
        vm_throwIllegalArgumentException("bad debugger port");
        return p;
    }
    u32* words = jproc_words(group);
    native_fields(self)[kJProcWordRecord] = ptr_word(group);
    if (!words[kGroupJProc]) words[kGroupJProc] = ptr_word(self);
    words[kGroupFlags] = (words[kGroupFlags] & ~1u) | (flags & 1u);
    words[kGroupDebugPort] = u32(port);
    ObjHandle* finalizer = vm_findClass("java/lang/ref/Finalizer", true, true, nullptr, true, nullptr);
    if (!finalizer) return p;
    vm_callStaticMethod(vm_currentEnv(), finalizer, "StartFinalizerThread", "()V");
    if (vm_exceptionPending()) return p;
    if (flags & 1u) {
        jdwp_startDebuggerThread(group);
        jdwp_debuggeeStarted(vm_currentEnv(), group);
    }
    return p;
}

// Copies the counters of the process group named by the object's record word, which Java code
// could have set to anything: only a running process's group is read.
NATIVE_METHOD("com/veltra/jproc/ProcessStatistics", "update", "()V", jprocstatistics_update) {
    u32* words = native_fields(native_object(p[0]));
    u32 record = words[kStatisticsWordRecord];
    if (!vm_isProcessGroup(record)) {
        vm_throwIllegalStateException("process not running");
        return p;
    }
    auto* group = word_ptr<ThreadGroup>(record);
    u32 saved = group_record_open(group);
    for (u32 i = 0; i < kProcessStatCount; i++) words[kStatisticsWords[i]] = group->vm_stats[i];
    group_record_close(saved);
    return p;
}

// --- the route tables that the IP stack reads: the process's own first, then the global one ---

namespace {

// An entry from Java's words: the interface must be one the IP stack has registered (or 0, none),
// since the stack sends through it.
bool make_entry(u32 interface, u32 address, u32 mask, u32 usable, RouteEntry* entry) {
    bool known = interface == 0;
    for (u32 slot = 0; !known && slot < NETIF_TABLE; slot++)
        known = ptr_word(netif_at(slot)) == interface;
    if (!known) {
        vm_throwIllegalArgumentException("not a network interface");
        return false;
    }
    *entry = RouteEntry{address & mask, mask, usable, interface};
    return true;
}

bool capacity_ok(s32 capacity) {
    if (capacity >= 0 && u32(capacity) <= kRouteCapacityLimit) return true;
    vm_throwIllegalArgumentException("bad route table capacity");
    return false;
}

ThreadGroup* group_of(ObjHandle* jproc) {
    ThreadGroup* group = vm_processGroup(jproc);
    if (!group) vm_throwIllegalStateException("process not running");
    return group;
}

} // namespace

NATIVE_METHOD("com/veltra/jproc/JProc", "setRouteTable", "(I)V", jproc_setRouteTable) {
    if (!capacity_ok(s32(p[1]))) return p;
    ThreadGroup* group = group_of(native_object(p[0]));
    if (group && route_set_group(group, nullptr, 0, p[1]) != 0) vm_throwOutOfMemoryError();
    return p;
}

NATIVE_METHOD("com/veltra/jproc/JProc", "addRoute", "(IIII)V", jproc_addRoute) {
    RouteEntry entry;
    ThreadGroup* group = group_of(native_object(p[0]));
    if (!group || !make_entry(p[1], p[2], p[3], p[4], &entry)) return p;
    if (!route_add_group(group, entry)) vm_throwIllegalArgumentException("route table full");
    return p;
}

NATIVE_METHOD("com/veltra/jproc/JProc", "setGlobalRouteTable", "(I)V", jproc_setGlobalRouteTable) {
    if (capacity_ok(s32(p[0])) && route_reserve_global(p[0]) != 0) vm_throwOutOfMemoryError();
    return p;
}

NATIVE_METHOD("com/veltra/jproc/JProc", "addGlobalRoute", "(IIII)V", jproc_addGlobalRoute) {
    RouteEntry entry;
    if (!make_entry(p[0], p[1], p[2], p[3], &entry)) return p;
    if (!route_add_global(entry)) vm_throwIllegalArgumentException("route table full");
    return p;
}

// Answers the interface the calling thread's process would send to the address through (0 for
// none), as the IP stack chooses it.
NATIVE_METHOD("com/veltra/jproc/JProc", "routeLookup", "(I)I", jproc_routeLookup) {
    return native_return(p, ptr_word(route_lookup(p[0])));
}

// --- the thread's privileged context and the classes marked as checked ---

NATIVE_METHOD("com/veltra/jproc/JProc", "setPrivilegedContext", "(Ljava/lang/Thread;)V",
              jproc_setPrivilegedContext) {
    ObjHandle* thread = native_object(p[0]);
    if (!thread) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    ObjHandle* clazz =
        vm_findClass("java/security/AccessControlContext", true, true, nullptr, true, nullptr);
    if (!clazz) return p;
    ObjHandle* context = gc_newObject(clazz);
    if (!context) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return p;
    }
    native_fields(context)[kAccessContextPrivileged] = 1;
    native_fields(thread)[kThreadWordInheritedContext] = ptr_word(context);
    return p;
}

// Only classes of the boot class path may skip the class-file checks: a class that a loader of
// its own brought in (downloaded code) is always checked.
NATIVE_METHOD("com/veltra/jproc/JProc", "setClassVerified", "(Ljava/lang/Class;)V",
              jproc_setClassVerified) {
    ObjHandle* clazz = native_object(p[0]);
    if (!clazz) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    if (class_loader(clazz)) {
        vm_throwByClassName(nullptr, "java/lang/SecurityException", "class of a class loader");
        return p;
    }
    class_of_handle(clazz)->state |= kClassVerified;
    return p;
}
