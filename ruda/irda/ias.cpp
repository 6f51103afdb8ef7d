// The IAS server on LSAP 0: the handset's database and GetValueByClass.
#include "ruda/irda/ias.h"

#include "ruda/irda/irframe.h"
#include "ruda/irda/lmp.h"

namespace {

const u8 kDeviceName[] = "DuVor Description"; // sent with its terminating zero
const u8 kLmpSupport[] = {0x01, 0x00, 0x00};
const u8 kIrcommParameters[] = {0x00, 0x01, 0x04, 0x01, 0x01, 0x01};

bool g_connected;

// The first n characters of name against the query's n bytes (a shorter name never matches).
bool matches(const char* name, const u8* q, u32 n) {
    for (u32 i = 0; i < n; i++)
        if (!name[i] || u8(name[i]) != q[i]) return false;
    return true;
}

} // namespace

const IasClass kIasDatabase[] = {
    {"Device",
     4,
     {{"DeviceName", IAS_STRING, 0, kDeviceName, sizeof kDeviceName},
      {"IrLMPSupport", IAS_OCTETS, 0, kLmpSupport, sizeof kLmpSupport},
      {"IrDA:IrLMP:LsapSel", IAS_INTEGER, 2, nullptr, 0},
      {"IrDA:TinyTP:LsapSel", IAS_INTEGER, 5, nullptr, 0}}},
    {"IrLPT", 1, {{"IrDA:IrLMP:LsapSel", IAS_INTEGER, 4, nullptr, 0}}},
    {"DuVor:TTP_t2", 1, {{"IrDA:TinyTP:LsapSel", IAS_INTEGER, 6, nullptr, 0}}},
    {"IrDA:IrCOMM",
     2,
     {{"IrDA:TinyTP:LsapSel", IAS_INTEGER, 9, nullptr, 0},
      {"Parameters", IAS_OCTETS, 0, kIrcommParameters, sizeof kIrcommParameters}}},
    {"OBEX", 1, {{"IrDA:TinyTP:LsapSel", IAS_INTEGER, 7, nullptr, 0}}},
};
const u32 kIasClasses = sizeof kIasDatabase / sizeof kIasDatabase[0];

u8 ias_lookup(const u8* cls, u32 cls_length, const u8* attr, u32 attr_length,
              const IasAttribute** found) {
    u8 code = IAS_NO_CLASS;
    for (u32 c = 0; c < kIasClasses; c++) {
        const IasClass& k = kIasDatabase[c];
        if (!matches(k.name, cls, cls_length)) continue;
        code = IAS_NO_ATTRIBUTE;
        for (u32 a = 0; a < k.count; a++) {
            if (matches(k.attributes[a].name, attr, attr_length)) {
                *found = &k.attributes[a];
                return IAS_SUCCESS;
            }
        }
    }
    return code;
}

u32 ias_encode_reply(u8 code, const IasAttribute* a, u8* out, u32 room) {
    u32 n = 0;
    auto put = [&](u8 b) {
        if (n < room) out[n] = b;
        n++;
    };
    put(code);
    if (code == IAS_SUCCESS && a) {
        put(0x00); // list length 1
        put(0x01);
        put(0x00); // object identifier 1
        put(0x01);
        put(a->type);
        if (a->type == IAS_INTEGER) {
            for (int shift = 24; shift >= 0; shift -= 8)
                put(u8(a->integer >> shift));
        } else if (a->type == IAS_OCTETS) {
            put(u8(a->length >> 8));
            put(u8(a->length));
            for (u32 i = 0; i < a->length; i++)
                put(a->bytes[i]);
        } else {
            put(0x00); // ASCII
            put(u8(a->length));
            for (u32 i = 0; i < a->length; i++)
                put(a->bytes[i]);
        }
    }
    return n <= room ? n : room;
}

void ias_server_reset() {
    g_connected = false;
}

void ias_server_connect(u32 lsap) {
    IrFrame* f = irda_buf_alloc();
    if (!f) return; // left unanswered: the peer's connect request times out
    f->length = 6;
    if (lmp_connect_response(lsap, g_lsap[lsap].remote, f) == 0) g_connected = true;
}

void ias_server_data(u32 lsap) {
    LsapEntry& e = g_lsap[lsap];
    IrFrame* q = word_ptr<IrFrame>(e.frame);
    e.frame = 0;
    u32 n = u32(q->length);
    // control byte, class length, class, attribute length, attribute: each length within the
    // frame, or the query is ignored
    if (!g_connected || n < 5) {
        irda_buf_free(q);
        return;
    }
    u8 control = q->data[4];
    if ((control & 0xC0) != 0x80) {
        irda_buf_free(q);
        return;
    }
    u8 code = IAS_UNSUPPORTED;
    const IasAttribute* found = nullptr;
    if ((control & 0x3F) == 4) {
        u32 at = 5;
        u32 cls_length = at < n ? q->data[at] : ~0u;
        u32 cls_at = at + 1;
        u32 attr_at = cls_at + cls_length + 1;
        if (cls_length == ~0u || cls_at + cls_length >= n ||
            attr_at + q->data[cls_at + cls_length] > n) {
            g_lmp.dropped++;
            irda_buf_free(q);
            return;
        }
        u32 attr_length = q->data[cls_at + cls_length];
        code = ias_lookup(q->data + cls_at, cls_length, q->data + attr_at, attr_length, &found);
    }
    // The reply reuses the query's buffer: LM header, control byte, then the answer.
    q->data[4] = 0x84;
    u32 m = ias_encode_reply(code, found, q->data + 5, IRFRAME_DATA - 2 - 5);
    q->length = s16(5 + m);
    lmp_data_request(lsap, q);
}
