// A program that runs the simulator itself, as benchmarks and tools do, and resets the handset:
// it says on its error output each time it starts.
#include <unistd.h>

#include "ruda/arm/cpu.h"
#include "ruda/port/board/board.h"
#include "sim/sim.h"

extern "C" char __executable_start[], etext[], _end[];

namespace {

alignas(16) unsigned char g_stack[256 * 1024];

void run(void*) {
    board_reboot();
}

} // namespace

int main() {
    static const char kStarted[] = "program started\n";
    if (write(2, kStarted, sizeof kStarted - 1) < 0) return 1;
    sim::Options o;
    o.virtual_time = true;
    sim::init(o, {nullptr, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)});
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    sim::call_on_stack(run, nullptr, uintptr_t(g_stack + sizeof g_stack));
    return 0;
}
