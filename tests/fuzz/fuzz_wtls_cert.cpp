// The compact certificate decoder over a Certificate message body: every entry decoded, its
// names split, its checks and key taken.
#include <cstddef>
#include <cstdint>

#include "browser/engine/framework/wapstack/wtls/wtls_cert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t *p, *end;
    if (WtlsCertListParse(data, int32_t(size), &p, &end) != kCertOk) {
        p = data;
        end = data + size;
    }
    WtlsCertInfo prev{};
    bool havePrev = false;
    while (p < end) {
        WtlsCertInfo info{};
        if (WtlsCertEntryDecode(&p, end, &info) != kCertOk) break;
        WtlsCertCheckName(&info, "localhost");
        WtlsCertIsCA(&info);
        WtlsCertKeySuite(&info);
        WtlsCertCheckIssuer(&info, havePrev ? &prev : nullptr, 1700000000u);
        const uint8_t* f;
        int32_t n;
        for (int32_t i = 0; i < 8 && WtlsNameField(&info.subject, i, &f, &n); i++) {
            volatile uint8_t sink = n ? f[n - 1] : 0;
            (void)sink;
        }
        WtlsRsaKey key;
        if (WtlsCertGetKey(&info, &key) == kCertOk && havePrev) WtlsCertVerify(&prev, &key);
        prev = info;
        havePrev = true;
    }
    return 0;
}
