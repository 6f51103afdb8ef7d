// The Java inquiry: one at a time, each device reported once (the name cache remembers what was
// found), its end or cancellation posted to the caller's queue.
#include "bluetooth/btreq.h"
#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/port/mem/heap.h"

namespace {

u32 g_flags; // bit 1: a Java inquiry runs

constexpr u32 kFoundBlock = 20; // BtAddr, class of device, two words

void post_or_free(s32 queue, u32 t, u32 b, u32 c, void* d) {
    if (!bt_evq_post(queue, t, 0, b, c, ptr_word(d)) && d) efree(d);
}

void inquiry_callback(const BtInquiryMessage* m, u32) {
    BtRequest* r = btreq_find_inquiry(m->handle);
    if (!r) return;
    if (m->kind == BT_INQUIRY_FOUND) {
        BtAddr a;
        bt_addr_from_bytes(&a, m->address);
        btname_lock();
        if (!btname_find(&a)) {
            auto* block = static_cast<u32*>(emallocz(kFoundBlock));
            if (block && !is_error_ptr(block)) {
                *reinterpret_cast<BtAddr*>(block) = a;
                block[2] = m->cod;
                if (btname_add(&a, m->cod, u32(m->clock_offset) | 0x8000, nullptr))
                    post_or_free(r->queue, BT_EV_INQUIRY_FOUND, r->endpoint, 0, block);
                else
                    efree(block);
            }
        }
        btname_unlock();
    } else if (m->kind == BT_INQUIRY_DONE) {
        g_flags &= ~BT_INQUIRY_RUNNING_BIT;
        post_or_free(r->queue, BT_EV_INQUIRY_DONE, r->endpoint, m->ok ? 0 : 7, nullptr);
        btreq_remove(r);
    }
}

u32 start(BtRequest* r) {
    u32 tags[] = {
        BT_TAG_ACCESS_CODE, r->access_code, BT_TAG_INQUIRY_LENGTH, 0x14, BT_TAG_INQUIRY_MAX, 0x80,
        BT_TAG_END};
    r->inquiry_state = 1;
    return btstack_inquiry_start(inquiry_callback, 0, &r->handle, tags);
}

} // namespace

u32 bt_inquiry_start(s32 queue, u32 access_code, u32 endpoint) {
    diziv_enter();
    u32 result = 8;
    BtRequest* r = nullptr;
    if (!(g_flags & BT_INQUIRY_RUNNING_BIT)) r = btreq_create(queue, BTREQ_INQUIRY, endpoint);
    if (r) {
        r->access_code = access_code;
        btname_lock();
        btname_clear();
        btname_unlock();
        result = start(r);
        if (result == 0) {
            g_flags |= BT_INQUIRY_RUNNING_BIT;
        } else {
            post_or_free(queue, BT_EV_INQUIRY_DONE, endpoint, 7, nullptr);
            btreq_remove(r);
        }
    }
    diziv_exit();
    return result;
}

u32 bt_inquiry_cancel(s32 queue, u32 endpoint) {
    diziv_enter();
    BtRequest* r = btreq_find(queue, endpoint);
    u32 result = 8;
    if (r && r->kind == BTREQ_INQUIRY) {
        result = r->inquiry_state == 1 ? btstack_inquiry_cancel(r->handle) : 0;
        if (result == 0) {
            r->inquiry_state = 0;
            post_or_free(queue, BT_EV_INQUIRY_DONE, endpoint, 5, nullptr);
            btreq_remove(r);
            g_flags &= ~BT_INQUIRY_RUNNING_BIT;
        }
    }
    diziv_exit();
    return result;
}

u32 bt_java_flags() {
    return g_flags;
}

u32 bt_inquiry_pause_for(u32 (*operation)(u32, u32), u32 first, u32 second) {
    diziv_enter();
    BtRequest* r = btreq_first_inquiry();
    if (r && r->inquiry_state == 1) {
        if (btstack_inquiry_cancel(r->handle) != 0) {
            diziv_exit();
            return 8;
        }
        r->inquiry_state = 2;
    }
    diziv_exit();
    u32 st = operation(first, second);
    if (st) return st;
    diziv_enter();
    r = btreq_first_inquiry();
    if (r && (g_flags & BT_INQUIRY_RUNNING_BIT) && r->inquiry_state == 2) st = start(r);
    diziv_exit();
    return st;
}
