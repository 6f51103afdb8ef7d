// Authorization of a device for a service: the stack's request becomes a service node of the
// link record and an event for Java (or an immediate grant for a trusted device); the answer
// reaches the stack by the node.
#include <string.h>

#include "bluetooth/bt_link.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/btstore.h"
#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kAuthorizationBlock = 16;
constexpr u8 kPending = 1; // the node's pad byte while its request waits

u32 tell_stack(const u8* address, u32 channel, u32 service, bool granted) {
    return service == 0 ? l2cap_authorize(address, u16(channel), granted)
                        : rfcomm_authorize(address, u8(channel), granted);
}

BtNode* node_by_id(BtProfileRecord* link, s32 id) {
    for (BtNode* n = word_ptr<BtNode>(link_nodes(link)); n; n = word_ptr<BtNode>(n->next))
        if (n->id == id) return n;
    return nullptr;
}

} // namespace

void bt_authorize_event(const BtLinkEvent* e, const BtAddr* a) {
    BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, a);
    if (!link) return; // no link record: the request is dropped (it times out at the stack)
    BtNode* n = profile_node_find(link, e->channel, e->service);
    if (!n) n = profile_node_add(link, e->channel, e->service);
    if (!n) return;
    BtDeviceRecord* rec = btstore_find(a);
    bool trusted = rec && (rec->flags & BT_STORE_TRUSTED);
    if (rec) efree(rec);
    if (trusted) {
        n->flag = 1;
        tell_stack(e->address, e->channel, e->service, true);
        return;
    }
    n->pad[0] = kPending;
    auto* block = static_cast<u32*>(emallocz(kAuthorizationBlock));
    if (!block || is_error_ptr(block)) return;
    memcpy(block, a, sizeof(BtAddr));
    block[2] = e->channel;
    block[3] = e->service;
    if (!bt_evq_post(0, BT_EV_AUTHORIZE, 0, 0, u32(n->id), ptr_word(block))) efree(block);
}

u32 bt_reply_authorization(const BtAddr* addr, s32 node, u32 accept) {
    // The node is read and marked under the profile lock, the stack told after it: the stack
    // thread takes the profile lock inside the stack's monitor, so the reverse order could
    // deadlock.
    profile_lock();
    BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, addr);
    BtNode* n = link ? node_by_id(link, node) : nullptr;
    bool pending = n && n->pad[0] == kPending;
    u32 channel = 0, service = 0;
    if (pending) {
        n->flag = accept ? 1 : 0;
        n->pad[0] = 0;
        channel = n->a;
        service = n->b;
    }
    profile_unlock();
    if (!pending) return 8;
    u8 bytes[6];
    bt_addr_to_bytes(addr, bytes);
    return tell_stack(bytes, channel, service, accept != 0) == 0 ? 0 : 8;
}
