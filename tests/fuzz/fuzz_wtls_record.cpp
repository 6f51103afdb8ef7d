// The secure layer's record and handshake input: the first byte picks a connection with keys
// set (RC5_CBC with SHA_80, open) or one that has just sent its ClientHello; the rest is one or
// more datagrams from the peer (split at 0xFF 0xFF 0xFF).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/wapstack/wtls/wtls.h"
#include "ruda/klvn/devlayer/devlayer.h"

void NqAssertFailed(const char*, const char*, int32_t) {}
bool NetGetWtlsRootCert(int32_t, NetWtlsRootCert*) { return false; }
void NetFreeWtlsRootCert(NetWtlsRootCert*) {}
bool NetProvCertUsable(int32_t) { return true; }

namespace {
int32_t fuzz_send(void*, const uint8_t*, int32_t) { return 0; }
uint32_t fuzz_now(void*) { return 1700000000u; }
bool fuzz_random(void*, uint8_t* out, int32_t n) {
    memset(out, 0x5a, size_t(n));
    return true;
}
WtlsConn g_conn;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    WtlsConn* c = &g_conn;
    WtlsEnv env{};
    env.send = fuzz_send;
    env.now = fuzz_now;
    env.random = fuzz_random;
    WtlsConfig config{};
    config.lastInterval = 1;
    config.intervals[0] = 12;
    config.intervals[1] = 14;
    config.maxCount = 2;
    config.keyRefresh = 8;
    WtlsConnInit(c, &env, &config);
    uint8_t mode = data[0];
    if (mode & 1) {
        c->session.connectionEnd = 2;
        c->session.bulk = (mode & 2) ? 3 : 0;
        c->session.mac = uint8_t(1 + (mode >> 2) % 3);
        c->session.valid = true;
        WtlsDeriveKeys(c, &c->session, &c->write, 0, true, false);
        WtlsDeriveKeys(c, &c->session, &c->read, 0, false, false);
        c->state = kWtlsOpen;
        c->resumable = true;
    } else {
        WtlsSession resume{};
        resume.idLen = 4;
        resume.bulk = 3;
        resume.mac = 3;
        WtlsHandshakeStart(c, reinterpret_cast<const uint8_t*>("  "), 2,
                           (mode & 2) ? &resume : nullptr, "localhost", false, false,
                           uint8_t(1 + (mode >> 2) % 3));
    }
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    while (p < end) {
        const uint8_t* q = p;
        while (q + 3 <= end && !(q[0] == 0xFF && q[1] == 0xFF && q[2] == 0xFF)) q++;
        if (q + 3 > end) q = end;
        WtlsUnitdataArrived(c, p, int32_t(q - p));
        if (mode & 0x80) WtlsTimerExpired(c);
        p = q + 3;
    }
    uint8_t app[3] = {1, 2, 3};
    WtlsSendAppData(c, app, 3);
    WtlsConnClose(c);
    return 0;
}
