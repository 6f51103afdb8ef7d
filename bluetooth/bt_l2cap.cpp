// L2CAP channel records of the Java API and the stack's L2CAP callback.
#include <string.h>

#include "bluetooth/bt_channels.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u16 kNoPsm = 0xFFFF;

Semaphore* sem(u32 w) {
    return word_ptr<Semaphore>(w);
}

BtRequest* find(bool (*match)(const BtRequest*, u32, u32), u32 a, u32 b) {
    for (BtRequest* r = btreq_first(); r; r = word_ptr<BtRequest>(r->next))
        if (match(r, a, b)) return r;
    return nullptr;
}

bool by_cid(const BtRequest* r, u32 cid, u32) {
    return r->kind == BTREQ_L2CAP && r->cid == cid && cid != 0;
}

bool server_by_psm(const BtRequest* r, u32 psm, u32) {
    return r->kind == BTREQ_L2CAP_SERVER && r->handle == psm;
}

bool accepting(const BtRequest* r, u32 psm, u32) {
    return r->kind == BTREQ_L2CAP && r->cid == 0 && r->state == 3 && r->psm_or_channel == psm;
}

void keep_address(BtRequest* r, const u8* bytes) {
    auto* a = static_cast<BtAddr*>(emallocz(sizeof(BtAddr) + 4));
    if (!a || is_error_ptr(a)) return;
    bt_addr_from_bytes(a, bytes);
    if (r->remote) efree(word_ptr<void>(r->remote));
    r->remote = ptr_word(a);
}

void l2cap_callback(const L2capMessage* m, u32) {
    diziv_enter();
    BtRequest* r;
    switch (m->kind) {
    case L2CAP_REGISTERED:
        if ((r = find(server_by_psm, m->psm, 0))) {
            r->psm_or_channel = m->status == 0 ? m->psm : kNoPsm;
            sem_signal(sem(r->connect_sem));
        }
        break;
    case L2CAP_INCOMING:
        if ((r = find(accepting, m->psm, 0))) {
            r->cid = m->cid;
            r->state = 4;
            keep_address(r, m->address);
            r->in_mtu = m->in_mtu;
            r->out_mtu = m->out_mtu;
            sem_signal(sem(r->connect_sem));
        } else {
            l2cap_disconnect(m->cid); // nobody accepts on this registration now
        }
        break;
    case L2CAP_CONNECTED:
        if ((r = find(by_cid, m->cid, 0))) {
            r->state = m->result == L2CAP_OK ? 2 : 6;
            r->status = m->result;
            if (m->result == L2CAP_OK) {
                r->in_mtu = m->in_mtu;
                r->out_mtu = m->out_mtu;
            }
            sem_signal(sem(r->connect_sem));
        }
        break;
    case L2CAP_DISCONNECTED:
        if ((r = find(by_cid, m->cid, 0))) btreq_remove(r); // its waiters wake and find it gone
        break;
    case L2CAP_DATA:
        if ((r = find(by_cid, m->cid, 0)))
            l2cap_queue_data(r, m->data);
        else
            sb_free(m->data);
        break;
    case L2CAP_SENT:
        if ((r = find(by_cid, m->cid, 0))) {
            r->status = m->status ? 8 : 0;
            sem_set_count(sem(r->send_sem), 0);
        }
        break;
    default:
        break;
    }
    diziv_exit();
}

} // namespace

u8 bt_security_options(u32 flags) {
    return u8((flags & 1 ? 0x02 : 0) | (flags & 2 ? 0x04 : 0) | (flags & 4 ? 0x01 : 0));
}

BtRequest* l2cap_open(s32 queue, u32 endpoint, bool server, u32 flags, u32 in_mtu, u32, u32 psm) {
    diziv_enter();
    BtRequest* r = btreq_create(queue, server ? BTREQ_L2CAP_SERVER : BTREQ_L2CAP, endpoint);
    if (r) {
        r->psm_or_channel = server ? u16(psm) : kNoPsm;
        r->server = server ? 1 : 0;
        r->status_byte = bt_security_options(flags);
        if (server) {
            u16 assigned = 0;
            u16 mtu = in_mtu == 0x2A0 ? 0 : u16(in_mtu);
            r->psm_or_channel = kNoPsm;
            if (l2cap_register(u16(psm), mtu, r->status_byte, l2cap_callback, 0, &assigned) != 0) {
                btreq_remove(r);
                r = nullptr;
            } else {
                r->handle = assigned; // the registration's handle
                r = bt_channel_wait_connect(r, queue, endpoint);
                if (r && r->psm_or_channel == kNoPsm) {
                    btreq_remove(r);
                    r = nullptr;
                }
            }
        }
    }
    diziv_exit();
    return r;
}

u32 l2cap_close(BtRequest* r) {
    diziv_enter();
    u32 result = 0;
    if (r->kind == BTREQ_L2CAP_SERVER && l2cap_unregister(r->handle) != 0) result = 8;
    if (r->kind == BTREQ_L2CAP && r->cid && (r->state == 2 || r->state == 4 || r->state == 5))
        l2cap_disconnect(r->cid);
    btreq_remove(r);
    diziv_exit();
    return result;
}

u32 bt_l2cap_reason(u32 code) {
    switch (code) {
    case 8:
    case 0x1a:
    case 0x1b:
        return 1;
    case 9:
        return 2;
    case 10:
        return 3;
    case 5:
    case 0x0c:
    case 0x0e:
    case 0x0f:
        return 5;
    case 2:
    case 3:
    case 4:
    case 6:
    case 0x10:
        return 6;
    default:
        return 4;
    }
}

BtL2capResult bt_l2cap_connect(s32 queue, u32 endpoint, u32 psm, u32 flags, u32 in_mtu, u32 out_mtu,
                               const BtAddr* address) {
    BtL2capResult res = {0xcc01, 0, 0, 0};
    diziv_enter();
    BtRequest* r = l2cap_open(queue, endpoint, false, flags, in_mtu, out_mtu, 0xFFFF);
    if (!r) {
        diziv_exit();
        return res;
    }
    r->state = 1;
    r->psm_or_channel = u16(psm);
    auto* a = static_cast<BtAddr*>(emallocz(sizeof(BtAddr) + 4));
    if (a && !is_error_ptr(a)) {
        *a = *address;
        r->remote = ptr_word(a);
    }
    u8 bytes[6];
    bt_addr_to_bytes(address, bytes);
    u16 cid = 0;
    u16 mtu = in_mtu == 0x2A0 ? 0 : u16(in_mtu);
    if (l2cap_connect(bytes, u16(psm), mtu, bt_security_options(flags), l2cap_callback, 0, &cid) !=
        0) {
        btreq_remove(r);
        diziv_exit();
        return res;
    }
    r->cid = cid;
    r = bt_channel_wait_connect(r, queue, endpoint);
    if (r && r->state == 2) {
        r->state = 4;
        res = {0, 0, r->out_mtu, r->in_mtu};
    } else if (r) {
        res = {0xcc02, bt_l2cap_reason(r->status), r->out_mtu, r->in_mtu};
        l2cap_close(r);
    }
    diziv_exit();
    return res;
}

u32 bt_l2cap_accept(s32 queue, u32 endpoint, u32 server_endpoint, BtAddr* remote) {
    return bt_channel_accept(queue, endpoint, server_endpoint, BTREQ_L2CAP_SERVER, BTREQ_L2CAP, remote);
}
