// The suite's HTTP request object on its direct exchange (no request manager running: programs
// without the network road) through tinyproxy to openssl s_server, in the peers' network
// namespace (run_http_peer_test.sh): an https URL goes through a CONNECT tunnel with TLS to the
// server itself, never to the proxy in the clear; the server's certificate is checked through
// the tunnel as on a direct connection; a tunnel the proxy refuses ends the request without a
// page of the proxy's standing for the server's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_certificate.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "tests/browser/suite_fixture.h"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A request that writes down what it is told, with the server's certificate and the
// connection's cipher as the start saw them.
class Recorder : public NqHTTPRequest {
  public:
    std::string events, data, subject, cipher;
    void onStart(int32_t status, MimeHeaderList* headers) override {
        events += "start " + std::to_string(status) + "|";
        MimeHeaderFree(headers);
        if (NqCertificate* c = GetServerCertificate()) {
            subject = c->text(NqCertificate::kSubject);
            c->Release();
        }
        if (NqSecInfo* info = GetSecurityInfo()) {
            cipher = info->text();
            delete info;
        }
    }
    void onData(NqMID* d) override {
        data.append(static_cast<const char*>(NqMidLock(d)), size_t(NqMidGetSize(d)));
        NqMidUnlock(d);
        NqMidUnref(d);
    }
    void onEnd() override { events += "end|"; }
    void onError(int32_t code, MimeHeaderList* headers, NqMID* body) override {
        events += "error " + std::to_string(code) + "|";
        if (headers) MimeHeaderFree(headers);
        if (body) NqMidUnref(body);
    }
};

class DirectTunnel : public Suite {
  protected:
    static std::string dir() {
        const char* d = getenv("HTTP_PEER_DIR");
        return d ? d : "";
    }
    void SetUp() override {
        if (dir().empty()) GTEST_SKIP() << "runs in the peers' namespace (HTTP_PEER_DIR)";
        if (file_text(dir() + "/tinyproxy.conf").empty()) GTEST_SKIP() << "no tinyproxy";
        Suite::SetUp();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        NqConfigAdminStart();
        std::string der = file_text(dir() + "/ca.der");
        ASSERT_FALSE(der.empty());
        NqConfigSetBinary("phone:tls.x509.rootcert..0", der.data(), int32_t(der.size()));
        NqConfigSetString("net:proxy.tiny", "127.0.0.1:8888");
        NqSecurity_Start();
        started_ = true;
        ASSERT_FALSE(ReqManGetAvailable()) << "the direct exchange runs without the manager";
    }
    void TearDown() override {
        if (!started_) return;
        NqSecurity_Stop();
        NqConfigAdminStop();
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        Suite::TearDown();
    }
    // A GET through the proxy, the framework's queue run until the exchange is over.
    void fetch(Recorder* r, const std::string& url) {
        NqProxy* proxy = ProxyFindByName("tiny");
        ASSERT_TRUE(proxy);
        r->SetProxy(proxy);
        EXPECT_TRUE(r->Get(url.c_str(), 2048, nullptr)) << url;
        while (NqEvent_DispatchOne()) {
        }
    }
    bool started_ = false;
};

// The URL, what the owner is told, the body, and the subject of the certificate shown.
struct Case {
    const char* url;
    const char* events;
    const char* body;
    const char* subject;
};

} // namespace

// Through the tunnel: the page of the TLS 1.2 server (its certificate and a cipher shown), an
// untrusted server refused (53) as on a direct connection, and a port where nothing listens
// refused by the proxy (3). The proxy saw each tunnel's CONNECT and never an https URL: the
// requests went inside TLS.
TEST_F(DirectTunnel, AnHttpsUrlGoesThroughATunnelWithTlsToTheServer) {
    const Case cases[] = {
        {"https://localhost:4432/index.html#top", "start 200|end|", "served\n",
         "/CN=www.mmc.handset.test"},
        {"https://localhost:4441/index.html", "error 53|", "", ""},
        {"https://localhost:4499/index.html", "error 3|", "", ""},
    };
    for (const Case& c : cases) {
        auto* r = new Recorder;
        fetch(r, c.url);
        EXPECT_EQ(r->events, c.events) << c.url;
        EXPECT_EQ(r->data, c.body) << c.url;
        EXPECT_NE(r->subject.find(c.subject), std::string::npos) << c.url << ": " << r->subject;
        EXPECT_EQ(r->cipher.empty(), *c.subject == 0) << c.url << ": " << r->cipher;
        r->Abort();
        r->Release();
    }
    std::string log = file_text(dir() + "/tinyproxy.log");
    for (const char* port : {"4432", "4441", "4499"})
        EXPECT_NE(log.find(std::string("CONNECT localhost:") + port + " HTTP/1.1"),
                  std::string::npos)
            << port << "\n"
            << log;
    EXPECT_EQ(log.find("https://"), std::string::npos) << log;
}
