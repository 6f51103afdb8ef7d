// What the Java API asks of links beyond pairing: PIN answers of a pairing session,
// authenticating an existing link, the subscribers and authorization of service nodes.
#include <string.h>

#include "bluetooth/bt_link.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/bt_sdp.h"
#include "bluetooth/btreq.h"
#include "bluetooth/profile.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/sem.h"

namespace {

BtNode* node_by_id(BtProfileRecord* link, s32 id) {
    for (BtNode* n = word_ptr<BtNode>(link_nodes(link)); n; n = word_ptr<BtNode>(n->next))
        if (n->id == id) return n;
    return nullptr;
}

} // namespace

u32 bt_reply_pin_session(s32 queue, u32 endpoint, const BtAddr* addr, const u8* pin, u32 length) {
    if (length > 16) return 8;
    if (length == 0) return bt_reply_pin(addr, pin, 0) == 0 ? 0 : 8;
    profile_lock();
    BtProfileRecord* s = profile_create(queue, PROFILE_PAIR_SESSION, endpoint);
    s32 id = s ? s->id : -1;
    if (s) s->addr = *addr;
    profile_unlock();
    if (!s) return 8;
    u32 st = bt_reply_pin(addr, pin, length);
    if (st != 0) {
        // Nothing was asked of this device: the session goes again and nothing changed.
        profile_lock();
        if (BtProfileRecord* again = profile_find_id(id)) profile_remove(again);
        profile_unlock();
        return 8;
    }
    return 0;
}

u32 bt_authenticate_link(const BtAddr* addr) {
    profile_lock();
    if (!profile_find_kind_addr(PROFILE_LINK, addr)) {
        profile_unlock();
        return 0x7FFFFFFE;
    }
    BtProfileRecord* w = profile_create(-1, PROFILE_PAIR_WAIT, 0);
    if (!w) {
        profile_unlock();
        return 0x7FFFFFFD;
    }
    w->addr = *addr;
    w->result = 8;
    s32 id = w->id;
    Semaphore* sem = word_ptr<Semaphore>(w->sem);
    u8 bytes[6];
    bt_addr_to_bytes(addr, bytes);
    u32 st = btstack_authenticate(bytes);
    profile_unlock();
    u32 interrupted = st == 0 ? sem_wait(sem) : 0;
    profile_lock();
    u32 result = 0x7FFFFFFD;
    if ((w = profile_find_id(id))) {
        if (st == 0 && !interrupted && w->result == 0) result = 0;
        profile_remove(w);
    }
    profile_unlock();
    return result;
}

u32 bt_node_subscribe(const BtAddr* addr, s32 node, s32 queue, u32 endpoint) {
    profile_lock();
    BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, addr);
    BtNode* n = link ? node_by_id(link, node) : nullptr;
    bool added = n && (profile_pair_find(n, u32(queue), endpoint) ||
                       profile_pair_add(n, u32(queue), endpoint));
    profile_unlock();
    return added ? 0 : 0x7FFFFFFF;
}

u32 bt_node_unsubscribe(const BtAddr* addr, s32 node, s32 queue, u32 endpoint) {
    profile_lock();
    BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, addr);
    u32 result = 0;
    if (link) {
        BtNode* n = node_by_id(link, node);
        BtPair* p = n ? profile_pair_find(n, u32(queue), endpoint) : nullptr;
        if (p)
            profile_pair_remove(n, p);
        else
            result = 0x7FFFFFFF;
    }
    profile_unlock();
    return result;
}

u32 bt_channel_authorized(s32 queue, u32 endpoint, u32 channel_kind, const BtAddr* addr,
                          u32* value) {
    diziv_enter();
    BtRequest* r = btreq_find(queue, endpoint);
    u32 service = channel_kind == 1 || channel_kind == 2 ? 0 : 1;
    u32 channel = r ? r->psm_or_channel : 0;
    bool known = r && channel_kind >= 1 && channel_kind <= 4;
    u32 status = 0x7FFFFFFE;
    if (known) {
        profile_lock();
        if (BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, addr)) {
            BtNode* n = profile_node_find(link, channel, service);
            *value = n ? n->flag : 0;
            status = 0;
        }
        profile_unlock();
    }
    diziv_exit();
    return status;
}

u32 bt_node_service_record(const BtAddr* addr, s32 node) {
    if (!addr) return 0xFFFF;
    profile_lock();
    BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, addr);
    BtNode* n = link ? node_by_id(link, node) : nullptr;
    u32 channel = n ? n->a : 0, service = n ? n->b : 0;
    profile_unlock();
    return n ? bt_find_service_record(service, channel) : 0xFFFF;
}

u32 bt_link_paired_flag(const BtAddr* addr, u32* value) {
    profile_lock();
    BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, addr);
    if (link) *value = link_flags(link) & BT_LINK_PAIRED ? 2 : 0;
    profile_unlock();
    return link ? 0 : 8;
}

void bt_dump_state(u32) {}
