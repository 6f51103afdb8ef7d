// The ThreadReference command set: Name, Suspend, Resume, Status, ThreadGroup, Frames,
// FrameCount, Stop, Interrupt and SuspendCount. The debugger's own threads are not for it: all
// but Name answer INVALID_THREAD for them.
#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/invoker.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/threadcontrol.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

namespace {

bool suspended(JRef thread) {
    s32 count = 0;
    threadControl_suspendCount(thread, &count);
    return count > 0;
}

bool reporting(JRef thread) {
    jdwp_threadControlLock();
    ThreadNode* node = threadControl_find(ptr_word(ref_handle(thread)));
    bool busy = node && node->current_event >= 0;
    jdwp_threadControlUnlock();
    return busy;
}

void frames(JRef thread, InStream* in, OutStream* out) {
    s32 first = instream_readInt(in), length = instream_readInt(in);
    if (in->error) return outstream_setError(out, in->error);
    jdwp_threadControlLock();
    if (!suspended(thread)) {
        jdwp_threadControlUnlock();
        return outstream_setError(out, kJdwpThreadNotSuspended);
    }
    s32 count = 0;
    if (u32 e = GetFrameCount(thread, &count)) {
        jdwp_threadControlUnlock();
        return outstream_setError(out, e);
    }
    jdwp_threadControlUnlock();
    if (first < 0 || first > count) return outstream_setError(out, 503);
    if (length == -1) length = count - first;
    if (length < 0 || length > count - first) return outstream_setError(out, 504);
    outstream_putInt(out, length);
    if (!length) return;
    JavaFrame* f = nullptr;
    if (GetCurrentFrame(thread, &f)) return outstream_setError(out, kJdwpInternal);
    for (s32 i = 0; i < first + length && f; i++) {
        if (i >= first) {
            JRef clazz = nullptr;
            VmMethod* method = nullptr;
            s64 location = -1;
            GetFrameLocation(f, &clazz, &method, &location);
            outstream_putObjectId(out, ptr_word(f));
            outstream_putLocation(out, clazz, method, location);
        }
        JavaFrame* caller = nullptr;
        if (GetCallerFrame(f, &caller)) caller = nullptr;
        f = caller;
    }
}

} // namespace

void threadControl_command(u8 command, InStream* in, OutStream* out) {
    if (command == 0 || command > 12 || command == 8 || command == 9)
        return outstream_setError(out, kJdwpNotImplemented);
    JRef thread = jdwp_threadOfId(instream_readId(in), out);
    if (!thread) return;
    u32 handle = ptr_word(ref_handle(thread));
    if (command != 1 && (threadControl_isAgentThread(handle) || jvmdi_isAgentThread(handle)))
        return outstream_setError(out, kJdwpInvalidThread);
    switch (command) {
    case 1: { // Name
        JvmdiThreadInfo info{};
        if (u32 e = GetThreadInfo(thread, &info)) return outstream_setError(out, e);
        // Each character cut to 8 bits.
        char* to = info.name;
        for (const u8* from = reinterpret_cast<const u8*>(info.name); *from;) {
            u32 c = *from++;
            if (c >= 0xC0 && (*from & 0xC0) == 0x80) {
                u32 more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
                c &= 0x3F >> more;
                for (; more && (*from & 0xC0) == 0x80; more--)
                    c = (c << 6) | (*from++ & 0x3F);
            }
            *to++ = char(c ? c : '?');
        }
        *to = 0;
        outstream_putString(out, info.name);
        jdwp_free(info.name);
        return;
    }
    case 2: // Suspend
        if (u32 e = threadControl_suspendThread(thread)) outstream_setError(out, e);
        return;
    case 3: // Resume
        if (u32 e = threadControl_resumeThread(thread)) outstream_setError(out, e);
        return;
    case 4: { // Status
        sleep_ticks(20 * TICKS_PER_MS);
        s32 status;
        u32 suspend_status;
        if (u32 e = GetThreadStatus(thread, &status, &suspend_status))
            return outstream_setError(out, e);
        suspend_status &= kSuspendStatusSuspended;
        if (reporting(thread) || suspended(thread)) suspend_status = kSuspendStatusSuspended;
        outstream_putInt(out, status);
        outstream_putInt(out, s32(suspend_status));
        return;
    }
    case 5: { // ThreadGroup
        JvmdiThreadInfo info{};
        if (u32 e = GetThreadInfo(thread, &info)) return outstream_setError(out, e);
        jdwp_free(info.name);
        u32 group = ptr_word(ref_handle(info.thread_group));
        // A thread of the debuggee's process without a group of its own belongs to the process.
        if (!group && jdwp_debuggeeGroup) group = jproc_words(jdwp_debuggeeGroup)[kGroupJProc];
        outstream_putObjectId(out, group);
        return;
    }
    case 6: // Frames
        return frames(thread, in, out);
    case 7: { // FrameCount
        jdwp_threadControlLock();
        s32 count = 0;
        u32 e = suspended(thread) ? GetFrameCount(thread, &count) : u32(kJdwpThreadNotSuspended);
        jdwp_threadControlUnlock();
        if (e) return outstream_setError(out, e);
        outstream_putInt(out, count);
        return;
    }
    case 10: { // Stop
        JRef exception = jdwp_objectOfId(instream_readId(in), out);
        if (!exception) return;
        if (u32 e = threadControl_stop(thread, exception)) outstream_setError(out, e);
        return;
    }
    case 11: // Interrupt
        if (u32 e = threadControl_interrupt(thread)) outstream_setError(out, e);
        return;
    case 12: { // SuspendCount
        s32 count = 0;
        threadControl_suspendCount(thread, &count);
        outstream_putInt(out, count);
        return;
    }
    }
}
