// Service discovery of the Java API over the stack's SDP client and server.
#include "bluetooth/bt_sdp.h"

#include <string.h>

#include "bluetooth/bt_request.h"
#include "bluetooth/btreq.h"
#include "bluetooth/evq.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kMaxIds = 32;
constexpr u16 kProtocolList = 0x0004, kServiceName = 0x0100;
constexpr u16 kL2capUuid = 0x0100, kRfcommUuid = 0x0003;

BtRequest* search_of(u16 transaction) {
    for (BtRequest* r = btreq_first(); r; r = word_ptr<BtRequest>(r->next))
        if (r->kind == BTREQ_SEARCH && r->transaction == transaction) return r;
    return nullptr;
}

void post_or_free(s32 queue, u32 t, u32 a, u32 b, u32 c, void* d) {
    if (!bt_evq_post(queue, t, a, b, c, ptr_word(d)) && d) efree(d);
}

u32 end_code(const SdpMessage* m, u32 replies) {
    if (replies) return BT_SEARCH_COMPLETED;
    if (m->status == SDP_OK) return BT_SEARCH_NO_RECORDS;
    if (m->status == SDP_CANCELLED) return BT_SEARCH_TERMINATED;
    if (m->status == SDP_NO_CHANNEL) return BT_SEARCH_UNREACHABLE;
    return BT_SEARCH_ERROR;
}

void search_callback(const SdpMessage* m, u32) {
    diziv_enter();
    // A cancelled search's record is gone already: what the stack still says is dropped.
    if (BtRequest* r = search_of(m->transaction)) {
        if (m->kind == SDP_REPLY) {
            void* copy = m->length ? emalloc(m->length) : nullptr;
            if (copy && is_error_ptr(copy)) copy = nullptr;
            if (copy || !m->length) {
                if (copy) memcpy(copy, m->data, m->length);
                r->replies++;
                post_or_free(r->queue, BT_EV_SEARCH_REPLY, r->transaction, r->endpoint,
                             copy ? m->length : 0, copy);
            }
        } else if (m->kind == SDP_DONE) {
            post_or_free(r->queue, BT_EV_SEARCH_DONE, r->transaction, r->endpoint,
                         end_code(m, r->replies), nullptr);
            btreq_remove(r);
        }
    }
    diziv_exit();
}

// Identifiers as the client's ranges, each its own; false for too many.
bool id_ranges(const u32* ids, u32 n, u32* out) {
    if (n > kMaxIds) return false;
    for (u32 i = 0; i < n; i++)
        out[i] = (ids[i] & 0xFFFF) << 16 | (ids[i] & 0xFFFF);
    return true;
}

// An attribute request waited for by its caller; whoever of the two finishes last frees it.
struct AttributeWait {
    Semaphore* sem;
    u8 done, abandoned;
    u8 status;
    u16 transaction;
    u8* reply;
    u32 length;
};

void free_wait(AttributeWait* w) {
    if (w->reply) efree(w->reply);
    sem_destroy(w->sem);
    efree(w);
}

void attribute_callback(const SdpMessage* m, u32 cookie) {
    diziv_enter();
    auto* w = word_ptr<AttributeWait>(cookie);
    if (m->kind == SDP_REPLY && !w->reply && m->length) {
        auto* copy = static_cast<u8*>(emalloc(m->length));
        if (copy && !is_error_ptr(copy)) {
            memcpy(copy, m->data, m->length);
            w->reply = copy;
            w->length = m->length;
        }
    } else if (m->kind == SDP_DONE) {
        w->status = m->status;
        w->done = 1;
        if (w->abandoned)
            free_wait(w);
        else
            sem_signal(w->sem);
    }
    diziv_exit();
}

u32 attribute_status(u8 e) {
    if (e == 0) return 0;
    if (e == SDP_NO_CHANNEL) return 0x7FFFFFFE;
    if ((e >= 1 && e <= 6) || e == SDP_MALFORMED || (e >= 18 && e <= 29)) return 0x7FFFFFFD;
    return 8;
}

u32 advertise(u32 class_bits) {
    if (!class_bits) return 0;
    u32 cod = 0;
    if (bt_get_device_class(&cod) != 0) return 8;
    return (cod | class_bits) == cod ? 0 : bt_set_device_class(cod | class_bits);
}

// The UUID of an element as its 16-bit value on the base UUID, or 0.
u16 short_uuid(const sdp::Element& e) {
    u8 full[16], base[16];
    if (!sdp::uuid_of(e, full)) return 0;
    u16 v = u16(full[2] << 8 | full[3]);
    sdp::uuid_from16(v, base);
    return memcmp(full, base, 16) == 0 ? v : 0;
}

// True when the protocol descriptor list holds the protocol with the value as its parameter.
bool serves(const u8* list, u32 n, u16 uuid, u32 value) {
    sdp::Element outer;
    if (!sdp::element_read(list, n, &outer) || outer.type != sdp::SEQ) return false;
    const u8* p = outer.value;
    u32 left = outer.length;
    while (left) {
        sdp::Element proto;
        if (!sdp::element_read(p, left, &proto) || proto.type != sdp::SEQ) return false;
        sdp::Element id, param;
        if (sdp::element_read(proto.value, proto.length, &id) && short_uuid(id) == uuid) {
            u32 at = id.header + id.length;
            if (at < proto.length &&
                sdp::element_read(proto.value + at, proto.length - at, &param) &&
                param.type == sdp::UINT && param.number == value)
                return true;
        }
        u32 used = proto.header + proto.length;
        p += used;
        left -= used;
    }
    return false;
}

} // namespace

u32 bt_search_start(s32 queue, u32 endpoint, const u32* ids, u32 id_count, const u8* uuids,
                    u32 uuid_count, const BtAddr* address, u32* transaction) {
    u32 ranges[kMaxIds];
    if (!id_ranges(ids, id_count, ranges)) return 8;
    u8 bytes[6];
    bt_addr_to_bytes(address, bytes);
    diziv_enter();
    BtRequest* r = btreq_create(queue, BTREQ_SEARCH, endpoint);
    u32 st = 8;
    if (r) {
        r->replies = 0;
        u16 t = 0;
        st = sdp_search(bytes, uuids, uuid_count, ranges, id_count, search_callback, 0x1234, &t);
        if (st == 0) {
            r->transaction = t;
            *transaction = t;
        } else {
            btreq_remove(r);
        }
    }
    diziv_exit();
    return st;
}

u32 bt_search_cancel(s32 queue, u32 transaction) {
    diziv_enter();
    BtRequest* r = search_of(u16(transaction));
    u32 st = 8;
    if (r) {
        st = sdp_cancel(r->transaction);
        if (st == 0) {
            post_or_free(queue, BT_EV_SEARCH_DONE, r->transaction, r->endpoint,
                         BT_SEARCH_TERMINATED, nullptr);
            btreq_remove(r);
        }
    }
    diziv_exit();
    return st;
}

u32 bt_service_attributes(u32 handle, const u32* ids, u32 id_count, const BtAddr* address,
                          u8** reply, u32* length) {
    *reply = nullptr;
    *length = 0;
    u32 ranges[kMaxIds];
    if (!id_ranges(ids, id_count, ranges)) return 8;
    auto* w = static_cast<AttributeWait*>(emallocz(sizeof(AttributeWait)));
    if (!w || is_error_ptr(w)) return 8;
    w->sem = sem_create();
    if (is_error_ptr(w->sem)) {
        efree(w);
        return 8;
    }
    u8 bytes[6];
    bt_addr_to_bytes(address, bytes);
    diziv_enter();
    u16 t = 0;
    if (sdp_attributes(bytes, handle, ranges, id_count, attribute_callback, ptr_word(w), &t) != 0) {
        diziv_exit();
        free_wait(w);
        return 8;
    }
    w->transaction = t;
    u32 interrupted = 0;
    if (!w->done) {
        sem_wait_prepare(w->sem);
        diziv_exit();
        interrupted = sem_wait_complete();
        diziv_enter();
    }
    u32 status = 8;
    if (!w->done) {
        // The callback frees it when the cancelled request ends.
        w->abandoned = 1;
        sdp_cancel(w->transaction);
    } else {
        if (!interrupted) {
            status = attribute_status(w->status);
            if (status == 0) {
                *reply = w->reply;
                *length = w->length;
                w->reply = nullptr;
            }
        }
        free_wait(w);
    }
    diziv_exit();
    return status;
}

u32 bt_add_service_record(u32 class_bits, const u8* record, u32 n, u32* handle) {
    if (sdp_add_record(record, n, handle) != 0) return 8;
    return advertise(class_bits);
}

u32 bt_update_service_record(u32 class_bits, u32 handle, const u8* record, u32 n) {
    if (sdp_update_record(handle, record, n) != 0) return 8;
    return advertise(class_bits);
}

u32 bt_remove_service_record(u32 handle) {
    return sdp_remove_record(handle) == 0 ? 0 : 8;
}

u32 bt_service_name(u32 handle, char* out) {
    u8 element[260];
    u32 size = 0;
    out[0] = 0;
    if (sdp_record_attribute(handle, kServiceName, element, sizeof element, &size) != 0) return 8;
    sdp::Element e;
    if (!sdp::element_read(element, size, &e) || e.type != sdp::TEXT) return 8;
    u32 n = e.length < 255 ? e.length : 255;
    memcpy(out, e.value, n);
    out[n] = 0;
    return 0;
}

u32 bt_find_service_record(u32 protocol, u32 value) {
    u32 handles[16];
    u32 count = sdp_record_handles(handles, 16);
    u16 uuid = protocol == 0 ? kL2capUuid : protocol == 1 ? kRfcommUuid : 0;
    u8 list[512];
    for (u32 i = 0; uuid && i < count; i++) {
        u32 size = 0;
        if (sdp_record_attribute(handles[i], kProtocolList, list, sizeof list, &size) == 0 &&
            serves(list, size, uuid, value))
            return handles[i];
    }
    return 0xFFFF;
}
