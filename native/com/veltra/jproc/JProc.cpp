// The natives of com.veltra.jproc (stack convention): stopping a whole process, running a
// class's main as a process's first work, a debuggable process's debugger agent, the route
// tables of a process and of the system, a thread's privileged context and checked classes.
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

// The first thread of a process made with debugger options (its group is debuggable) starts the
// process's debugger thread and waits as the options say; other processes go on at once.
NATIVE_METHOD("com/veltra/jproc/JProcThread", "startDebugger", "()V", jprocthread_startDebugger) {
    ThreadGroup* group = group_current();
    if (group != vm_group && (jproc_words(group)[kGroupFlags] & 1)) {
        jdwp_startDebuggerThread(group);
        jdwp_debuggeeStarted(vm_currentEnv(), group);
    }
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
