// The IAS client on LSAP 1: discovery and the link as needed, a connection to the peer's IAS
// server, one GetValueByClass query, and the integer of its reply.
#include "ruda/irda/ias.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lmp.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

enum : u8 { CLIENT_IDLE = 1, CLIENT_CONNECTING = 2, CLIENT_CONNECTED = 3 };
u8 g_client = CLIENT_IDLE;
bool g_query_ready;

u32 str_length(const char* s) {
    u32 n = 0;
    while (s[n])
        n++;
    return n;
}

IrFrame* take_reply() {
    lock_acquire(&g_lmp.ias_lock);
    IrFrame* f = nullptr;
    if (g_lmp.ias_count) {
        f = word_ptr<IrFrame>(g_lmp.ias_reply[g_lmp.ias_read]);
        g_lmp.ias_read = (g_lmp.ias_read + 1) % 5;
        g_lmp.ias_count--;
    }
    lock_release(&g_lmp.ias_lock);
    return f;
}

u32 bring_link_up() {
    if (g_irlap.link_state == IRLAP_LINK_UP) return 0;
    u32 r = 1;
    for (u32 i = 0; i < 10; i++) {
        r = lmp_discovery_request();
        if (r == 0 || r == LMP_INTERRUPTED) break;
    }
    if (r == LMP_INTERRUPTED) return r;
    if (r) return r | 0x10;
    for (u32 i = 0; i < 3; i++) {
        r = lmp_link_connect();
        if (r != LMP_TIMEOUT) break;
    }
    if (r && r != LMP_TIMEOUT) return r | 0x20;
    return 0;
}

} // namespace

void ias_client_reset() {
    g_client = CLIENT_IDLE;
    g_query_ready = false;
}

u32 ias_get_lsap(const char* cls, const char* attr, u8* out_lsap) {
    u32 cls_length = str_length(cls), attr_length = str_length(attr);
    if (cls_length > 60 || attr_length > 60) return 3 | 0x80;
    u32 r = bring_link_up();
    if (r) return r;
    if (g_client != CLIENT_IDLE && g_client != CLIENT_CONNECTED) return 2 | 0x80;
    if (g_irlap.link_state != IRLAP_LINK_UP) return 3 | 0x80;
    if (g_client == CLIENT_IDLE) {
        IrFrame* f = irda_buf_alloc();
        if (!f) return 1 | 0x80;
        g_client = CLIENT_CONNECTING;
        r = lmp_connect_request(1, 0, f);
        if (r == 5) irda_buf_free(f);
        if (r == 0 || r == 5) {
            g_client = CLIENT_CONNECTED;
            g_query_ready = true;
        } else {
            g_client = CLIENT_IDLE;
            if (r == LMP_INTERRUPTED) return r;
            if (r == 2 || r == 3) irda_buf_free(f);
            return (r | 0x40) | 0x80;
        }
    }
    if (!g_query_ready) return 3 | 0x80;
    IrFrame* q = irda_buf_alloc();
    if (!q) return 1 | 0x80;
    u8* d = q->data;
    u32 n = 4;
    d[n++] = 0x84;
    d[n++] = u8(cls_length);
    for (u32 i = 0; i < cls_length; i++)
        d[n++] = u8(cls[i]);
    d[n++] = u8(attr_length);
    for (u32 i = 0; i < attr_length; i++)
        d[n++] = u8(attr[i]);
    q->length = s16(n);
    g_query_ready = false;
    r = lmp_data_request(1, q);
    if (r) {
        ias_client_reset();
        return (r | 0x10) | 0x80;
    }
    IrFrame* reply = nullptr;
    for (u32 waited = 0; !(reply = take_reply()); waited += 10) {
        if (waited >= 3000) {
            ias_client_reset();
            return 5 | 0x80;
        }
        if (sleep_ticks(ticks_from_ms(10))) return LMP_INTERRUPTED;
    }
    g_query_ready = true;
    // control byte, return code, list length, object identifier, type 1, four bytes
    u32 m = u32(reply->length);
    u8 code = m >= 6 ? reply->data[5] : u8(IAS_UNSUPPORTED);
    bool integer = m >= 15 && reply->data[10] == IAS_INTEGER;
    if (code != IAS_SUCCESS || !integer) {
        irda_buf_free(reply);
        return u32(code ? code : u8(IAS_UNSUPPORTED)) | 0x20;
    }
    *out_lsap = reply->data[14];
    irda_buf_free(reply);
    IrFrame* f = irda_buf_alloc();
    if (!f) return 1;
    r = lmp_disconnect_request(1, 1, f);
    g_client = CLIENT_IDLE;
    if (r == 2) irda_buf_free(f);
    return r ? r | 0x40 : 0;
}
