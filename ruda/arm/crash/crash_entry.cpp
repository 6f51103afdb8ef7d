// The entries into the crash path: the saved crash registers from an exception frame or from a
// call, the memory unit's registers, and the switch to system mode with all domains open.
//
// Registers of an exception frame come from the processor in ARM numbering (arm_frame_reg); the
// processor has one register file for all modes here, so the banked registers of the crashed
// mode are the frame's own.
#include "ruda/arm/crash/crash.h"

#include "ruda/arm/sched/thread.h"

namespace {

void save_banked(u32 mode) {
    CrashRegs& c = crash_regs;
    for (u32& b : c.banked)
        b = 0;
    if (mode == PSR_FIQ) {
        for (u32 i = 0; i < 7; i++)
            c.banked[i] = c.r[8 + i];
    } else if (mode == PSR_IRQ || mode == PSR_SVC) {
        c.banked[5] = c.r[13];
        c.banked[6] = c.r[14];
    }
}

} // namespace

void crash_save_trap(const ArmTrapFrame* frame, u32 kind) {
    CrashRegs& c = crash_regs;
    c.path_cpsr = arm_cpsr_read();
    for (u32 i = 0; i < 16; i++)
        c.r[i] = arm_frame_reg(frame, i);
    c.cpsr = arm_frame_psr(frame);
    c.kind = kind;
    save_banked(c.cpsr & PSR_MODE_MASK);
}

void crash_save_call(u32 r0, u32 r1, u32 r2, u32 r3, uptr caller_fp, uptr caller_sp, uptr pc) {
    CrashRegs& c = crash_regs;
    c.path_cpsr = c.cpsr = arm_cpsr_read();
    for (u32& r : c.r)
        r = 0;
    c.r[0] = r0;
    c.r[1] = r1;
    c.r[2] = r2;
    c.r[3] = r3;
    c.r[11] = u32(caller_fp);
    c.r[13] = u32(caller_sp);
    c.r[14] = u32(pc);
    c.r[15] = u32(pc);
    c.kind = CRASH_CALL;
    save_banked(c.cpsr & PSR_MODE_MASK);
}

void crash_continue() {
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    CrashRegs& c = crash_regs;
    c.control = cp15_read(CP15_CONTROL);
    c.ttb = cp15_read(CP15_TTB);
    c.dacr = cp15_read(CP15_DACR);
    c.fsr = cp15_read(c.kind == CRASH_PREFETCH_ABORT ? CP15_IFSR : CP15_FSR);
    c.far = cp15_read(CP15_FAR);
    c.pid = cp15_read(CP15_PID);
    c.svc_sp = u32(arm_sp());
    // All domains as manager: the report may read any mapped memory.
    cp15_write(CP15_DACR, 0xFFFFFFFFu);
    domain_access_current = 0xFFFFFFFFu;
    crash_handler();
}
