// Mailbox transfers and commands, and the mailbox thread that serves the modem's messages:
// abort reports, command replies, the boot-time image request and the channel notifications.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/port/print/print.h"
#include "ruda/port/threads/kthread.h"

namespace {

constexpr const char* kModule = "ruda/omap/3.2/gsm-omap";
constexpr u64 kFirstPoll = 1625, kPoll = 6500;
constexpr u32 kPolls = 250;
constexpr u64 kReplyTicks = 32500000; // 5 s
constexpr s32 kMailboxPriority = 23, kProfilePriority = 18;
constexpr u32 kAbortMailbox = 0, kCommandMailbox = 1, kFirstChannelMailbox = 5;
constexpr u16 kImageRequest = 0x1020;

u32 ports_thread(u32) {
    gsmport_init();
    if (at_console_wanted_at_boot()) at_console_start();
    return 0;
}

void image_request(u32 offset, u32 size) {
    gsm_ffs_restore(offset, size);
    if (omap_run_mode != GSM_MODE_NONE) gsm_start_ports();
}

void put_slot(u32 base, u32 n, const u32* words) {
    const u16* h = reinterpret_cast<const u16*>(words);
    for (u32 i = 0; i < 8; i++)
        mb_write(base + MB_SLOT_STRIDE * n + 2 * i, h[i]);
}

void get_slot(u32 base, u32 n, u32* words) {
    u16* h = reinterpret_cast<u16*>(words);
    for (u32 i = 0; i < 8; i++)
        h[i] = mb_read(base + MB_SLOT_STRIDE * n + 2 * i);
}

void channel_message(u32 c, const u32* w) {
    GsmChannel& ch = gsm.channel[c];
    mon_enter(&ch.monitor);
    ch.tx_read = w[0] % GSM_RING;
    ch.rx_write = w[1] % GSM_RING;
    if (c == GSM_PACKET_CHANNEL) gsm.flow_in = w[2] | u64(w[3]) << 32;
    if (c == GSM_TEST_CHANNEL && !gsm.profile_thread_started) {
        gsm.profile_thread_started = 1;
        kernel_thread_start(gsm_audio_profiles_sync, kProfilePriority);
    }
    gsm.replied[kFirstChannelMailbox + c] = 1;
    mon_notify(&ch.monitor, 1);
    mon_exit(&ch.monitor);
}

void serve(u32 n) {
    u32 w[4];
    mb_write(MB_PENDING, u16(1u << n));
    get_slot(MB_FROM_MODEM, n, w);
    if (n == kAbortMailbox) {
        if (w[0] != 1) return;
        gsm.aborted = 1;
        gsm_dump(w[2], w[3]);
        panic(kModule, 451, "GSM ABORT: %p %p %p %p\n", (void*)uptr(w[0]), (void*)uptr(w[1]),
              (void*)uptr(w[2]), (void*)uptr(w[3]));
    }
    if (n == kCommandMailbox) {
        if (u16(w[0]) == kImageRequest) {
            gsm_image_request(w[1], w[2]);
            return;
        }
        gsm.replied[kCommandMailbox] = 1;
        sem_signal_noyield(gsm.reply_sem);
        return;
    }
    if (n >= kFirstChannelMailbox) channel_message(n - kFirstChannelMailbox, w);
}

} // namespace

void (*gsm_image_request)(u32 offset, u32 size) = image_request;

void gsm_start_ports() {
    kernel_thread_start(ports_thread, kMailboxPriority);
}

void gsm_mbox_clear_slots() {
    static const u32 kZero[4] = {};
    for (u32 n = 0; n < GSM_MAILBOXES; n++) {
        put_slot(MB_TO_MODEM, n, kZero);
        put_slot(MB_FROM_MODEM, n, kZero);
    }
}

s32 gsm_mbox_xfer(u32 n, u32 wait, void* message) {
    if (!gsm_running() || n >= GSM_MAILBOXES) return -1;
    u32* w = static_cast<u32*>(message);
    if (wait) sem_set_count(gsm.reply_sem, 0);
    put_slot(MB_TO_MODEM, n, w);
    gsm.replied[n] = 0;
    mb_write(MB_DOORBELL, u16(1u << n));
    sleep_ticks(kFirstPoll);
    u32 polls = 0;
    while ((mb_read(MB_DOORBELL) & (1u << n)) && polls < kPolls) {
        sleep_ticks(kPoll);
        polls++;
    }
    u16 bell = mb_read(MB_DOORBELL);
    if (bell & (1u << n)) {
        kprintf("I = %d; M_ICR = %x\n", int(polls), unsigned(bell));
        panic(kModule, 824, "MBOX %d: no acknowledge on %d (%d)\n", int(n), int(w[0]), int(bell));
    }
    if (!wait) return 0;
    timer_start(gsm.reply_timer, kReplyTicks);
    while (sem_wait(gsm.reply_sem) == ERR_INTERRUPTED) {
    }
    timer_disarm(gsm.reply_timer);
    if (!gsm.replied[n])
        panic(kModule, 841, "MBOX %d: no response on 0x%x\n", int(n), unsigned(w[0]));
    get_slot(MB_FROM_MODEM, n, w);
    return 0;
}

void gsm_mbox_serve_pending() {
    while (u16 pending = mb_read(MB_PENDING)) {
        for (u32 n = 0; n < GSM_MAILBOXES; n++)
            if (pending & (1u << n)) serve(n);
    }
}

u32 gsm_mbox_thread(u32) {
    Semaphore* irq = sem_create();
    irq_attach(irq, GSM_IRQ_LINE);
    for (;;) {
        gsm.mbox_thread_flag = 1;
        gsm_mbox_serve_pending();
        irq_ack(GSM_IRQ_LINE);
        // A message posted after the last look, while the line was off, has no edge left.
        if (mb_read(MB_PENDING)) continue;
        sem_wait(irq);
    }
}

// The modem's boot request for its file-system image.
void gsm_ffs_restore(u32 offset, u32 size) {
    u8 m[16] = {};
    gsm.ffs_offset = offset;
    gsm.ffs_map = gsm_modem_memory(offset, size);
    gsm.ffs_map_size = size;
    if (gsm.held_image && gsm.held_length == size && gsm.ffs_map) {
        memcpy(word_ptr<u8>(gsm.ffs_map), gsm.held_image, size);
        m[4] = 1;
    } else if (gsm.held_image) {
        kprintf("Wrong length: %d should be %d\n", int(gsm.held_length), int(size));
        gsm_drop_held_image();
        omap_run_mode = GSM_MODE_NONE;
    }
    gsm_mbox_command(GC_FFS_RESTORE_REQ, m);
}
