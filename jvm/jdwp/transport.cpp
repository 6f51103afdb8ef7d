// The debugger thread: options, the listening socket, the accept loop, the handshake, the
// connection's reset, and the packet writer used by every thread that answers or reports.
#include "jvm/jdwp/transport.h"

#include <cstring>

#include "jvm/jdwp/eventhandler.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/threadcontrol.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/netif.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/port/errors/eh.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

ThreadGroup* jdwp_debuggeeGroup;
volatile Monitor jdwp_initMonitor;
volatile Monitor jdwp_startMonitor;
volatile Monitor tcpSocketLock;
JdwpAgentState jdwp_agent = {nullptr, 0, 0, 0, -1, -1, 0, 0, 0, 0};

namespace {
// The process whose agent this is (a group word): claimed by the first debuggable process, given
// back when its debugger thread ends. A later process's debugger thread ends at once and touches
// nothing of the agent's state.
u32 served_group;

bool served(ThreadGroup* group) {
    return group && __atomic_load_n(&served_group, __ATOMIC_ACQUIRE) == ptr_word(group);
}

constexpr const char* kDebugger = "jdwp_debugger";
constexpr u32 kAddressInUse = 0x80ab0000u;
constexpr u32 kBindTries = 100;
constexpr s32 kAcceptWaitMs = 1000;
// How long the debugger thread waits for a command before it looks whether the process ended.
constexpr s32 kCommandWaitMs = 250;
constexpr u32 kOptionMax = 255;

void pause_ms(u32 ms) {
    sleep_ticks(u64(ms) * TCP_TICKS_MS);
}

const char* skip_value(const char* at) {
    const char* eq = strchr(at, '=');
    if (!eq) return nullptr;
    eq++;
    while (*eq == ' ' || *eq == '\t')
        eq++;
    return eq;
}

} // namespace

void jdwp_parseOption(const char* text, s32* suspend, s32* port) {
    if (*suspend < 0) {
        if (const char* at = strstr(text, "suspend")) {
            const char* v = skip_value(at);
            if (v) *suspend = (*v == 'n' || *v == 'N') ? 0 : 1;
        }
    }
    if (*port < 0) {
        if (const char* at = strstr(text, "port")) {
            const char* v = skip_value(at);
            s32 n = -1;
            if (v && *v >= '0' && *v <= '9') {
                n = 0;
                while (*v >= '0' && *v <= '9' && n <= 65535)
                    n = n * 10 + (*v++ - '0');
                if (n > 65535 || (*v && *v != ' ' && *v != '\t' && *v != ',')) n = -1;
            }
            if (n >= 0) *port = n;
        }
    }
}

namespace {

// "trace=y" among a debuggable process's options sets the packet trace bit of its flags.
bool trace_option(ThreadGroup* group) {
    auto* process = group ? word_ptr<ObjHandle>(jproc_words(group)[kGroupJProc]) : nullptr;
    auto* options =
        process ? word_ptr<ObjHandle>(object_data(process)[kJProcWordOptions]) : nullptr;
    if (!options || !gc_isHandleAddress(ptr_word(options)) || !handle_is_array(options))
        return false;
    for (u32 i = 0; i < handle_array_length(options); i++) {
        auto* s = word_ptr<ObjHandle>(object_data(options)[i]);
        char text[kOptionMax + 1];
        if (!s || !vm_stringToBytes(s, text, sizeof text)) continue;
        if (const char* at = strstr(text, "trace")) {
            const char* v = skip_value(at);
            if (v && (*v == 'y' || *v == 'Y')) return true;
        }
    }
    return false;
}

} // namespace

void jdwp_readOptions(ThreadGroup* group, s32* suspend, s32* port) {
    *suspend = -1;
    *port = -1;
    auto* process = group ? word_ptr<ObjHandle>(jproc_words(group)[kGroupJProc]) : nullptr;
    auto* options =
        process ? word_ptr<ObjHandle>(object_data(process)[kJProcWordOptions]) : nullptr;
    if (options && gc_isHandleAddress(ptr_word(options)) && handle_is_array(options)) {
        u32 n = handle_array_length(options);
        for (u32 i = 0; i < n && (*suspend < 0 || *port < 0); i++) {
            auto* s = word_ptr<ObjHandle>(object_data(options)[i]);
            char text[kOptionMax + 1];
            if (!s || !vm_stringToBytes(s, text, sizeof text)) continue;
            jdwp_parseOption(text, suspend, port);
        }
    }
    if (*suspend < 0) *suspend = 1;
    // A port given to the process's start (JProc.init0) comes before the options' one.
    if (group && jproc_words(group)[kGroupDebugPort]) *port = s32(jproc_words(group)[kGroupDebugPort]);
}

void jdwp_requestShutdown(u32 value) {
    jdwp_agent.shutdown = 1;
    if (value == 1) jdwp_agent.suspend_on_start = -1;
}

u32 jdwp_shutdownRequested() {
    return jdwp_agent.shutdown;
}

void jdwp_processEnded(ThreadGroup* group) {
    // Only the end of the process being served ends the agent's work.
    if (jdwp_agent.present && served(group)) jdwp_requestShutdown(1);
}

void jdwp_endIfShutdown() {
    if (!jdwp_agent.shutdown) return;
    // The process's end callback cannot block to send: its debugger hears of the end here, on
    // the debugger thread, once, as of a VM that ends (a debugger that is not told so hears
    // only of a lost connection).
    if (!jdwp_agent.vm_dead && jdwp_agent.connection &&
        jdwp_agent.connection->state != TCP_CLOSED) {
        jdwp_agent.vm_dead = 1;
        eventHelper_reportVmDeath();
    }
    eh_raise_code(kJdwpTransportError);
}

void jdwp_awaitCommand(TcpSocket* connection, u8* first) {
    for (;;) {
        s32 got = tcp_read(connection, first, 1, kCommandWaitMs);
        if (got == 1) return;
        if (got < 0) eh_raise_code(kJdwpTransportError);
        jdwp_endIfShutdown();
    }
}

bool jdwp_acceptablePeer(const TcpSocket* c) {
    if (!c->interface) return c->loopback != 0;
    auto* ifc = word_ptr<NetworkIf>(c->interface);
    auto* kind = word_ptr<const char>(ifc->short_name);
    return kind && !strcmp(kind, "usb");
}

// --- Packet I/O ------------------------------------------------------------------------------

void jdwp_recvFully(TcpSocket* connection, void* buffer, u32 n) {
    auto* p = static_cast<u8*>(buffer);
    while (n) {
        s32 got = tcp_read(connection, p, s32(n), -1);
        if (got <= 0) eh_raise_code(kJdwpTransportError);
        p += got;
        n -= u32(got);
    }
}

s32 jdwp_sendFully(TcpSocket* connection, const void* buffer, u32 n) {
    auto* p = static_cast<const u8*>(buffer);
    while (n) {
        s32 put = tcp_write(connection, p, s32(n));
        if (put <= 0) return put;
        p += put;
        n -= u32(put);
    }
    return 0;
}

void jdwp_sendFullyUnlock(TcpSocket* connection, const void* buffer, u32 n) {
    if (mon_owner(&tcpSocketLock) != ptr_word(thr_current())) {
        static char text[48];
        ksnprintf(text, sizeof text, "monitor not entered len=%d\n", int(n));
        JDWP_FATAL(text, 0);
    }
    s32 r = jdwp_sendFully(connection, buffer, n);
    if (connection) tcp_push(connection);
    debugMonitorExit(&tcpSocketLock);
    if (r != 0) eh_raise_code(kJdwpTransportError);
}

namespace {

bool connection_open(TcpSocket* c) {
    return c && c->state != TCP_CLOSED;
}

// The data after a header that went out (tcpSocketLock held): 0, or -1 when the write failed.
s32 send_data(TcpSocket* c, const u8* data, u32 n) {
    EhFrame frame;
    if (setjmp(&frame.jb)) return -1;
    eh_push(&frame);
    jdwp_sendFullyUnlock(c, data, n);
    eh_pop(&frame);
    return 0;
}

} // namespace

s32 jdwp_sendReplyHeader(TcpSocket* connection, u32 id, u32 length, u32 error) {
    u8 header[kPacketHeaderSize];
    put32(header, length + kPacketHeaderSize);
    put32(header + 4, id);
    header[8] = kPacketReply;
    header[9] = u8(error >> 8);
    header[10] = u8(error);
    debugMonitorEnter(&tcpSocketLock);
    s32 r = connection_open(connection) ? jdwp_sendFully(connection, header, sizeof header) : -1;
    if (r != 0 || error != 0 || length == 0) {
        if (connection_open(connection)) tcp_push(connection);
        debugMonitorExit(&tcpSocketLock);
    }
    return r;
}

void jdwp_sendErrorReply(u32 id, u32 error) {
    jdwp_sendReplyHeader(jdwp_agent.connection, id, 0, error);
}

s32 jdwp_sendPacket(OutPacket* packet) {
    u32 total = 0;
    for (PacketSegment* s = &packet->first; s; s = s->next)
        total += s->length;
    u8* buffer = static_cast<u8*>(jdwp_alloc(total));
    if (!buffer) return -1;
    u32 at = 0;
    for (PacketSegment* s = &packet->first; s; s = s->next) {
        if (at + s->length > total) break;
        memcpy(buffer + at, s->data, s->length);
        at += s->length;
    }
    TcpSocket* c = jdwp_agent.connection;
    if (!connection_open(c)) {
        jdwp_free(buffer);
        return -1;
    }
    s32 result = 0;
    bool event = !(packet->flags & kPacketReply) && packet->command_set == 64 &&
                 packet->command_or_error == 100;
    bool reply = packet->flags & kPacketReply;
    if (event || reply) {
        u32 error = reply ? packet->command_or_error : 0;
        u32 length = error ? 0 : total;
        s32 r;
        if (reply) {
            r = jdwp_sendReplyHeader(c, packet->id, length, error);
        } else {
            u8 header[kPacketHeaderSize];
            put32(header, total + kPacketHeaderSize);
            put32(header + 4, packet->id);
            header[8] = 0;
            header[9] = 64;
            header[10] = 100;
            debugMonitorEnter(&tcpSocketLock);
            r = jdwp_sendFully(c, header, sizeof header);
            if (r != 0 || length == 0) {
                tcp_push(c);
                debugMonitorExit(&tcpSocketLock);
            }
        }
        if (r != 0) {
            result = -1;
        } else if (length) {
            result = send_data(c, buffer, length);
        }
    }
    jdwp_free(buffer);
    return result;
}

// --- The debugger thread ---------------------------------------------------------------------

namespace {

// Ends the connection: events stopped, threads resumed, requests cleared.
void reset_connection() {
    jdwp_agent.resetting = 1;
    jvmdi_suppressEvents();
    threadControl_resumeAll();
    threadControl_reset();
    eventHandler_reset();
    mon_destroy(&tcpSocketLock);
    mon_init(&tcpSocketLock);
    kprintf("%s: Connection reset. vmDead=%p\n", kDebugger, (void*)(uptr)jdwp_agent.vm_dead);
    TcpSocket* c = jdwp_agent.connection;
    jdwp_agent.connection = nullptr;
    if (c) tcp_close(c);
}

// Serves one connection until it ends; the kernel code that ended it.
u32 serve(TcpSocket* c, ThreadGroup* group) {
    EhFrame frame;
    if (u32 code = u32(setjmp(&frame.jb))) return code;
    eh_push(&frame);
    u8 hello[14];
    jdwp_recvFully(c, hello, sizeof hello);
    if (memcmp(hello, "JDWP-Handshake", sizeof hello) != 0) eh_raise_code(kJdwpTransportError);
    debugMonitorEnter(&tcpSocketLock);
    jdwp_sendFullyUnlock(c, hello, sizeof hello);
    // The first debugger of a process held on start learns that the VM started, with the
    // thread it holds and the policy ALL that the hold stands for; its resume lets it run.
    jdwp_threadControlLock();
    u32 start = jdwp_agent.start_thread;
    jdwp_agent.start_thread = 0;
    s32 held = 0;
    if (start) threadControl_suspendCount(&start, &held);
    jdwp_threadControlUnlock();
    if (held > 0) eventHelper_reportVmStart(&start);
    for (;;)
        do_msg(c, group);
}

void exit_thread(TcpSocket* listener) {
    mon_destroy(&jdwp_startMonitor);
    if (listener) tcp_close(listener);
    jvmdi_initialised = 0;
    jdwp_agent.running = 0;
    jdwp_agent.present = 0;
    kprintf("%s: EXIT \n", kDebugger);
    __atomic_store_n(&served_group, 0, __ATOMIC_RELEASE);
}

s32 debugger(ThreadGroup* group, s32 suspend, s32 port) {
    stdio_printf("JDWP: Waiting for connection...\n");
    // Only the first debuggable process is served: a later one neither takes the debuggee's
    // group nor its decision.
    debugMonitorEnter(&jdwp_initMonitor);
    bool owner = served(group) && !jdwp_agent.running;
    if (owner) {
        jdwp_debuggeeGroup = group;
        if (port >= 0) jdwp_agent.running = 1;
    }
    debugMonitorNotifyAll(&jdwp_initMonitor);
    debugMonitorExit(&jdwp_initMonitor);
    debugMonitorEnter(&jdwp_startMonitor);
    if (owner) {
        jdwp_agent.suspend_on_start = suspend;
        jdwp_agent.port = port;
    }
    debugMonitorNotifyAll(&jdwp_startMonitor);
    debugMonitorExit(&jdwp_startMonitor);
    if (port < 0) {
        stdio_printf("JDWP: ERROR:  port=%d <0\n", int(port));
        if (owner) {
            jdwp_agent.present = 0;
            __atomic_store_n(&served_group, 0, __ATOMIC_RELEASE);
        }
        return -6;
    }
    if (!owner) return 0;

    TcpSocket* listener = tcp_open();
    u32 bound = 0;
    for (u32 tries = 0; listener && !is_error_ptr(listener) && tries < kBindTries; tries++) {
        bound = tcp_bind(listener, u32(port), 0);
        if (bound == 1) break;
        pause_ms(100);
        if (bound != kAddressInUse) break;
    }
    if (!listener || is_error_ptr(listener) || bound != 1) {
        stdio_printf("%s: failed connection: tcp_bind returns %d; port or network problem?\n",
                     kDebugger, int(bound));
        debugMonitorEnter(&jdwp_threadControlMonitor);
        debugMonitorNotifyAll(&jdwp_threadControlMonitor);
        debugMonitorExit(&jdwp_threadControlMonitor);
        exit_thread(listener && !is_error_ptr(listener) ? listener : nullptr);
        return 0;
    }
    tcp_listen(listener);
    mon_init(&tcpSocketLock);
    bool keep_going = true;
    while (keep_going) {
        jdwp_agent.resetting = 0;
        TcpSocket* c = nullptr;
        while (!c && !jdwp_agent.shutdown) {
            c = tcp_accept(listener, kAcceptWaitMs);
            if (c && is_error_ptr(c)) c = nullptr;
            if (c && !jdwp_acceptablePeer(c)) {
                tcp_close(c);
                c = nullptr;
            }
        }
        if (jdwp_agent.shutdown) {
            if (c) tcp_close(c);
            break;
        }
        jdwp_agent.connection = c;
        jproc_words(group)[kGroupFlags] |= 1;
        stdio_printf("JDWP: Connected to port=%d\n", int(port));
        eventHandler_initialize(0);
        jvmdi_resumeEvents();
        serve(c, group);
        reset_connection();
        if (jdwp_agent.vm_dead) keep_going = false;
    }
    exit_thread(listener);
    return 0;
}

// What the debugger thread starts from, read while the process that asks for it is alive: a
// process that is not served may end (and its group go) before its debugger thread first runs.
struct DebuggerStart {
    ThreadGroup* group;
    s32 suspend, port;
};

void debugger_body(void* argument) {
    DebuggerStart start = *static_cast<DebuggerStart*>(argument);
    jdwp_free(argument);
    debugger(start.group, start.suspend, start.port);
    vm_finishThread();
}

} // namespace

void jdwp_startDebuggerThread(ThreadGroup* group) {
    // The agent state belongs to the process being served; a later debuggable process only
    // gets a debugger thread that ends at once.
    u32 none = 0;
    bool first = __atomic_compare_exchange_n(&served_group, &none, ptr_word(group), false,
                                             __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    if (first) {
        jdwp_agent.present = 1;
        jdwp_agent.shutdown = 0;
        jdwp_agent.suspend_on_start = -1;
        jdwp_agent.vm_dead = 0;
        jdwp_agent.start_thread = 0;
        if (trace_option(group)) jproc_words(group)[kGroupFlags] |= 0x80;
        jdwp_agent.packet_trace = (jproc_words(group)[kGroupFlags] & 0x80) != 0;
        mon_init(&jdwp_startMonitor);
    }
    jdwp_utilInit();
    auto* start = static_cast<DebuggerStart*>(jdwp_alloc(sizeof(DebuggerStart)));
    if (start) {
        start->group = group;
        jdwp_readOptions(group, &start->suspend, &start->port);
    }
    if (!start || jdwp_spawnThread("Main Debugger Thread", debugger_body, start) != 0) {
        jdwp_free(start);
        if (first) {
            jdwp_agent.present = 0;
            __atomic_store_n(&served_group, 0, __ATOMIC_RELEASE);
        }
    }
}

void jdwp_debuggeeStarted(ExecEnv* env, ThreadGroup* group) {
    jdwp_localFrame(env, 1);
    initializeJDWP();
    jvmdi_notifyThreadStart(word_ptr<ObjHandle>(env->thread));
    jdwp_popFrame(env);
    // Only the process being served waits for its decision, and for a debugger it can reach.
    if (!served(group)) return;
    debugMonitorEnter(&jdwp_startMonitor);
    while (jdwp_agent.suspend_on_start < 0 && jdwp_agent.present && served(group))
        debugMonitorTimedWait(&jdwp_startMonitor, 100);
    bool suspend = jdwp_agent.suspend_on_start == 1 && jdwp_agent.port >= 0 &&
                   group == jdwp_debuggeeGroup;
    debugMonitorExit(&jdwp_startMonitor);
    if (suspend) {
        // Named together with the suspension, under the thread-control monitor that the wait
        // gives up: a debugger that connects sees both or neither.
        jdwp_threadControlLock();
        jdwp_agent.start_thread = env->thread;
        threadControl_suspendSelf();
        jdwp_threadControlUnlock();
    }
}
