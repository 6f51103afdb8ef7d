// com.veltra.net.NetNames natives (stack convention, static): the handset's host and domain
// names, its local address, the packet hook and the time-server table that the BOOTP client
// fills; and the protocol factories of com.veltra.net.Protocols. Also net_setDomainName, by which
// the BOOTP client hands in the domain it was given.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/util/javastring.h"
#include "native/java/net/net_natives.h"
#include "native/os_entry.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/netif.h"
#include "ruda/ip/sock.h"
#include "ruda/port/mem/heap.h"

using namespace netnat;

namespace {

constexpr s32 kTimeSyncPriority = 10;

// A name kept as a heap copy of 8-bit text, behind its own lock word; absent until set.
struct Name {
    LockWord lock;
    char* text;
    const char* fallback;
};
Name g_domain{{}, nullptr, "localdomain"};
Name g_host{{}, nullptr, "localhost"};

char* copy_text(const char* text, u32 length) {
    auto* c = static_cast<char*>(emalloc(length + 1));
    if (!c || is_error_ptr(c)) return nullptr;
    memcpy(c, text, length);
    c[length] = 0;
    return c;
}

// The String's characters cut to 8 bits, as a heap copy (null for a null String or no memory).
char* copy_string(u32 string, u32* count) {
    ObjHandle* s = native_object(string);
    if (!s) return nullptr;
    const u16* chars = vm_stringChars(s, count);
    auto* c = static_cast<char*>(emalloc(*count + 1));
    if (!c || is_error_ptr(c)) return nullptr;
    for (u32 i = 0; i < *count; i++)
        c[i] = char(chars[i]);
    c[*count] = 0;
    return c;
}

u32* read_name(u32* p, Name& n) {
    lock_acquire(&n.lock);
    if (!n.text) n.text = copy_text(n.fallback, u32(strlen(n.fallback)));
    ObjHandle* s = n.text ? vm_newStringFromBytes(n.text, u32(strlen(n.text))) : nullptr;
    lock_release(&n.lock);
    if (!s) vm_throwOutOfMemoryError();
    return native_returnObject(p, s);
}

// Replaces the name by the copy (null: unset); the old copy is freed.
void store_name(Name& n, char* copy) {
    lock_acquire(&n.lock);
    char* old = n.text;
    n.text = copy;
    lock_release(&n.lock);
    if (old) efree(old);
}

// A bare handle of the class, without instance data or constructor; null when there is none.
ObjHandle* bare_instance(const char* name) {
    ObjHandle* clazz = vm_findClass(name, true, true, nullptr, false, nullptr);
    if (!clazz) {
        vm_clearException();
        return nullptr;
    }
    // The protocol classes have no fields: every bare handle points at the same empty block.
    static u32 no_fields[2];
    ObjHandle* h = gc_allocHandleLocked(class_of_handle(clazz)->method_table, no_fields);
    if (!h) vm_throwOutOfMemoryError();
    return h;
}

u32 sync_thread(u32) {
    timep_sync();
    return 0;
}

} // namespace

void net_setDomainName(const char* text, u32 length) {
    char* copy = nullptr;
    if (text) {
        copy = copy_text(text, length);
        // The old name stays when no copy can be made (BOOTP's thread has no Java side to
        // raise to).
        if (!copy) return;
    }
    store_name(g_domain, copy);
}

NATIVE_METHOD("com/veltra/net/NetNames", "getDomainName", "()Ljava/lang/String;",
              names_getDomainName) {
    return read_name(p, g_domain);
}

NATIVE_METHOD("com/veltra/net/NetNames", "setDomainName", "(Ljava/lang/String;)V",
              names_setDomainName) {
    u32 count = 0;
    char* copy = copy_string(p[0], &count);
    if (copy && count == 0) {
        efree(copy);
        copy = nullptr;
    }
    store_name(g_domain, copy);
    return p;
}

NATIVE_METHOD("com/veltra/net/NetNames", "getHostName", "()Ljava/lang/String;", names_getHostName) {
    return read_name(p, g_host);
}

NATIVE_METHOD("com/veltra/net/NetNames", "setHostName", "(Ljava/lang/String;)V",
              names_setHostName) {
    u32 count = 0;
    if (!p[0] || (vm_stringChars(native_object(p[0]), &count), count == 0)) {
        store_name(g_host, nullptr);
        return p;
    }
    char* copy = copy_string(p[0], &count);
    if (!copy) {
        vm_throwOutOfMemoryError();
        return p;
    }
    store_name(g_host, copy);
    return p;
}

NATIVE_METHOD("com/veltra/net/NetNames", "localAddress", "()I", names_localAddress) {
    return native_return(p, ip_local_address());
}

NATIVE_METHOD("com/veltra/net/NetNames", "packetHook", "([B)I", names_packetHook) {
    const ObjHandle* a = native_object(p[0]);
    if (a) net_zero_query(native_fields<u8>(a), handle_array_length(a));
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/net/NetNames", "answeringTimeServer", "()I", names_answering) {
    return native_return(p, timep_last_server);
}

NATIVE_METHOD("com/veltra/net/NetNames", "timeServer", "(I)I", names_timeServer) {
    return native_return(p, p[0] < 2 ? timep_servers[p[0]] : 0);
}

NATIVE_METHOD("com/veltra/net/NetNames", "timeServers", "()[I", names_timeServers) {
    ObjHandle* a = gc_newArray(10, 2);
    if (!a) {
        vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    native_fields(a)[0] = timep_servers[0];
    native_fields(a)[1] = timep_servers[1];
    return native_returnObject(p, a);
}

NATIVE_METHOD("com/veltra/net/NetNames", "setTimeServer", "(II)V", names_setTimeServer) {
    if (p[0] >= 2) return p;
    timep_servers[p[0]] = p[1];
    if (p[0] == 1) {
        KernelThread* t = thr_create(tcpip_group, sync_thread, 0);
        if (t && !is_error_ptr(t)) thr_set_priority(t, kTimeSyncPriority);
    }
    return p;
}

NATIVE_METHOD("com/veltra/net/Protocols", "tcp", "()Ljava/lang/Object;", protocols_tcp) {
    return native_returnObject(p, bare_instance("com/veltra/net/TCP"));
}

NATIVE_METHOD("com/veltra/net/Protocols", "udp", "()Ljava/lang/Object;", protocols_udp) {
    return native_returnObject(p, bare_instance("com/veltra/net/UDP"));
}

NATIVE_METHOD("com/veltra/net/Protocols", "icmp", "()Ljava/lang/Object;", protocols_icmp) {
    return native_returnObject(p, bare_instance("com/veltra/net/ICMP"));
}

NATIVE_METHOD("com/veltra/net/Protocols", "igmp", "()Ljava/lang/Object;", protocols_igmp) {
    return native_returnObject(p, bare_instance("com/veltra/net/IGMP"));
}

NATIVE_METHOD("com/veltra/net/Protocols", "ip", "()Ljava/lang/Object;", protocols_ip) {
    return native_returnObject(p, bare_instance("com/veltra/net/IP"));
}
