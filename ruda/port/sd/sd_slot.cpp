// The card's life in the slot: insertion (initialisation, then the partition scan), removal,
// suspend and resume with the same or another card, and level changes. The transition
// semaphore orders them; the scan releases it when it ends.
#include <cstring>

#include "native/os_entry.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/sd/sd.h"

SdCard sd_card;

void sd_ops_fill(SdCard* c);

BlockDevice* sd_block_device() {
    SdCard* c = &sd_card;
    if (!(c->flags & kSdReady) || !c->block.read || !c->block.sector_count) return nullptr;
    if (!c->block.sector_count(&c->block)) return nullptr;
    return &c->block;
}

namespace {

u32 hook_suspend(u32 context) {
    return u32(sd_suspend(word_ptr<SdCard>(context)));
}
u32 hook_resume(u32 context) {
    return sd_resume(word_ptr<SdCard>(context));
}
u32 hook_power_off(u32 context) {
    return sd_card_removed(word_ptr<SdCard>(context));
}
u32 hook_level(u32 context, s32 level) {
    return sdcard_statechange(word_ptr<SdCard>(context), level);
}

const DeviceDescriptor kDescriptor = {0x47,
                                      ptr_word("SD Card"),
                                      0x46,
                                      0,
                                      0,
                                      fn_word(hook_suspend),
                                      fn_word(hook_resume),
                                      fn_word(hook_power_off),
                                      0,
                                      fn_word(hook_level),
                                      0,
                                      0};

void card_gone(SdCard* c) {
    hdEvent_post(kHdNoMedium, &c->block);
    fat_unmount_device(&c->block);
    block_device_gone(&c->block);
}

void announce(SdCard* c) {
    sd_ops_fill(c);
    c->flags |= kSdAnnounced;
    partition_scan_start(&c->block);
}

void clear_slots(SdCard* c) {
    c->block.read = nullptr;
    c->block.write = nullptr;
    c->block.read_multi = nullptr;
    c->block.write_multi = nullptr;
    c->block.sector_count = nullptr;
    c->block.sector_size = nullptr;
    c->block.media_id = nullptr;
}

} // namespace

void sd_init() {
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) panic("ruda/port/sd", __LINE__, "sd_init: no semaphore");
    sem_set_count(s, 1);
    sd_card.block.transition = s;
}

ErrorCode sd_card_inserted(u32 registers, u32 line, u32 registration_flags) {
    SdCard* c = &sd_card;
    if (!c->block.transition) sd_init();
    c->registration_flags = registration_flags;
    c->device = deviceRegister(&kDescriptor, ptr_word(c), 100, deviceLookup(0x46));
    c->host.base = registers;
    c->host.line = line;
    c->flags = 0;
    while (sem_wait(c->block.transition)) {
    }
    c->block.busy = 1;
    lock_acquire(&c->lock);
    ErrorCode e = sd_card_init(c);
    if (!e) {
        announce(c); // the scan ends the transition
        lock_release(&c->lock);
        return 0;
    }
    deviceUnregister(c->device);
    c->device = nullptr;
    lock_release(&c->lock);
    c->block.busy = 0;
    sem_signal(c->block.transition);
    return e;
}

ErrorCode sd_card_removed(SdCard* c) {
    while (sem_wait(c->block.transition)) {
    }
    c->block.busy = 1;
    fat_lock_device(&c->block);
    if (c->flags & kSdAnnounced) {
        card_gone(c);
        c->flags &= ~kSdAnnounced;
    } else {
        fat_unlock_device(&c->block);
    }
    lock_acquire(&c->lock);
    if (c->flags & kSdReady) sdhost_release(&c->host);
    c->flags = kSdRemoved;
    lock_release(&c->lock);
    c->block.busy = 0;
    sem_signal(c->block.transition);
    if (c->device) deviceUnregister(c->device);
    c->device = nullptr;
    c->block.write_protected = 0;
    c->ocr = 0;
    memset(c->cid, 0, sizeof c->cid);
    c->sector_count = 0;
    c->state = 0;
    c->block_length = 0;
    c->block_length_set = 0;
    clear_slots(c);
    return 0;
}

s32 sd_suspend(SdCard* c) {
    if (c->block.busy) return -1;
    while (sem_wait(c->block.transition)) {
    }
    c->block.busy = 1;
    fat_lock_device(&c->block);
    lock_acquire(&c->lock); // held until resume
    sdhost_release(&c->host);
    c->flags &= ~(kSdHostPowered | kSdReady);
    return 0;
}

ErrorCode sd_resume(SdCard* c) {
    u8 old_cid[17];
    memcpy(old_cid, c->cid, sizeof old_cid);
    ErrorCode e = sd_card_init(c);
    if (e) {
        if (c->device) deviceUnregister(c->device);
        c->device = nullptr;
        c->flags = kSdRemoved;
        lock_release(&c->lock);
        card_gone(c);
        c->block.busy = 0;
        sem_signal(c->block.transition);
        return kSdAbsent;
    }
    if (!memcmp(old_cid, c->cid, sizeof old_cid)) {
        deviceLevelChanged(c->device, 100);
        lock_release(&c->lock);
        fat_unlock_device(&c->block);
        c->block.busy = 0;
        sem_signal(c->block.transition);
        return 0;
    }
    lock_release(&c->lock);
    card_gone(c); // the old card's volumes (their locks go with them)
    lock_acquire(&c->lock);
    announce(c); // the new scan ends the transition
    deviceLevelChanged(c->device, 100);
    lock_release(&c->lock);
    return 0;
}

ErrorCode sdcard_statechange(SdCard* c, s32 level) {
    lock_acquire(&c->lock);
    ErrorCode e = 0;
    if (level == 0) {
        sdhost_release(&c->host);
        c->flags &= ~(kSdHostPowered | kSdReady);
    } else if (level == 100) {
        e = sd_card_init(c);
    } else {
        lock_release(&c->lock);
        panic("ruda/port/sd", __LINE__, "sdcard_statechange: unknown state <%d>\n", level);
    }
    if (!e) deviceLevelChanged(c->device, level);
    lock_release(&c->lock);
    return e;
}
