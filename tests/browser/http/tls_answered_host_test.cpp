// TLS handshakes that complete at once: every write to a socket waits until the peer's answer
// is there (the device's write is wrapped), so the client's first handshake step, inside the
// start of TLS, already finds each of the server's flights and completes. The end of such a
// handshake must still reach the HTTP client: the fetches end with the served page, never
// with the silence limit. Run by run_http_peer_test.sh against its openssl s_server peers.
#include <poll.h>

#include "tests/browser/http/http_fixture.h"

extern "C" int32_t __real__Z14DevSocketWritesPKvi(int16_t handle, const void* buffer,
                                                     int32_t length);

// The device's write, then a wait of up to 5 s for the peer's answer (a loaded machine).
extern "C" int32_t __wrap__Z14DevSocketWritesPKvi(int16_t handle, const void* buffer,
                                                     int32_t length) {
    int32_t n = __real__Z14DevSocketWritesPKvi(handle, buffer, length);
    if (n > 0) {
        pollfd p{handle, POLLIN, 0};
        poll(&p, 1, 5000);
    }
    return n;
}

namespace {

TEST_F(HttpRoad, HandshakesCompletedAtTheirStartReachTheClient) {
    ASSERT_TRUE(NqConfigSetString("browser:http.timeout", "10"));
    const struct {
        int port;
        const char* what;
    } cases[] = {
        {4432, "TLS 1.2"},
        {4432, "TLS 1.2 again (the session resumed)"},
        {4445, "a subjectAltName match"},
    };
    int32_t resumed = TlsResumedCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = fetch("https://www.mmc.handset.test:" + std::to_string(c.port) + "/index.html");
        EXPECT_EQ(o.status, 200);
        EXPECT_EQ(o.ends, 1);
        EXPECT_EQ(o.body, "served\n");
        EXPECT_FALSE(o.certs.empty());
    }
    EXPECT_GT(TlsResumedCount(), resumed) << "the second handshake resumed the first's session";
}

} // namespace
