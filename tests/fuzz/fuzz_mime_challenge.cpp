// The authentication challenge parser over any value: a usable challenge has its scheme's
// parameters, an unusable one keeps none; the answers built from it are single header lines.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/framework/mime/mime_values.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "tests/fuzz/fuzz_mime_start.h"

namespace {

bool one_line(NqMID* m) {
    if (!m) return true;
    const char* p = static_cast<const char*>(NqMidLock(m));
    std::string s(p, strnlen(p, size_t(NqMidGetSize(m))));
    NqMidUnlock(m);
    return s.find('\r') == std::string::npos && s.find('\n') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_mime_start();
    std::string value(reinterpret_cast<const char*>(data), size);
    AuthParam p;
    int32_t usable = MimeAuthParse(NqMidFromChars(value.data(), int32_t(value.size()), 4), &p);
    if (!usable) {
        fuzz_mime_check(!p.realm && !p.nonce && !p.domain && !p.opaque);
    } else {
        fuzz_mime_check(p.realm && (p.scheme == 1 || (p.scheme == 2 && p.nonce)));
        fuzz_mime_check(p.algorithm >= 0 && p.algorithm <= 2 && (p.qop == 0 || p.qop == 1));
        if (p.scheme == 2) {
            NqMID* a = MimeDigestCredentials(&p, "GET", NqMidFromCString("/x", 4),
                                             NqMidFromCString("u", 4), NqMidFromCString("p", 4));
            fuzz_mime_check(one_line(a));
            if (a) NqMidUnref(a);
        } else {
            MimeAuthParamRelease(&p);
        }
    }
    NqMID* realm = MimeBasicRealm(NqMidFromChars(value.data(), int32_t(value.size()), 4));
    if (realm) NqMidUnref(realm);
    return 0;
}
