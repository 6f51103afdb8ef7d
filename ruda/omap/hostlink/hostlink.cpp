// The engineering host port's kernel side: the register block (status, command byte, answer
// byte, end of answer), the polling thread and the table of command words.
#include "ruda/omap/hostlink/hostlink.h"

#include <cstring>

#include "ruda/arm/regs.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/hostlink/hostlink_regs.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kPortPhys = regblock::engineering_port.phys;
constexpr u32 kHandlers = 8;
constexpr s32 kPriority = 8;
constexpr u64 kPollTicks = 100 * TICKS_PER_MS;

struct Entry {
    const char* word;
    HostlinkHandler handler;
};
Entry g_handlers[kHandlers];
u32 g_port;

u32 poll_thread(u32) {
    static char line[HOSTLINK_LINE], answer[HOSTLINK_ANSWER];
    for (;;) {
        if (sleep_ticks(kPollTicks) != 0) return 0;
        if (!(reg_read32(g_port + HOSTPORT_STATUS) & HOSTPORT_COMMAND_WAITING)) continue;
        u32 n = 0;
        for (u32 c; (c = reg_read32(g_port + HOSTPORT_COMMAND)) != HOSTPORT_END;)
            if (n + 1 < sizeof line) line[n++] = char(c);
        line[n] = 0;
        hostlink_run(line, answer, sizeof answer);
        for (const char* p = answer; *p; p++)
            reg_write32(g_port + HOSTPORT_ANSWER, u8(*p));
        reg_write32(g_port + HOSTPORT_ANSWER_END, 1);
    }
}

} // namespace

bool hostlink_register(const char* word, HostlinkHandler handler) {
    for (Entry& e : g_handlers)
        if (!e.word) {
            e.handler = handler;
            e.word = word;
            return true;
        }
    return false;
}

void hostlink_run(char* line, char* answer, u32 size) {
    char* words[HOSTLINK_ARGS];
    u32 count = 0;
    for (char* p = line; *p && count < HOSTLINK_ARGS;) {
        while (*p == ' ')
            *p++ = 0;
        if (!*p) break;
        words[count++] = p;
        while (*p && *p != ' ')
            p++;
    }
    if (count == 0) {
        ksnprintf(answer, int(size), "error: an empty command");
        return;
    }
    for (const Entry& e : g_handlers)
        if (e.word && !strcmp(e.word, words[0])) {
            answer[0] = 0;
            e.handler(count, words, answer, size);
            return;
        }
    ksnprintf(answer, int(size), "error %s: no such command on the handset", words[0]);
}

void hostlink_start() {
    if (g_port) return;
    net_commands_register();
    irdrv_commands_register();
    u32 va = vmem_map_physical(0, kPortPhys, regblock::engineering_port.length, 3);
    if (is_error(va)) return;
    g_port = va;
    KernelThread* t = thr_create(nullptr, poll_thread, 0);
    if (is_error_ptr(t) || !t) return;
    thr_set_priority(t, kPriority);
}
