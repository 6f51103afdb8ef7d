// The debugger thread and its transport: the agent state, one JDWP connection over the kernel's
// TCP sockets, the handshake and whole packets under tcpSocketLock.
#pragma once

#include "jvm/jdwp/instream.h"
#include "jvm/jdwp/outstream.h"
#include "ruda/arm/sync/mon.h"

struct ThreadGroup;
struct TcpSocket;

// The kernel code a lost connection raises ("Input Device error").
constexpr u32 kJdwpTransportError = 0x80300000u;

struct JdwpAgentState {
    TcpSocket* connection;
    u32 running;               // a debugger thread owns the port
    u8 present;                // from the debugger thread's start to its exit
    volatile u32 shutdown;     // the debuggee process ended
    volatile s32 suspend_on_start; // -1 undecided, 0 no, 1 yes
    s32 port;
    u32 packet_trace;
    u32 resetting;
    u8 vm_dead;
    // The process's first thread (a handle) while its suspension on start holds it and no
    // debugger has connected yet: the first debugger is told the VM started (under the
    // thread-control monitor).
    u32 start_thread;
};
extern JdwpAgentState jdwp_agent;
extern volatile Monitor tcpSocketLock;

void jdwp_startDebuggerThread(ThreadGroup* group);
void jdwp_debuggeeStarted(ExecEnv* env, ThreadGroup* group);
void jdwp_requestShutdown(u32 value);
u32 jdwp_shutdownRequested();
// The options of the process (its argument strings): suspend decision and port.
void jdwp_readOptions(ThreadGroup* group, s32* suspend, s32* port);
// One option string as the reader sees it (for the tests too).
void jdwp_parseOption(const char* text, s32* suspend, s32* port);

s32 jdwp_sendReplyHeader(TcpSocket* connection, u32 id, u32 length, u32 error);
void jdwp_recvFully(TcpSocket* connection, void* buffer, u32 n);
s32 jdwp_sendFully(TcpSocket* connection, const void* buffer, u32 n);
void jdwp_sendFullyUnlock(TcpSocket* connection, const void* buffer, u32 n);
// An error reply without data.
void jdwp_sendErrorReply(u32 id, u32 error);

// The connection may come from here: the loopback (the host's forward) or the USB link.
bool jdwp_acceptablePeer(const TcpSocket* connection);

// On the debugger thread, once the served process ended: VM_DEATH to a connected debugger (once),
// then the transport error raised; nothing while it runs.
void jdwp_endIfShutdown();
// The first byte of the next command, waited for in slices between which the process's end is
// seen (jdwp_endIfShutdown); a lost connection raises the transport error.
void jdwp_awaitCommand(TcpSocket* connection, u8* first);

// Reads and answers one command (dispatch.cpp); errors in reading raise the transport error.
void do_msg(TcpSocket* connection, ThreadGroup* group);
