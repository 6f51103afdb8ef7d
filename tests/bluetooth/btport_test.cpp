// The Bluetooth serial port without a link, on a booted kernel: the read time-out, a write that
// fails at once, the settings that are only stored, the event queue's bound and its coalesced
// data events, a reader released when the queue is turned off, and the modem-status rule.
#include <gtest/gtest.h>

#include "bluetooth/bluecore.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/btport.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"
#include "tests/bluetooth/bt_chip_boot.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

// The record as btport_create_modem leaves it, without a registration.
BluetoothPort* make_port() {
    auto* p = static_cast<BluetoothPort*>(emallocz(sizeof(BluetoothPort)));
    p->op_sem = ptr_word(sem_create());
    p->rx_sem = ptr_word(sem_create());
    p->tx_sem = ptr_word(sem_create());
    p->rx_timer = ptr_word(timer_create(word_ptr<Semaphore>(p->rx_sem)));
    p->kind = BTPORT_KIND_MODEM;
    p->timeout = -1;
    return p;
}

SerialEvent take(BluetoothPort* p) {
    SerialEvent e = {};
    if (btport_get_event(p, &e) != 1) fail("no event");
    return e;
}

void modem(BluetoothPort* p, u8 status) {
    const u8 m[8] = {6, 0, 0, 0, status, 0, 0, 0};
    btport_modem_event(p, m, sizeof m);
}

struct Waiter {
    BluetoothPort* port;
    Semaphore* done;
    volatile u32 result;
};

u32 wait_for_event(u32 arg) {
    auto* w = word_ptr<Waiter>(arg);
    SerialEvent e;
    w->result = btport_get_event(w->port, &e);
    sem_signal(w->done);
    return 0;
}

RunOptions wall() {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 60;
    return o;
}

} // namespace

TEST(BtPort, WithoutALink) {
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            BluetoothPort* p = make_port();
            u8 buffer[16];
            // No link: a write fails at once; a read waits for its time-out and gives 0.
            KCHECK(btport_write(p, "AT\r", 3) == BTPORT_E_INTERRUPTED);
            KCHECK(btport_control(p, 6, 500) == 0 && btport_control(p, 5, 0) == 500);
            u64 start = ticks_now();
            KCHECK(btport_read(p, buffer, sizeof buffer) == 0);
            u64 ms = (ticks_now() - start) / ticks_from_ms(1);
            if (ms < 450 || ms > 3000) fail("the read waited %u ms", u32(ms));
            // The rate set through the control operation is stored with 8-N-1 and read back.
            KCHECK(btport_control(p, 3, 115200) == 0 && btport_control(p, 4, 0) == 115200);
            KCHECK(btport_getdatabits(p) == 8 && btport_getstopbits(p) == 1 &&
                   btport_getparity(p) == 0);
            KCHECK(btport_sent_count(p) == 0 && btport_received_count(p) == 0);

            // The queue off: no wait, 0.
            SerialEvent e;
            KCHECK(btport_get_event(p, &e) == 0);
            btport_events_enable(p, BTPORT_EVENT_QUEUE | 1u << 1 | 1u << 3 | 1u << 4);
            // A data-available event waiting unread stands for the next ones.
            btport_event(p, 1, 1);
            btport_event(p, 1, 1);
            for (u32 i = 0; i < 70; i++)
                btport_event(p, 3, i & 1);
            KCHECK(p->dropped == 7); // 1 data event and 63 CTS events fit
            e = take(p);
            KCHECK(e.type == 1 && e.old_value == 0 && e.new_value == 1);
            for (u32 i = 0; i < 63; i++) {
                e = take(p);
                if (e.type != 3 || e.new_value != (i & 1) || e.old_value != !(i & 1))
                    fail("event %u: %u %u %u", i, e.type, e.old_value, e.new_value);
            }
            // Taken, the data event can come again; types not asked for never do.
            btport_event(p, 1, 1);
            btport_event(p, 5, 1);
            e = take(p);
            KCHECK(e.type == 1);

            // The modem-status byte: CTS, then DSR and the peer's DTR.
            modem(p, 0x01);
            e = take(p);
            KCHECK(e.type == 3 && e.new_value == 1);
            modem(p, 0x0D);
            e = take(p);
            KCHECK(e.type == 4 && e.new_value == 1);
            e = take(p);
            KCHECK(e.type == 4 && e.new_value == 1);
            modem(p, 0x0D); // unchanged: nothing
            modem(p, 0x00);
            e = take(p);
            KCHECK(e.type == 3 && e.new_value == 0 && e.old_value == 1);
            for (int i = 0; i < 2; i++) {
                e = take(p);
                KCHECK(e.type == 4 && e.new_value == 0 && e.old_value == 1);
            }

            // A reader waiting for an event is released with 0 when the queue goes off.
            Waiter w = {p, sem_create(), 99};
            KernelThread* t = thr_create(group_current(), wait_for_event, ptr_word(&w));
            KCHECK(!is_error_ptr(t));
            thr_set_priority(t, 10);
            sleep_ticks(ticks_from_ms(50));
            KCHECK(w.result == 99);
            btport_events_disable(p, BTPORT_EVENT_QUEUE);
            KCHECK(sem_wait(w.done) == 0 && w.result == 0);
            KCHECK(btport_get_event(p, &e) == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The Java side asks for the serial profiles as soon as the start thread runs, long before the
// chip's bootstrap brings the stack up: the modem service still starts, once, when the stack is
// up, and a second request makes no second port.
TEST(BtPort, ProfilesAskedForWhileTheStackStarts) {
    RunResult r = run_kernel(
        [] {
            boot_to_bt_chip();
            bt_start();
            for (int i = 0; i < 1000 && !bt_running(); i++)
                sleep_ticks(ticks_from_ms(1));
            KCHECK(bt_running() && !bt_stack_up());
            bt_start_serial_profiles();
            KCHECK(btport_modem() == nullptr);
            KCHECK(sem_wait(bt_start_done()) == 0);
            KCHECK(bt_stack_up() && btstack_running());
            BluetoothPort* modem = btport_modem();
            if (!modem) fail("no modem service after the start");
            KCHECK(modem->channel != 0 && !strcmp(modem->name, "MODEM"));
            bt_start_serial_profiles();
            KCHECK(btport_modem() == modem);
            return 0;
        },
        wall());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
