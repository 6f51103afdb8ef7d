// The modem link's state, shared by its files.
#pragma once

#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/3.2/gsm-omap/gsm_regs.h"
#include "ruda/omap/board/board_regs.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/time/timer.h"

// Where the modem's registers are (physical).
constexpr u32 GSM_MAILBOX_PHYS = regblock::modem_mailbox.phys, GSM_MAILBOX_SIZE = regblock::modem_mailbox.length;
constexpr u32 GSM_MMU_PHYS = regblock::modem_mmu.phys, GSM_MMU_SIZE = regblock::modem_mmu.length;
constexpr u32 GSM_CHANNEL_BYTES = 0xE000, GSM_CHANNEL_STRIDE = 0x2000;
constexpr u32 GSM_PACKET_CHANNEL = 3, GSM_TEST_CHANNEL = 2;

struct GsmChannel {
    Monitor monitor;
    u32 rx_write, rx_read, tx_write, tx_read; // 12-bit ring indexes
};

struct GsmLink {
    u32 mbox;      // mapped mailbox area
    u32 mmu;       // mapped memory unit of the modem
    u32 code_phys; // the firmware's code memory
    u32 code_virt;
    u32 code_size; // the firmware's size
    u32 chan_phys; // the channel megabyte
    u32 chan_virt;
    GsmChannel channel[GSM_CHANNELS];
    u64 flow_out, flow_in; // packet-channel flow bitmaps: ours, the modem's
    LockWord command_lock;
    Semaphore* reply_sem;
    KernelTimer* reply_timer;
    volatile u8 replied[GSM_MAILBOXES];
    u8 restore_sent;
    u8 packet_usable;
    u8 aborted;
    u8 mbox_thread_flag;
    u8 profile_thread_started;
    u32 ffs_map; // the modem's file-system image, mapped at the image request
    u32 ffs_map_size;
    u32 ffs_offset;
    void* held_image; // the image for the modem's boot request, or null
    u32 held_length;
    Device* device;
};

extern GsmLink gsm;

inline u16 mb_read(u32 off) {
    return reg_read16(gsm.mbox + off);
}
inline void mb_write(u32 off, u16 v) {
    reg_write16(gsm.mbox + off, v);
}
inline bool gsm_running() {
    return gsm.mbox && mb_read(MB_STATE) == GSM_STATE_RUNNING;
}
inline u8* gsm_ring(u32 c, bool transmit) {
    return word_ptr<u8>(gsm.chan_virt + c * GSM_CHANNEL_STRIDE + (transmit ? GSM_RING : 0));
}

// The start of the modem in two steps: the mailbox and memory-unit windows and the modem
// interface's pins; then, with the firmware in code memory at physical address code, the modem's
// memory unit, the channel megabyte, the mailbox thread, the start values of the mailbox area,
// the file-system image for the modem's boot request (choose_image gives the run mode), the
// switch-on and the "omapGsm" device. 1 when started.
void gsm_start_prepare();
u32 gsm_start_code(u32 code, u32 (*choose_image)());
// The modem's boot-time request for its file-system image (mailbox 1, request 0x1020), served
// by the mailbox thread: the system image's answer (gsm_ffs_restore, then the GSM serial ports
// unless the run mode is "none") unless the image sets its own.
extern void (*gsm_image_request)(u32 offset, u32 size);
// The modem's follow-up after its boot request: the GSM serial ports (and the AT console when
// it runs from boot), on a thread of their own.
void gsm_start_ports();

void gsm_chan_notify(u32 c);
void gsm_chan_reset();
void gsm_ffs_restore(u32 offset, u32 size);
u32 gsm_mbox_thread(u32);
// Serves every message the modem has posted, until none is pending.
void gsm_mbox_serve_pending();
void gsm_mbox_clear_slots();
// Started by the modem link as the handshake goes on: the GSM serial ports after the image
// request, the audio-profile set-up at the first word on the test channel.
u32 gsmport_init();
