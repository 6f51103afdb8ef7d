// The text form of a certificate, over the secure layer's decoder.
#include "browser/engine/framework/wapstack/wtls/wtls_cert_text.h"

#include <cstdio>

#include "browser/engine/framework/wapstack/wtls/wtls_cert.h"

namespace {

// Appends to the record's text; a text that does not fit is cut.
struct Writer {
    char* buf;
    int32_t room, used;
    void put(char c) {
        if (used + 1 < room) buf[used++] = c;
        buf[used] = 0;
    }
    void hex(uint8_t b) {
        static const char kDigits[] = "0123456789abcdef";
        put(kDigits[b >> 4]);
        put(kDigits[b & 15]);
    }
    const char* begin() { return buf + used; }
    void end() { put(0); }
};

const char* name_text(Writer* w, const WtlsIdentifier& id) {
    const char* start = w->begin();
    if (id.type == kWtlsIdText) {
        for (int32_t i = 0; i < id.nameLen; i++) {
            uint8_t b = id.name[i];
            if (id.charset == 106 || (b >= 32 && b <= 126)) {
                w->put(char(b));
            } else {
                w->put('%');
                w->hex(b);
            }
        }
    } else if (id.type != kWtlsIdNull) {
        for (int32_t i = 0; i < id.nameLen; i++) w->hex(id.name[i]);
    }
    w->end();
    return start;
}

} // namespace

int32_t WtlsCertDecode(const uint8_t** cursor, const uint8_t* end, WtlsCertificate* out) {
    WtlsCertInfo info{};
    const uint8_t* p = *cursor;
    int32_t r = WtlsCertDecode(&p, end, &info);
    if (r == kCertOk) r = WtlsCertDecodeSignature(&p, end, &info);
    if (r != kCertOk) return r;
    *out = WtlsCertificate{};
    out->version = info.version;
    out->signatureAlg = info.sigAlg;
    out->validFrom = info.notBefore;
    out->validUntil = info.notAfter;
    Writer w{out->text, int32_t(sizeof out->text), 0};
    out->issuer = name_text(&w, info.issuer);
    out->subject = name_text(&w, info.subject);
    out->publicKey = w.begin();
    char head[32];
    // The key's size counts from the modulus's highest set bit.
    int32_t first = 0;
    while (first < info.modulusLen && info.modulus[first] == 0) first++;
    int32_t bits = (info.modulusLen - first) * 8;
    for (uint8_t top = first < info.modulusLen ? info.modulus[first] : 0xFF; !(top & 0x80); top <<= 1)
        bits--;
    snprintf(head, sizeof head, "RSA %d bits:", int(bits));
    for (const char* c = head; *c; c++) w.put(*c);
    for (int32_t i = 0; i < info.modulusLen; i++) w.hex(info.modulus[i]);
    w.end();
    *cursor = p;
    return kWtlsNoError;
}
