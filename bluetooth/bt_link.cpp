// Link events from the stack, under the profile lock, and the requests on links.
#include "bluetooth/bt_link.h"

#include <string.h>

#include "bluetooth/bt_neighbours.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/btstore.h"
#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kAddressBlock = 12;
constexpr u32 kLinkDisconnecting = 5;

Semaphore* sem_of(BtProfileRecord* r) {
    return word_ptr<Semaphore>(r->sem);
}

// A heap block holding the address for an event; dropped with the event when there is none.
u32 address_block(const BtAddr* a) {
    auto* b = static_cast<BtAddr*>(emallocz(kAddressBlock));
    if (!b || is_error_ptr(b)) return 0;
    *b = *a;
    return ptr_word(b);
}

void post(s32 queue, u32 t, u32 b, u32 c, const BtAddr* a) {
    u32 d = address_block(a);
    if (!d) return;
    if (!bt_evq_post(queue, t, 0, b, c, d)) efree(word_ptr<void>(d));
}

BtProfileRecord* link_record(const BtAddr* a, bool make) {
    BtProfileRecord* r = profile_find_kind_addr(PROFILE_LINK, a);
    if (!r && make) {
        r = profile_create(-1, PROFILE_LINK, 0);
        if (r) r->addr = *a;
    }
    return r;
}

void link_down(BtProfileRecord* r, const BtAddr* a) {
    post(0, BT_EV_LINK_DOWN, 0, 0, a);
    for (BtNode* n = word_ptr<BtNode>(link_nodes(r)); n; n = word_ptr<BtNode>(n->next))
        for (BtPair* p = word_ptr<BtPair>(n->pairs); p; p = word_ptr<BtPair>(p->next))
            post(s32(p->a), BT_EV_SERVICE_GONE, p->b, u32(n->id), a);
    if (r->words[0] == kLinkDisconnecting) {
        // bt_disconnect_link waits on it and removes it.
        sem_signal(sem_of(r));
    } else {
        profile_remove(r);
    }
    for (BtProfileRecord* w = profile_find_kind_addr(PROFILE_KIND5, a); w;
         w = profile_find_next_sub_addr(w->sub_kind, a, w))
        if (w->kind == PROFILE_KIND5) sem_signal(sem_of(w));
}

void save_paired(const BtAddr* a, const u8* key) {
    u32 cod = 0;
    char name[257] = {};
    btname_lock();
    BtNameEntry* e = btname_find(a);
    bool cached_cod = e && e->cod != ~0u;
    if (cached_cod) cod = e->cod;
    if (e && e->name) strncpy(name, word_ptr<char>(e->name), sizeof name - 1);
    btname_unlock();
    BtDeviceRecord* old = btstore_find(a);
    if (!cached_cod && old) cod = old->cod;
    if (!name[0] && old && btrec_name(old)) strncpy(name, btrec_name(old), sizeof name - 1);
    u32 flags = old ? old->flags : 0;
    if (old) efree(old);
    u32 n = name[0] ? u32(strlen(name)) + 1 : 0;
    auto* rec = static_cast<BtDeviceRecord*>(emallocz(BTREC_HEAD + n));
    if (!rec || is_error_ptr(rec)) return;
    rec->addr = *a;
    rec->cod = cod;
    rec->flags = flags;
    memcpy(rec->link_key, key, 16);
    rec->name_length = n;
    if (n) memcpy(rec + 1, name, n);
    btstore_write(rec);
    efree(rec);
}

} // namespace

void bt_service_stack_started(u8) {
    btstack_set_link_handler(bt_link_event);
    btstack_set_mode_handler(bt_link_mode_event);
}

void bt_link_mode_event(const BtLinkEvent* e) {
    static const u32 kState[4] = {1, 4, 2, 3};
    if (e->code < BT_MODE_ACTIVE || e->code > BT_MODE_PARK) return;
    BtAddr a;
    bt_addr_from_bytes(&a, e->address);
    profile_lock();
    if (BtProfileRecord* r = link_record(&a, false))
        link_state(r) = kState[e->code - BT_MODE_ACTIVE];
    profile_unlock();
    bt_update_power_level();
}

void bt_link_event(const BtLinkEvent* e) {
    BtAddr a;
    bt_addr_from_bytes(&a, e->address);
    bool power = false;
    profile_lock();
    switch (e->code) {
    case BT_LINK_UP:
        link_record(&a, true);
        post(0, BT_EV_LINK_UP, 0, 0, &a);
        power = true;
        break;
    case BT_LINK_DOWN:
        if (BtProfileRecord* r = link_record(&a, false)) link_down(r, &a);
        power = true;
        break;
    case BT_LINK_KEY_REQUEST: {
        BtDeviceRecord* rec = btstore_find(&a);
        BtProfileRecord* r = rec ? link_record(&a, true) : nullptr;
        if (rec && r) {
            link_flags(r) |= BT_LINK_PAIRED;
            btstack_link_key_reply(e->address, rec->link_key);
        } else {
            btstack_link_key_reply(e->address, nullptr);
        }
        if (rec) efree(rec);
        break;
    }
    case BT_PIN_REQUEST:
        if (BtProfileRecord* r = link_record(&a, true)) link_flags(r) |= BT_LINK_PIN_REQUESTED;
        post(0, BT_EV_PIN_REQUEST, 0, 0, &a);
        break;
    case BT_LINK_KEY_CREATED:
        save_paired(&a, e->key);
        if (BtProfileRecord* r = link_record(&a, false))
            link_flags(r) = (link_flags(r) | BT_LINK_PAIRED) & ~BT_LINK_PIN_REQUESTED;
        break;
    case BT_AUTHORIZE:
        bt_authorize_event(e, &a);
        break;
    case BT_AUTH_COMPLETE: {
        if (BtProfileRecord* s = profile_find_kind_addr(PROFILE_PAIR_SESSION, &a)) {
            post(s->queue, BT_EV_PAIRED, s->argument, e->result ? 0 : 8, &a);
            profile_remove(s);
        }
        if (BtProfileRecord* w = profile_find_kind_addr(PROFILE_PAIR_WAIT, &a)) {
            w->result = e->result == 1 ? 0 : 8;
            sem_signal(sem_of(w));
        }
        if (BtProfileRecord* r = link_record(&a, false)) link_flags(r) &= ~BT_LINK_PIN_REQUESTED;
        break;
    }
    default:
        break;
    }
    profile_unlock();
    if (power) bt_update_power_level();
}

u32 bt_pair(const BtAddr* addr) {
    profile_lock();
    BtProfileRecord* w = profile_create(-1, PROFILE_PAIR_WAIT, 0);
    if (!w) {
        profile_unlock();
        return 0x7FFFFFFF;
    }
    w->addr = *addr;
    w->result = 8;
    s32 id = w->id;
    btstore_delete(addr);
    u8 bytes[6];
    bt_addr_to_bytes(addr, bytes);
    // Only this call removes the record, so its semaphore outlives the wait; a completion
    // before the wait leaves its count behind.
    Semaphore* sem = sem_of(w);
    u32 st = btstack_authenticate(bytes);
    profile_unlock();
    u32 interrupted = st == 0 ? sem_wait(sem) : 0;
    profile_lock();
    w = profile_find_id(id);
    u32 result = 8;
    if (w) {
        if (st == 0 && !interrupted) result = w->result;
        profile_remove(w);
    }
    profile_unlock();
    return result;
}

u32 bt_reply_pin(const BtAddr* addr, const u8* pin, u32 length) {
    if (length > 16) return 8;
    profile_lock();
    BtProfileRecord* r = link_record(addr, false);
    u32 st = 8;
    if (r && (link_flags(r) & BT_LINK_PIN_REQUESTED)) {
        u8 bytes[6];
        bt_addr_to_bytes(addr, bytes);
        st = btstack_pin_reply(bytes, pin, length);
        if (st == 0) link_flags(r) &= ~BT_LINK_PIN_REQUESTED;
    }
    profile_unlock();
    return st;
}

u32 bt_disconnect_link(BtProfileRecord* link) {
    profile_lock();
    u8 bytes[6];
    bt_addr_to_bytes(&link->addr, bytes);
    if (btstack_link_handle(bytes, true) < 0) {
        profile_unlock();
        return 8;
    }
    s32 id = link->id;
    link->words[0] = kLinkDisconnecting;
    Semaphore* sem = sem_of(link);
    u32 st = btstack_disconnect(bytes);
    profile_unlock();
    if (st == 0) sem_wait(sem); // the link-down event signals it and leaves the record to us
    profile_lock();
    BtProfileRecord* r = profile_find_id(id);
    if (r) {
        link_state(r) = 0;
        profile_remove(r);
    }
    profile_unlock();
    bt_update_power_level();
    return 0;
}

u32 bt_disconnect_all() {
    for (;;) {
        profile_lock();
        BtProfileRecord* r = profile_find_kind(PROFILE_LINK);
        profile_unlock();
        if (!r || bt_disconnect_link(r) != 0) return 0;
    }
}

u32 bt_connection_state(const BtAddr* addr) {
    profile_lock();
    u32 s = link_record(addr, false) ? 1 : 0;
    BtProfileRecord* ag = profile_find_kind_addr(PROFILE_AG, addr);
    if (ag && ag_bytes(ag)[1] == AG_CONNECTED) s |= 2;
    profile_unlock();
    return s;
}

s32 bt_link_state(const BtAddr* addr) {
    u8 bytes[6];
    bt_addr_to_bytes(addr, bytes);
    if (btstack_link_handle(bytes, false) < 0) return -1;
    return btstack_link_handle(bytes, true) >= 0 ? 1 : 0;
}

s32 bt_link_handle(const BtAddr* addr) {
    u8 bytes[6];
    bt_addr_to_bytes(addr, bytes);
    return btstack_link_handle(bytes, false);
}
