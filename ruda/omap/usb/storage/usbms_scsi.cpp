// The mass-storage thread: each command block checked, reconciled with what the host expects,
// executed against the SD card, and answered with its status block.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/block/block.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/sd/sd.h"

namespace {

enum : u8 {
    TEST_UNIT_READY = 0x00,
    REQUEST_SENSE = 0x03,
    READ6 = 0x08,
    WRITE6 = 0x0A,
    INQUIRY = 0x12,
    MODE_SELECT6 = 0x15,
    MODE_SENSE6 = 0x1A,
    START_STOP_UNIT = 0x1B,
    PREVENT_ALLOW = 0x1E,
    READ_FORMAT_CAPACITIES = 0x23,
    READ_CAPACITY10 = 0x25,
    READ10 = 0x28,
    WRITE10 = 0x2A,
    SYNCHRONIZE_CACHE10 = 0x35,
    REPORT_LUNS = 0xA0,
};

u32 be32(const u8* p) {
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}
u32 be16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}
void put_be32(u8* p, u32 v) {
    p[0] = u8(v >> 24), p[1] = u8(v >> 16), p[2] = u8(v >> 8), p[3] = u8(v);
}

bool fail(u8 key, u8 asc) {
    usbms.sense_key = key;
    usbms.asc = asc;
    usbms.ascq = 0;
    return false;
}

void halt_in() {
    usbms.halted = 1;
    usb_ctl_lock();
    usb_ep_halt_set(USBMS_IN, true);
    usb_ctl_unlock();
}

// Before every block access: the card the host may use, or the sense of why not.
BlockDevice* medium() {
    lock_acquire(&usbms.lock);
    if (usbms.withheld) {
        lock_release(&usbms.lock);
        fail(2, 0x3A);
        return nullptr;
    }
    BlockDevice* card = sd_block_device();
    if (!card) {
        usbms.held = nullptr;
        lock_release(&usbms.lock);
        fail(2, 0x3A);
        return nullptr;
    }
    usbms.held = card;
    bool change = usbms.local_change;
    usbms.local_change = 0;
    lock_release(&usbms.lock);
    if (change) { // the local side mounted the card: it is taken, the host told of the change
        usbms_take_from_local();
        fail(6, 0x28);
        return nullptr;
    }
    return card;
}

// Blocks first..first+count between the card and buf.
bool transfer(bool write, u32 first, u32 count, u8* buf) {
    BlockDevice* d = medium();
    if (!d) return false;
    if (u64(first) + count > d->sector_count(d)) return fail(5, 0x21);
    if (!count) return true;
    ErrorCode e;
    if (write && d->write_multi) {
        e = d->write_multi(d, first, count, buf);
    } else if (!write && d->read_multi) {
        e = d->read_multi(d, first, count, buf);
    } else {
        e = 0;
        for (u32 i = 0; i < count && !e; i++) {
            if (i && !(d = medium())) return false;
            u8* at = buf + i * USBMS_BLOCK;
            e = write ? d->write(d, first + i, at) : d->read(d, first + i, at);
        }
    }
    if (is_error(e)) return write ? fail(3, 0x0C) : fail(3, 0x11);
    return true;
}

// The answer's first n bytes into the command's buffer, which is absent when the host takes
// no data.
u32 answer_from(u8* out, const void* from, u32 n) {
    if (n) memcpy(out, from, n);
    return n;
}

void text(u8* at, const char* s, u32 width) {
    memset(at, 0, width);
    memcpy(at, s, strlen(s) < width ? strlen(s) : width);
}

// Runs the command; its answer (data to the host) in usbms.data, its length in *answer.
bool run(const UsbmsCbw& c, const UsbmsIntent& intent, u32* answer) {
    const u8* cb = c.cb;
    u8* out = usbms.data;
    *answer = 0;
    switch (cb[0]) {
    case TEST_UNIT_READY:
        return medium() != nullptr;
    case REQUEST_SENSE: {
        u8 s[18] = {0x70, 0, usbms.sense_key, 0, 0, 0, 0, 10, 0, 0, 0, 0, usbms.asc, usbms.ascq};
        *answer = answer_from(out, s, intent.length);
        usbms.sense_key = usbms.asc = usbms.ascq = 0;
        return true;
    }
    case READ6:
    case WRITE6: {
        u32 block = (u32(cb[1]) & 0x1F) << 16 | be16(cb + 2);
        u32 count = cb[4] ? cb[4] : 256;
        bool ok = transfer(cb[0] == WRITE6, block, count, out);
        if (ok && cb[0] == READ6) *answer = count * USBMS_BLOCK;
        if (!ok && cb[0] == READ6) halt_in();
        return ok;
    }
    case READ10:
    case WRITE10: {
        u32 block = be32(cb + 2), count = be16(cb + 7);
        bool ok = transfer(cb[0] == WRITE10, block, count, out);
        if (ok && cb[0] == READ10) *answer = count * USBMS_BLOCK;
        if (!ok && cb[0] == READ10) halt_in();
        return ok;
    }
    case INQUIRY: {
        if ((cb[1] & 3) || cb[2]) return fail(5, 0x24);
        u8 q[36] = {};
        q[0] = c.lun ? 0x7F : 0x00;
        q[1] = c.lun ? 0 : 0x80;
        q[2] = 5, q[3] = 2, q[4] = 31;
        text(q + 8, "Veltra", 8);
        text(q + 16, "Mass Storage", 16);
        text(q + 32, "2.5", 4);
        *answer = answer_from(out, q, intent.length);
        return true;
    }
    case MODE_SELECT6:
        return true;
    case MODE_SENSE6: {
        const u8 m[4] = {3, 0, 0, 0};
        *answer = answer_from(out, m, intent.length);
        return true;
    }
    case START_STOP_UNIT:
        lock_acquire(&usbms.lock);
        if ((cb[4] & 3) == 2) {
            usbms.withheld = 1;
            if (usbms.held) usbms_hand_back();
        } else if ((cb[4] & 3) == 3) {
            usbms.withheld = 0;
        }
        lock_release(&usbms.lock);
        return true;
    case PREVENT_ALLOW:
        if ((cb[4] & 3) == 1)
            usbms_release_stop();
        else
            usbms_release_start();
        return true;
    case READ_FORMAT_CAPACITIES: {
        BlockDevice* d = usbms.withheld ? nullptr : sd_block_device();
        if (!d) return fail(2, 0x3A);
        u8 f[20] = {0, 0, 0, 16};
        u32 blocks = d->sector_count(d), size = d->sector_size(d);
        for (u32 i = 0; i < 2; i++) {
            u8* at = f + 4 + 8 * i;
            put_be32(at, blocks);
            at[4] = i == 0 ? 2 : 0;
            at[5] = u8(size >> 16), at[6] = u8(size >> 8), at[7] = u8(size);
        }
        *answer = answer_from(out, f, intent.length);
        return true;
    }
    case READ_CAPACITY10: {
        if ((cb[8] & 1) && be32(cb + 2)) return fail(5, 0x24);
        BlockDevice* d = medium();
        if (!d) {
            halt_in();
            return false;
        }
        put_be32(out, d->sector_count(d) - 1);
        put_be32(out + 4, d->sector_size(d));
        *answer = 8;
        return true;
    }
    case SYNCHRONIZE_CACHE10: {
        BlockDevice* d = medium();
        if (!d) return false;
        if (u64(be32(cb + 2)) + be16(cb + 7) > d->sector_count(d)) return fail(5, 0x21);
        return true;
    }
    case REPORT_LUNS: {
        if (be32(cb + 6) < 16) return fail(5, 0x24);
        u8 r[16] = {0, 0, 0, 8};
        *answer = answer_from(out, r, intent.length);
        return true;
    }
    default:
        return fail(5, 0x20);
    }
}

void finish(u32 tag, u32 residue, u8 status, bool to_host, u32 answer, u32 host_length) {
    usbms_csw_build(tag, residue, status, usbms.csw);
    bool halted = usbms.halted;
    usbms.halted = 0;
    if (to_host && !halted && (answer || host_length)) {
        // Data to the host, or an empty packet where the host expected data that does not come.
        usbms.answer = answer;
        usbms.data_pos = 0;
        usbms.zlp = answer < host_length && answer % USBMS_PACKET == 0;
        usbms.state = USBMS_SENDING;
    } else {
        if (usbms.data) efree(usbms.data);
        usbms.data = nullptr;
        usbms.state = USBMS_STATUS;
    }
    if (usb_drv.service_sem) sem_signal(usb_drv.service_sem);
}

void execute() {
    UsbmsCbw c = {};
    if (!usbms_cbw_parse(usbms.cbw, usbms.cbw_length, &c)) {
        // Not a command block: nothing of it is taken, no status goes out, and both bulk
        // endpoints stall until the host's reset recovery.
        usbms.reset_needed = 1;
        usb_ctl_lock();
        usb_ep_halt_set(USBMS_IN, true);
        usb_ep_halt_set(USBMS_OUT, false);
        usb_ctl_unlock();
        if (usbms.data) efree(usbms.data);
        usbms.data = nullptr;
        usbms.state = USBMS_WAIT_COMMAND;
        return;
    }
    bool to_host = c.length && (c.flags & 0x80);
    UsbmsIntent intent = usbms_intent(c);
    UsbmsPlan plan = usbms_plan(c, intent);
    if (to_host && !usbms.data) {
        void* b = emalloc_nogc(c.length);
        usbms.data = is_error_ptr(b) ? nullptr : static_cast<u8*>(b);
        usbms.data_length = usbms.data ? c.length : 0;
    }
    if (c.cb[0] != REQUEST_SENSE) usbms.sense_key = usbms.asc = usbms.ascq = 0;
    if (plan.status == USBMS_PHASE_ERROR) {
        finish(c.tag, plan.residue, USBMS_PHASE_ERROR, to_host, 0, c.length);
        return;
    }
    bool ok;
    u32 answer = 0;
    usbms.halted = 0;
    if (c.lun && c.cb[0] != INQUIRY && c.cb[0] != REQUEST_SENSE && c.cb[0] != REPORT_LUNS)
        ok = fail(5, 0x25);
    else if (plan.move && !usbms.data) // no buffer for the data
        ok = fail(4, 0x44);
    else
        ok = run(c, intent, &answer);
    if (!ok) {
        finish(c.tag, c.length, USBMS_FAILED, to_host, 0, c.length);
        return;
    }
    if (answer > plan.move) answer = plan.move;
    finish(c.tag, c.length - (to_host ? answer : plan.move), USBMS_PASSED, to_host, answer,
           c.length);
}

} // namespace

void usbms_bulk_reset() {
    usbms.reset_needed = 0;
}

bool usbms_halt_kept(u32 ep, bool in) {
    return usbms.reset_needed && ((ep == USBMS_IN && in) || (ep == USBMS_OUT && !in));
}

u32 usbms_thread(u32) {
    for (;;) {
        if (sem_wait(usbms.sem) != 0) return 0;
        if (usbms.state == USBMS_READY) execute();
    }
}
