// The crash path: the processor state saved by every fatal entry (panic, failed assertion,
// undefined instruction, unresolved aborts), the report, the crash screen, the crash file page,
// the hold for a host debugger and the restart.
#pragma once

#include "ruda/arm/cpu.h"

enum CrashKind : u32 {
    CRASH_CALL = 0, // panic or a failed assertion
    CRASH_DATA_ABORT = 1,
    CRASH_PREFETCH_ABORT = 2,
    CRASH_UNDEFINED = 3,
};

// Saved crash registers. r[0..12], then the crashed mode's stack pointer and link register and
// the program counter (r[13], r[14], r[15]), so that r is the register file in ARM numbering.
struct CrashRegs {
    u32 r[16];
    u32 cpsr;                              // status register of the crashed code
    u32 path_cpsr;                         // status register of the crash path at its entry
    u32 svc_sp;                            // supervisor stack pointer noted by the crash entry
    u32 control, ttb, dacr, fsr, far, pid; // memory unit
    // Banked registers of the crashed mode: FIQ r8 to r14 in banked[0..6]; IRQ and supervisor
    // stack pointer and link register in banked[5] and banked[6].
    u32 banked[7];
    u32 kind; // CrashKind
};

// Crash state.
constexpr u32 CRASH_REPORT_SIZE = 1024;
extern CrashRegs crash_regs;
extern u64 crash_time;        // ticks at the last entry
extern u32 crash_entry_count; // entries into the crash handler
extern u32 crash_stage;       // last stage begun, 0 to 6
extern char crash_report[CRASH_REPORT_SIZE];
extern s32 crash_screen_wait; // crash hold time; negative: no hold, nothing shown for stage 2
extern u8 crash_reboot;       // crash-keys flag: 0 holds the handset after the dump
extern u32 crash_page;        // kernel mapping of the reset-surviving crash page, or 0

// Board and display services the crash path uses (keypad_probe_key and con_panic_print of
// ruda/port/board/crash_console.h by default), called through the two hooks below (tests put
// doubles there).
extern u32 (*crash_probe_key)(u32 key);
extern s32 (*crash_print)(const char* text, s32 row);

// Maps the crash page (vector set-up, after the vector page).
void crash_page_map();

// Entries. The report text is built by the caller in crash_report (crash_report_start gives the
// place to write: 0, or after the text of an earlier entry).
u32 crash_report_start();
void crash_save_trap(const ArmTrapFrame* frame, u32 kind);
// From a call: ARM r0 to r3 are the call's first arguments; sp, fp (r11), lr and pc come from
// the host frame of the caller.
void crash_save_call(u32 r0, u32 r1, u32 r2, u32 r3, uptr caller_fp, uptr caller_sp, uptr pc);
// The rest of an entry in system mode: memory-unit registers, all domains opened, then the
// crash handler. Never returns.
[[noreturn]] void crash_continue();
[[noreturn]] void crash_handler();

// Report pieces (appended to the report buffer, cut at its end).
void crash_append(const char* format, ...);
void crash_append_register_dump();
// The frame-pointer chain from the saved registers into buffer; returns the characters written.
u32 backtrace(char* buffer, u32 size, bool compact);

// The delay loop of the crash path: loops rounds of 12,500 iterations.
void panic_short_delay(u32 loops);
u32 crash_dump_in_progress();
// How deep the crash path is nested (0: no crash), for the board's reset.
u32 panic_nesting_count();
// A reset without the board's shut-down steps (when the crash path itself keeps failing).
[[noreturn]] void crash_plain_restart();
