// Bluetooth start-up: the "Diziv (Bluetooth/OBEX)" group and its start thread, which starts the
// stack on "BTUART", runs the chip bootstrap and sets the scan modes; the readiness check of the
// Java side; the scan modes; the factory test entry.
#include "bluetooth/bt_start.h"

#include "bluetooth/bccmd.h"
#include "bluetooth/bluecore.h"
#include "bluetooth/bt_neighbours.h"
#include "bluetooth/btport.h"
#include "bluetooth/btstore.h"
#include "bluetooth/profile.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"

namespace {

UartPort* g_uart;
ThreadGroup* g_group;
Semaphore* g_start_done;
Semaphore* g_bootstrap_sem;
volatile u32 g_flags;
volatile u8 g_running;
volatile u32 g_stack_up; // the last start brought the stack up
s32 g_connectable = 2, g_discoverable = 2;
bool g_modes_asked; // a caller set the scan modes since the start began

constexpr u32 kGiac = 0x9E8B33;

struct StartContext {
    volatile u32 status;
    Semaphore* sem;
};

u32 identity_hook(u32 v) {
    return v;
}

void stack_ready(u16 type, u32 context, const u8* message) {
    auto* ctx = word_ptr<StartContext>(context);
    if (type == BTSTACK_MSG_INIT_DONE) {
        ctx->status = message[2];
        if (message[2] == 0) {
            diziv_set_hooks(fn_word(identity_hook), fn_word(identity_hook));
            bt_service_stack_started(2);
        }
        sem_signal_noyield(ctx->sem);
    } else if (type == BTSTACK_MSG_LINK_UP) {
        // The link semaphore: the bootstrap's at start, the test mode's when it restarts.
        Semaphore* link = bt_link_semaphore();
        if (link) sem_signal_noyield(link);
    }
}

bool sem_ok(Semaphore* s) {
    return s && !is_error_ptr(s);
}

} // namespace

bool bt_running() {
    return g_running != 0;
}

bool bt_stack_up() {
    return g_stack_up != 0;
}

Semaphore* bt_start_done() {
    return g_start_done;
}

UartPort* bt_uart() {
    return g_uart;
}

ThreadGroup* bt_thread_group() {
    return g_group;
}

u32 bt_state_flags() {
    return g_flags;
}

s32 bt_connectable() {
    return g_connectable;
}

s32 bt_discoverable() {
    return g_discoverable;
}

void bt_start() {
    g_uart = uart_lookup("BTUART");
    if (!g_uart) return;
    ThreadGroup* group = group_create(group_current());
    if (is_error_ptr(group)) return;
    group->name = ptr_word("Diziv (Bluetooth/OBEX)");
    group_set_std_device(group, 1, ptr_word(&con_device));
    group_set_std_device(group, 2, ptr_word(&con_device));
    g_group = group;
    g_start_done = sem_create();
    g_modes_asked = false;
    g_stack_up = 0;
    KernelThread* t = thr_create(group, bt_thread, 0);
    if (is_error_ptr(t)) return;
    thr_set_priority(t, 19);
}

u32 bt_thread(u32) {
    g_running = 1;
    bt_evq_reset();
    diziv_set_uart(g_uart);
    StartContext ctx{0xFF, sem_create()};
    Semaphore* boot = sem_create();
    if (!sem_ok(ctx.sem) || !sem_ok(boot)) return 0;
    g_bootstrap_sem = boot;
    bt_set_link_semaphore(boot);
    g_flags |= 2;
    bccmd_init();
    if (btstack_init(stack_ready, ptr_word(&ctx), BT_SETTINGS) != 0) {
        g_bootstrap_sem = nullptr;
        sem_destroy(ctx.sem);
        sem_destroy(boot);
        return 0;
    }
    u32 status = bluecore_bootstrap(boot);
    if (status) kprintf("bluecore_bootstrap: %d\n", int(status));
    btstack_start_upper();
    if (sem_wait(ctx.sem) || ctx.status != 0) return 0;
    sem_destroy(ctx.sem);
    // Neither connectable nor discoverable, unless a caller asked for modes while the stack
    // came up: those are applied now instead of being lost.
    if (g_modes_asked)
        bt_set_modes(g_connectable, g_discoverable);
    else
        bt_set_modes(2, 2);
    g_stack_up = 1;
    bt_serial_profiles_after_start();
    if (sem_ok(g_start_done)) sem_signal(g_start_done);
    return 0;
}

u32 bt_init_system() {
    if (!g_uart) return BT_FAILED;
    if (!(g_flags & 2)) {
        kprintf("\n\n\n%s(): ERROR: TRYING TO INITIALIZE BLUETOOTH WITH DIZIV THREAD NOT RUNNING, "
                "PLEASE REENABLE BLUETOOTH\n\n\n",
                "bt_init_system");
        return BT_FAILED;
    }
    if (g_flags & 1) return 0;
    bt_store_start();
    g_flags |= 1;
    return 0;
}

u32 bt_set_modes(s32 connectable, s32 discoverable) {
    auto valid = [](s32 v) { return v == -1 || v == 1 || v == 2; };
    if (!valid(connectable) || !valid(discoverable)) return BT_FAILED;
    if (connectable == -1 && discoverable == -1) return 0;
    g_modes_asked = true;
    if (connectable != -1) g_connectable = connectable;
    if (discoverable != -1) g_discoverable = discoverable;
    diziv_enter();
    btstack_set_scan(g_connectable == 1 ? 4 : 0,
                     connectable != -1 ? &BT_PAGE_SCAN_DEFAULT : nullptr,
                     g_discoverable == 1 ? 1 : 0,
                     discoverable != -1 ? &BT_INQUIRY_SCAN_DEFAULT : nullptr, kGiac);
    diziv_exit();
    return 0;
}

void bt_factory_test() {
    u32 found = bt_inquiry_test();
    con_message("Bluetooth Results", found > 0 ? "Test PASS\n" : "Test FAIL\n");
}

void bt_update_power_level() {
    bluecore_set_power(bt_any_link_up() ? 0 : 1);
}

void bt_store_start() {
    btstore_make_dirs();
}
