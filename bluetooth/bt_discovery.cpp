// The discovery session: the inquiry pauses for each new device's name and reports the device
// once with it; the session ends with event 9.
#include "bluetooth/bt_request.h"
#include "bluetooth/btreq.h"
#include "bluetooth/btstore.h"
#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/port/mem/heap.h"

#include <string.h>

namespace {

// The session's kind-specific words.
u32& state(BtProfileRecord* s) {
    return s->words[0];
} // 0 idle, 1 inquiry, 2 name request
u32& unknown_only(BtProfileRecord* s) {
    return s->words[1];
}
u32& class_mask(BtProfileRecord* s) {
    return s->words[2];
}
u32& handle(BtProfileRecord* s) {
    return s->words[3];
}

constexpr u32 kDeviceBlock = 20;
constexpr u32 kNotMeasured = 0x7F;

void end(BtProfileRecord* s, u32 c) {
    bt_evq_post(s->queue, BT_EV_DISCOVERY_DONE, 0, s->argument, c, 0);
    profile_remove(s);
}

u32 start_inquiry(BtProfileRecord* s);

// The name of a found device (or its failure): report it, then the inquiry goes on.
void name_done(u16 type, u32 id, const BtConfirm* c) {
    if (type != 0) return;
    profile_lock();
    BtProfileRecord* s = profile_find_id(s32(id));
    if (!s || s->kind != PROFILE_KIND3 || state(s) != 2) {
        profile_unlock();
        return;
    }
    BtAddr a;
    bt_addr_from_bytes(&a, c->address);
    auto* block = static_cast<u32*>(emallocz(kDeviceBlock));
    btname_lock();
    BtNameEntry* e = c->status == 0 ? btname_update(&a, ~0u, 0, c->text) : btname_find(&a);
    if (!e) e = btname_find(&a);
    if (block && !is_error_ptr(block) && e) {
        *reinterpret_cast<BtAddr*>(block) = a;
        block[2] = e->cod;
        if (e->name) {
            u32 n = u32(strlen(word_ptr<char>(e->name))) + 1;
            char* copy = static_cast<char*>(emalloc(n));
            if (copy && !is_error_ptr(copy)) {
                memcpy(copy, word_ptr<char>(e->name), n);
                block[3] = ptr_word(copy);
            }
        }
        block[4] = kNotMeasured;
    } else if (block && !is_error_ptr(block)) {
        efree(block);
        block = nullptr;
    }
    btname_unlock();
    bool queued = block && bt_evq_post(s->queue, BT_EV_DEVICE, 0, s->argument, 0, ptr_word(block));
    if (!queued && block && !is_error_ptr(block)) {
        if (block[3]) efree(word_ptr<void>(block[3]));
        efree(block);
    }
    if (queued && start_inquiry(s) == 0) {
        profile_unlock();
        return;
    }
    end(s, 1);
    profile_unlock();
}

void inquiry_event(const BtInquiryMessage* m, u32 id) {
    profile_lock();
    BtProfileRecord* s = profile_find_id(s32(id));
    if (!s || s->kind != PROFILE_KIND3 || handle(s) != m->handle) {
        profile_unlock();
        return;
    }
    if (m->kind == BT_INQUIRY_DONE) {
        if (state(s) == 1) end(s, m->ok ? 3 : 1);
        profile_unlock();
        return;
    }
    BtAddr a;
    bt_addr_from_bytes(&a, m->address);
    bool skip = state(s) != 1 || (class_mask(s) && !(class_mask(s) & m->cod));
    if (!skip && unknown_only(s)) skip = btstore_contains(&a);
    btname_lock();
    if (!skip && btname_find(&a)) skip = true; // reported once
    if (!skip && !btname_add(&a, m->cod, u32(m->clock_offset) | 0x8000, nullptr)) skip = true;
    btname_unlock();
    if (skip) {
        profile_unlock();
        return;
    }
    // The inquiry pauses while the name is asked for.
    if (btstack_inquiry_cancel(u16(handle(s))) == 0) state(s) = 0;
    if (btstack_remote_name(m->address, u16(m->clock_offset | 0x8000), name_done, u32(s->id)) == 0)
        state(s) = 2;
    else if (state(s) == 0 && start_inquiry(s) != 0)
        end(s, 1);
    profile_unlock();
}

u32 start_inquiry(BtProfileRecord* s) {
    u32 tags[] = {BT_TAG_INQUIRY_LENGTH, 20, BT_TAG_INQUIRY_MAX, 128, BT_TAG_END};
    u16 h = 0;
    state(s) = 1;
    u32 st = btstack_inquiry_start(inquiry_event, u32(s->id), &h, tags);
    handle(s) = h;
    if (st) state(s) = 0;
    return st;
}

} // namespace

u32 bt_discovery_start(s32 queue, u32 unknown, u32 mask, u32 endpoint) {
    diziv_enter();
    profile_lock();
    BtProfileRecord* s = profile_create(queue, PROFILE_KIND3, endpoint);
    u32 st = 8;
    if (s) {
        unknown_only(s) = unknown;
        class_mask(s) = mask;
        btname_lock();
        btname_clear();
        btname_unlock();
        st = start_inquiry(s);
        if (st) profile_remove(s);
    }
    profile_unlock();
    diziv_exit();
    return st;
}

u32 bt_discovery_cancel(s32 queue, u32 endpoint) {
    diziv_enter();
    profile_lock();
    BtProfileRecord* s = profile_find_arg(endpoint, queue);
    u32 st = 8;
    if (s && s->kind == PROFILE_KIND3) {
        st = state(s) == 1 ? btstack_inquiry_cancel(u16(handle(s))) : 0;
        if (st == 0) {
            // A name request that still runs finds no session when it ends.
            bt_evq_post(s->queue, BT_EV_DISCOVERY_DONE, 0, s->argument, 2, 0);
            profile_remove(s);
        }
    }
    profile_unlock();
    diziv_exit();
    return st;
}
