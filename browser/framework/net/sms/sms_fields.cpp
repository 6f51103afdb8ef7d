// Fields of SMS PDUs: addresses in semi-octets, time stamps, user data header elements.
#include <cstring>

#include "browser/framework/net/sms/nq_sms_gsm.h"

namespace {

const char kDigits[] = "0123456789*#abc";

int32_t digit_value(char c) {
    for (int32_t i = 0; i < 15; i++)
        if (kDigits[i] == c) return i;
    return -1;
}

// Element rules: length rule (0 exact, 1 refused, 2 at least), then bit 2 the same value in
// every segment, bit 3 present in every segment; and the length.
struct IERule {
    uint8_t flags;
    uint8_t length;
};
constexpr uint8_t kExact = 0, kRefuse = 1, kAtLeast = 2, kSame = 4, kEvery = 8;
const IERule kRules[34] = {
    {kExact, 3},                  // 0 concatenation, 8-bit reference (the layer's own)
    {kExact, 2},                  // 1 special SMS indication
    {kRefuse, 0},  {kRefuse, 0},  // 2, 3
    {kExact | kSame | kEvery, 2}, // 4 application port, 8-bit
    {kExact | kSame | kEvery, 4}, // 5 application port, 16-bit
    {kExact | kSame | kEvery, 1}, // 6 SMSC control parameters
    {kExact, 1},                  // 7 UDH source indicator
    {kExact, 4},                  // 8 concatenation, 16-bit reference (the layer's own)
    {kAtLeast, 1}, {kAtLeast, 3}, {kExact, 2}, {kAtLeast, 2}, {kExact, 2},
    {kAtLeast, 2}, {kAtLeast, 2}, {kAtLeast, 2}, {kAtLeast, 2}, {kAtLeast, 4}, {kExact, 1},
    {kAtLeast, 1}, // 20 extended object
    {kExact, 3},   {kAtLeast, 3}, {kExact, 2},
    {kRefuse, 0},  {kRefuse, 0},  {kRefuse, 0}, {kRefuse, 0}, {kRefuse, 0}, {kRefuse, 0},
    {kRefuse, 0},  {kRefuse, 0},                  // 24-31
    {kExact | kSame | kEvery, 1},                 // 32 RFC 822 header
    {kAtLeast, 0},                                // 33
};

bool bcd_pair(uint8_t b, uint8_t* value) {
    uint8_t lo = b & 0x0F, hi = b >> 4; // the first digit in the low nibble
    if (lo > 9 || hi > 9) return false;
    *value = uint8_t(lo * 10 + hi);
    return true;
}

uint8_t to_bcd(uint32_t v) {
    return uint8_t((v % 10) << 4 | (v / 10 % 10));
}

} // namespace

uint8_t NqSMSGSMRuleFlags(uint8_t id) {
    return id < 34 ? kRules[id].flags : kAtLeast;
}

void NqSMSGSMMetaDataInit(NqSMSGSMMetaData* meta) {
    uint8_t ref = meta->msgRef;
    memset(meta, 0, sizeof *meta);
    meta->msgRef = ref;
    meta->coding = CS_DEFAULT;
    meta->msgClass = 1;
    meta->peer.plan = meta->smsc.plan = 1;
}

bool NqSMSAddressSet(NqSMSAddress* address, const char* text) {
    size_t n = strlen(text);
    if (n >= sizeof address->addrval) return false;
    address->plan = 1;
    address->type = 0;
    memcpy(address->addrval, text, n + 1);
    return true;
}


bool NqSMSAddressEncode(const NqSMSAddress* a, uint8_t* buffer, int32_t size, int32_t* length) {
    const char* text = a->addrval;
    if (!memchr(text, 0, sizeof a->addrval)) return false;
    int32_t type = a->type;
    if (type == 5) { // alphanumeric: the text as GSM septets
        int32_t septets = 0, consumed = 0;
        int32_t len = int32_t(strlen(text));
        if (size < 2 || !len) return false;
        memset(buffer + 2, 0, size_t(size - 2));
        if (!NqSMSGSMEncode7(text, len, buffer + 2, size - 2, 0, &consumed, &septets, false) ||
            septets > 11)
            return false;
        buffer[0] = uint8_t((septets * 7 + 3) / 4);
        buffer[1] = uint8_t(0x80 | type << 4 | (a->plan & 0x0F));
        *length = 2 + (septets * 7 + 7) / 8;
        return true;
    }
    if (text[0] == '+') {
        type = 1; // international
        text++;
    }
    int32_t n = int32_t(strlen(text));
    if (n == 0 || n > kSMSMaxAddressDigits || size < (n + 1) / 2 + 2) return false;
    for (int32_t i = 0; i < n; i++)
        if (digit_value(text[i]) < 0) return false;
    buffer[0] = uint8_t(n);
    buffer[1] = uint8_t(0x80 | (type & 7) << 4 | (a->plan & 0x0F));
    for (int32_t i = 0; i < n; i += 2) {
        uint8_t lo = uint8_t(digit_value(text[i]));
        uint8_t hi = i + 1 < n ? uint8_t(digit_value(text[i + 1])) : 0x0F;
        buffer[2 + i / 2] = uint8_t(hi << 4 | lo);
    }
    *length = (n + 1) / 2 + 2;
    return true;
}

int32_t NqSMSAddressDecode(const uint8_t* pdu, int32_t available, NqSMSAddress* a) {
    memset(a, 0, sizeof *a);
    if (available < 2) return 0;
    int32_t digits = pdu[0];
    int32_t type = pdu[1] >> 4 & 7;
    int32_t bytes = (digits + 1) / 2 + 2;
    if (digits == 0 || bytes > available) return 0;
    if (type == 5) {
        int32_t septets = digits * 4 / 7;
        if (septets > 11) return 0;
        NqSMSGSMDecode7(pdu + 2, septets, 0, a->addrval, sizeof a->addrval);
    } else {
        if (digits > kSMSMaxAddressDigits) return 0;
        int32_t at = 0;
        for (int32_t i = 0; i < digits; i++) {
            uint8_t v = i % 2 ? pdu[2 + i / 2] >> 4 : pdu[2 + i / 2] & 0x0F;
            if (v != 15) a->addrval[at++] = kDigits[v];
        }
        a->addrval[at] = 0;
    }
    a->type = type;
    a->plan = pdu[1] & 0x0F;
    return bytes;
}

void NqSMSGSMEncodeTime(uint8_t* b, const NqSMSTime* t) {
    b[0] = to_bcd(t->year);
    b[1] = to_bcd(t->month);
    b[2] = to_bcd(t->day);
    b[3] = to_bcd(t->hour);
    b[4] = to_bcd(t->minute);
    b[5] = to_bcd(t->second);
    int32_t quarters = (t->zone < 0 ? -t->zone : t->zone) / 15;
    b[6] = uint8_t(to_bcd(uint32_t(quarters)) | (t->zone < 0 ? 0x08 : 0));
}

bool NqSMSGSMDecodeTime(const uint8_t* b, NqSMSTime* t) {
    uint8_t v[6];
    for (int32_t i = 0; i < 6; i++)
        if (!bcd_pair(b[i], &v[i])) return false;
    uint8_t z;
    if (!bcd_pair(b[6] & 0xF7, &z)) return false;
    int32_t zone = z * 15 * (b[6] & 0x08 ? -1 : 1);
    if (v[0] > 99 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 ||
        v[5] > 59 || zone < -1440 || zone > 1440)
        return false;
    t->year = v[0], t->month = v[1], t->day = v[2], t->hour = v[3], t->minute = v[4];
    t->second = v[5];
    t->zone = int16_t(zone);
    return true;
}

const uint8_t* NqSMSGSMFindIE(uint8_t id, const uint8_t* header, int32_t length) {
    for (int32_t i = 0; i + 2 <= length && i + 2 + header[i + 1] <= length; i += 2 + header[i + 1])
        if (header[i] == id) return header + i;
    return nullptr;
}

bool NqSMSGSMValidateHeader(const uint8_t* header, int32_t length, bool callerHeader) {
    int32_t i = 0;
    while (i < length) {
        if (i + 2 > length || i + 2 + header[i + 1] > length) return false;
        uint8_t id = header[i], len = header[i + 1];
        if (callerHeader && (id == 0 || id == 8)) return false;
        if (id < 34) {
            uint8_t rule = kRules[id].flags & 3;
            if (rule == kRefuse || rule == 3) return false;
            if (rule == kExact && len != kRules[id].length) return false;
            if (rule == kAtLeast && len < kRules[id].length) return false;
        }
        i += 2 + len;
    }
    return true;
}
