// Stored and configured roots over any bytes: the first byte picks the form (PEM, Base64, DER),
// the rest is decoded, wrapped and read through every accessor. A decode never yields more
// than its text can hold, DER comes back byte for byte, a certificate that parsed answers
// every field and its id key, and the heap stays sound.
#include <cstdint>
#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/security/nq_x509.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

void start() {
    nq_fuzz::start_core();
}

void drop(NqMID* m) {
    if (m) NqMidUnref(m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    int32_t form = data[0] % 3;
    const uint8_t* text = data + 1;
    int32_t length = int32_t(size - 1);
    NqMID* der = NqX509Decode(text, length, form);
    if (der) {
        int32_t n = NqMidGetSize(der);
        if (form == kNqX509DER &&
            (n != length || memcmp(NqMidGetPtr(der), text, size_t(length)) != 0))
            __builtin_trap();
        if (form != kNqX509DER && n > length / 4 * 3 + 3) __builtin_trap();
    }
    NqX509 cert(der, NqX509::kReleaseHandle);
    if (cert.parsed()) {
        cert.GetVersion();
        drop(cert.GetSerial());
        cert.GetSignatureAlg();
        drop(cert.GetIssuer());
        drop(cert.GetSubject());
        int64_t t;
        cert.GetNotBefore(&t);
        cert.GetNotAfter(&t);
        drop(cert.GetPublicKey());
        bool critical;
        drop(cert.GetExtension("2.5.29.19", &critical));
        drop(cert.GetExtension("2.5.29.14", &critical));
        char key[NqX509::kKeySize + 1];
        NqMID* id = cert.GetId();
        if ((id != nullptr) != cert.GetKey(key)) __builtin_trap();
        if (id && (NqMidGetSize(id) != NqX509::kIdSize || strlen(key) != size_t(NqX509::kKeySize)))
            __builtin_trap();
        drop(id);
        if (NqX509::FromX509(cert.x509()) != &cert) __builtin_trap();
    } else if (cert.GetSubject() || cert.GetVersion() != 0) {
        __builtin_trap();
    }
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
