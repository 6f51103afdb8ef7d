// The crash handler: a stage machine over the report that the entry built. A crash inside the
// handler enters it again and goes on with the first stage not yet begun, so every stage runs at
// most once; when the handler keeps failing the handset is reset without further steps.
#include "ruda/arm/crash/crash.h"

#include <cstdarg>
#include <cstring>

#include "ruda/arm/crash/crash_page.h"
#include "ruda/arm/debug/gdb_kernel.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/crash_console.h"
#include "ruda/port/board/debug_channel.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/crypto/md5_check.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/print/print.h"

CrashRegs crash_regs;
u64 crash_time;
u32 crash_entry_count;
u32 crash_stage;
char crash_report[CRASH_REPORT_SIZE];
s32 crash_screen_wait = -1;
u8 crash_reboot = 1;
u32 crash_page;
u32 (*crash_probe_key)(u32) = keypad_probe_key;
s32 (*crash_print)(const char*, s32) = con_panic_print;

namespace {

// Entries after which the handler gives up and resets at once (the first crash, a crash in its
// handling, and one more for a crash in the hold loop or the debugger stub).
constexpr u32 kMaxEntries = 3;
constexpr u32 kDelayIterations = 12500;

// Fixed message rows of the crash screen.
constexpr s32 kRowMessage = -1, kRowProgress = -2, kRowRestart = -4;

// Characters of the report already sent to the debug channel.
u32 report_sent;

void show(const char* text, s32 row) {
    crash_print(text, row);
}

// The debug channel directly (no system call, no shared buffer), line feeds as CR LF.
void emit(const char* s, u32 n) {
    for (u32 i = 0; i < n && s[i]; i++) {
        if (s[i] == '\n') dbgchan_putc('\r');
        dbgchan_putc(s[i]);
    }
}

void emit_new_report_text() {
    u32 length = u32(strnlen(crash_report, CRASH_REPORT_SIZE));
    if (report_sent > length) report_sent = 0;
    emit(crash_report + report_sent, length - report_sent);
    report_sent = length;
}

// The hard-wired keys as one state word.
u32 key_state() {
    return crash_probe_key(0) | crash_probe_key(1) << 1;
}

// Watches the keys for the hold time: the handset holds when they differ from their first state
// on two rounds in a row (a deliberate press, not a bounce).
bool keys_ask_for_hold() {
    if (crash_screen_wait < 0) return false;
    u32 initial = key_state();
    u32 in_a_row = 0;
    for (u32 round = 0; round < u32(crash_screen_wait) * 1000u; round++) {
        panic_short_delay(1);
        if (key_state() == initial) {
            in_a_row = 0;
        } else if (++in_a_row == 2) {
            return true;
        }
    }
    return false;
}

bool decide_hold() {
    if (crash_reboot == 0) return true;
    show(crash_entry_count == 1 ? "." : ":", kRowProgress);
    bool hold = keys_ask_for_hold();
    show(hold ? " _" : crash_entry_count == 1 ? " ." : " :", kRowProgress);
    return hold;
}

// Stage 3: the short report for the screen of a held handset.
void hold_report() {
    show("              --ON HOLD--", kRowMessage);
    crash_append("\n   LR        PC     Build\n%08uX  %08uX", crash_regs.r[14], crash_regs.r[15]);
    char build[16];
    ksnprintf(build, sizeof build, " %10ud", rtc_build_seconds);
    crash_append("%.4s", build + 3);
    u32 at = u32(strnlen(crash_report, CRASH_REPORT_SIZE));
    backtrace(crash_report + at, CRASH_REPORT_SIZE - at, true);
    show(crash_report, 0);
    show("=> Press POWER to restart", kRowRestart);
}

// Stage 5: the report as a file of the RAM file system in the reset-surviving page.
void write_crash_page() {
    if (!crash_page) return;
    u32 seconds = rtc_get_seconds();
    crash_page_fill(word_ptr<u8>(crash_page), ramfs_next_file_id(), seconds, crash_report,
                    u32(strnlen(crash_report, CRASH_REPORT_SIZE)));
    cp15_write(CP15_DCACHE_CLEAN_ALL, 0);
    cp15_write(CP15_DRAIN_WB, 0);
}

[[noreturn]] void restart() {
    crash_stage = 6;
    show("         Restarting...", kRowRestart);
    board_reboot();
}

// The held handset: the debug channel is polled for the host debugger, a reset request or any
// other character (the report again); two changes of the keys restart it.
[[noreturn]] void hold_loop() {
    show("   _", kRowProgress);
    dbgchan_init(-1);
    u32 keys = key_state();
    u32 changes = 0;
    for (;;) {
        int c = dbgchan_poll();
        if (c == '$' || c == '+') {
            gdb_kernel_stub(crash_regs.r, crash_regs.cpsr, c);
        } else if (c == 'R') {
            restart();
        } else if (c > 0) {
            emit("\n", 1);
            emit(crash_report, CRASH_REPORT_SIZE);
        }
        u32 now = key_state();
        if (now != keys) {
            keys = now;
            show("^^^^^", kRowProgress);
            if (++changes == 2) restart();
        }
        panic_short_delay(1);
    }
}

} // namespace

void crash_append(const char* format, ...) {
    u32 at = u32(strnlen(crash_report, CRASH_REPORT_SIZE));
    if (at >= CRASH_REPORT_SIZE - 1) return;
    va_list ap;
    va_start(ap, format);
    kvsnprintf(crash_report + at, int(CRASH_REPORT_SIZE - at), format, ap);
    va_end(ap);
}

u32 crash_report_start() {
    if (crash_entry_count == 0) return 0;
    return u32(strnlen(crash_report, CRASH_REPORT_SIZE - 1));
}

void panic_short_delay(u32 loops) {
    for (u32 i = 0; i < loops; i++)
        for (volatile u32 n = 0; n < kDelayIterations; n++) {
        }
}

u32 crash_dump_in_progress() {
    return crash_time != 0 || crash_entry_count != 0;
}

void crash_plain_restart() {
    // Should even the reset register fault, nothing is left to try: the handset stops here.
    static bool tried;
    if (!tried) {
        tried = true;
        board_software_reset();
    }
    for (;;)
        arm_wfi();
}

void crash_page_map() {
    crash_page = 0;
    if (s32(ramfs_next_file_id()) < 0) return;
    u32 va = vmem_alloc(0, PAGESIZE, vm_current_space(), VM_SAFE | 3);
    crash_page = is_error(va) ? 0 : va;
}

void crash_handler() {
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    crash_time = ticks_now();
    crash_entry_count++;
    // Failing again and again, or failing in the restart itself: only the reset is left.
    if (crash_entry_count > kMaxEntries || crash_stage >= 6) crash_plain_restart();
    emit_new_report_text();

    if (crash_stage < 1) {
        crash_stage = 1;
        if (!md5_check_sections()) crash_append("MD5 Hashes failed - image corrupt!\n");
    }
    if (crash_stage < 2) {
        crash_stage = 2;
        if (crash_screen_wait >= 0) show("\n\nSystem malfunction\n\n--- restarting", kRowMessage);
    } else if (crash_entry_count == 2) {
        show("<>Secondary malfunction<>\n=>Remove Battery to Reset", kRowMessage);
    }
    bool hold = decide_hold();
    if (crash_stage < 3) {
        crash_stage = 3;
        if (hold) hold_report();
    }
    if (crash_stage < 4) {
        crash_stage = 4;
        crash_append_register_dump();
    }
    emit_new_report_text();
    if (crash_stage < 5) {
        crash_stage = 5;
        write_crash_page();
    }
    show(crash_entry_count > 1 ? " :" : " .", kRowProgress);
    if (!hold) restart();
    hold_loop();
}
