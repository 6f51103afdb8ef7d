// do_msg: one command read whole, checked and answered; the IDs of commands checked against
// the VM's records before anything is read behind them.
#include <cstring>

#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/transport.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/errors/eh.h"
#include "ruda/port/print/print.h"

u8 jdwp_resetAfterReply;

namespace {

enum : u8 {
    kSetVm = 1,
    kSetReferenceType = 2,
    kSetClassType = 3,
    kSetMethod = 6,
    kSetObjectReference = 9,
    kSetStringReference = 10,
    kSetThreadReference = 11,
    kSetThreadGroup = 12,
    kSetArrayReference = 13,
    kSetClassLoader = 14,
    kSetEventRequest = 15,
    kSetStackFrame = 16,
};

void run_table(const JdwpCommandTable& table, u8 command, InStream* in, OutStream* out) {
    if (command == 0 || command > table.count || !table.handlers[command - 1]) {
        outstream_setError(out, kJdwpNotImplemented);
        return;
    }
    table.handlers[command - 1](in, out);
}

// The first word of the data is an object ID that must be a live handle (and an array).
bool check_object(InStream* in, OutStream* out, bool array) {
    InStream peek = *in;
    u32 id = instream_readId(&peek);
    if (peek.error || !gc_isHandleAddress(id) || !word_ptr<ObjHandle>(id)->data) {
        outstream_setError(out, peek.error ? peek.error : u32(kJdwpInvalidObject));
        return false;
    }
    if (array && !handle_is_array(word_ptr<ObjHandle>(id))) {
        outstream_setError(out, 508);
        return false;
    }
    return true;
}

void dispatch(ThreadGroup* group, const PacketHeader& h, InStream* in, OutStream* out) {
    switch (h.command_set) {
    case kSetVm:
        return do_cmdset_vm(group, h.command, in, out);
    case kSetReferenceType:
        return do_cmdset_referencetype(h.command, in, out);
    case kSetClassType:
        return do_cmdset_classtype(h.command, in, out);
    case kSetMethod:
        return do_cmdset_method(h.command, in, out);
    case kSetObjectReference:
        if (!check_object(in, out, false)) return;
        return run_table(jdwp_objectReferenceTable, h.command, in, out);
    case kSetStringReference:
        return run_table(jdwp_stringReferenceTable, h.command, in, out);
    case kSetThreadReference:
        return threadControl_command(h.command, in, out);
    case kSetThreadGroup:
        if (!check_object(in, out, false)) return;
        return do_cmdset_threadgroup(h.command, in, out);
    case kSetArrayReference:
        if (!check_object(in, out, true)) return;
        return run_table(jdwp_arrayReferenceTable, h.command, in, out);
    case kSetClassLoader:
        return run_table(jdwp_classLoaderReferenceTable, h.command, in, out);
    case kSetEventRequest:
        return eventRequest_command(h.command, in, out);
    case kSetStackFrame:
        return run_table(jdwp_stackFrameTable, h.command, in, out);
    default:
        outstream_setError(out, kJdwpNotImplemented);
    }
}

} // namespace

JRef jdwp_ref(ObjHandle* handle) {
    return handle ? vm_newLocalRef(vm_currentEnv(), handle) : nullptr;
}

namespace {

// The data of the command being answered (only the debugger thread reads commands).
u8* command_data;

void answer(TcpSocket* connection, ThreadGroup* group, const PacketHeader& h, u32 n, u64 start) {
    ExecEnv* env = vm_currentEnv();
    if (n) jdwp_recvFully(connection, command_data, n);
    jdwp_endIfShutdown();
    jdwp_localFrame(env, 16);
    InStream in;
    instream_init(&in, command_data, n);
    OutStream out;
    outstream_initReply(&out, h.id);
    jdwp_resetAfterReply = 0;
    dispatch(group, h, &in, &out);
    // Data that ended before the command's arguments: that is the error, whatever the command
    // made of the zeros it read.
    if (in.error == 103) out.error = 103;
    outstream_send(&out);
    outstream_destroy(&out);
    jdwp_popFrame(env);
    while (mon_owner(&tcpSocketLock) == ptr_word(thr_current()))
        debugMonitorExit(&tcpSocketLock);
    if (jdwp_agent.packet_trace) {
        u64 tenths = (ticks_now() - start) * 10 / 6500;
        stdio_printf("JDWP.%s id=%d cmd_set=%d cmd=%d \tdata=%p len=%d \ttime=%8d.%d\n", "do_msg",
                int(h.id), int(h.command_set), int(h.command), command_data, int(n),
                int(tenths / 10), int(tenths % 10));
    }
    if (jdwp_resetAfterReply) eh_raise_code(kJdwpTransportError);
}

// Runs answer; the code raised inside, after the command's data and lock are given back.
u32 guarded_answer(TcpSocket* connection, ThreadGroup* group, const PacketHeader& h, u32 n,
                   u64 start) {
    EhFrame frame;
    if (u32 code = u32(setjmp(&frame.jb))) return code;
    eh_push(&frame);
    answer(connection, group, h, n, start);
    eh_pop(&frame);
    return 0;
}

} // namespace

void do_msg(TcpSocket* connection, ThreadGroup* group) {
    u64 start = jdwp_agent.packet_trace ? ticks_now() : 0;
    u8 bytes[kPacketHeaderSize];
    jdwp_awaitCommand(connection, bytes);
    jdwp_recvFully(connection, bytes + 1, sizeof bytes - 1);
    PacketHeader h;
    if (!packet_decodeHeader(bytes, &h)) eh_raise_code(kJdwpTransportError);
    u32 n = h.length - kPacketHeaderSize;
    command_data = n ? static_cast<u8*>(jdwp_alloc(n)) : nullptr;
    if (n && !command_data) eh_raise_code(kJdwpTransportError);
    u32 code = guarded_answer(connection, group, h, n, start);
    jdwp_free(command_data);
    command_data = nullptr;
    if (code) {
        while (mon_owner(&tcpSocketLock) == ptr_word(thr_current()))
            debugMonitorExit(&tcpSocketLock);
        eh_raise_code(code);
    }
}
