// The SMS user-data header: port addressing, concatenation and WCMP elements.
#include <cstring>

#include "browser/engine/framework/wapstack/sms/sms_adapt.h"

int32_t SmsUdhParse(const uint8_t* data, int32_t length, SmsUdhInfo* out) {
    memset(out, 0, sizeof *out);
    out->total = 1;
    out->segment = 1;
    if (!data || length < 1) return kSmsErrHeaderLength;
    int32_t end = 1 + data[0];
    if (end > length) return kSmsErrHeaderLength;
    out->headerLength = uint16_t(end);
    for (int32_t i = 1; i + 2 <= end;) {
        uint8_t id = data[i];
        int32_t n = data[i + 1];
        const uint8_t* v = data + i + 2;
        if (i + 2 + n > end) break; // an element past the header ends it
        switch (id) {
        case 0:
            if (n != 3 || v[1] == 0 || v[2] == 0 || v[2] > v[1]) return kSmsErrConcat8;
            out->reference = v[0];
            out->total = v[1];
            out->segment = v[2];
            out->concatenated = 1;
            break;
        case 4:
            if (n != 2) return kSmsErrPort8;
            out->destPort = v[0];
            out->origPort = v[1];
            break;
        case 5:
            if (n != 4) return kSmsErrPort16;
            out->destPort = uint16_t(v[0] << 8 | v[1]);
            out->origPort = uint16_t(v[2] << 8 | v[3]);
            break;
        case 8:
            if (n != 4 || v[2] == 0 || v[3] == 0 || v[3] > v[2]) return kSmsErrConcat16;
            out->reference = uint32_t(v[0] << 8 | v[1]);
            out->total = v[2];
            out->segment = v[3];
            out->concatenated = 1;
            break;
        case 9:
            out->wcmp = v;
            out->wcmpLength = uint16_t(n);
            break;
        default:
            break;
        }
        i += 2 + n;
    }
    return 0;
}

int32_t SmsWrapWcmp(const uint8_t* wcmp, int32_t length, uint8_t* out, int32_t room) {
    if (length < 0 || length > 253 || room < length + 3) return 0;
    out[0] = uint8_t(length + 2);
    out[1] = 9;
    out[2] = uint8_t(length);
    if (length) memcpy(out + 3, wcmp, size_t(length));
    return length + 3;
}
