// The HTTP client against real peers in the test's own network namespace: a scripted HTTP/1.1
// peer (http_script_peer.py) for framing, pipelining, keep-alive and failures, and openssl
// s_server for TLS versions, certificate failures and session resumption
// (run_http_peer_test.sh starts them and names their directory in HTTP_PEER_DIR).
#include "tests/browser/http/http_fixture.h"

#include <sstream>

namespace {

const std::string kPeer = "http://127.0.0.1:8080";

bool has_header(const std::string& headers, const std::string& line) {
    return headers.find(line + "\r\n") != std::string::npos;
}

std::string body100() {
    std::string b;
    for (int i = 0; i < 100; i++)
        b += char(i);
    return b;
}

// The connection numbers the peer logged for the requests of this method and path.
std::vector<int> connections_of(const std::string& log, const std::string& request) {
    std::vector<int> out;
    std::istringstream in(log);
    std::string word, line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        int n = 0;
        std::string rest;
        if (!(l >> word >> n) || word != "conn") continue;
        std::getline(l, rest);
        if (rest == " " + request) out.push_back(n);
    }
    return out;
}

} // namespace

// Each kind of framing and each malformed answer; every request ends once.
TEST_F(HttpRoad, FramingAndMalformedAnswers) {
    struct Case {
        const char* path;
        int32_t status;
        std::string body;
    } cases[] = {
        {"/cl100", 200, body100()},
        {"/chunked", 200, "hello 0123456789"},
        {"/continue", 200, "ok"},
        {"/range", 206, body100()},
        {"/closebody", 200, "to the end"},
        {"/status498", 400, ""},
        {"/badrange", 20, ""},
        {"/status20", 20, ""},
        {"/chunkoverflow", 20, ""},
        {"/chunkbad", 20, ""},
        {"/cuthead", 7, ""},
        {"/nohttp", 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome o = fetch(kPeer + c.path);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.ends, 1);
        if (c.status >= 100) {
            EXPECT_EQ(o.body, c.body);
        }
    }
    EXPECT_EQ(HttpActiveRequests(), 0);
}

// A Content-Range gives its Content-Length.
TEST_F(HttpRoad, RangeLength) {
    Outcome range = fetch(kPeer + "/range");
    EXPECT_TRUE(has_header(range.headers, "Content-Length: 100")) << range.headers;
}

// A chunked answer cut anywhere (inside a size line, between data and its line end, inside the
// trailer) decodes to the same bytes.
TEST_F(HttpRoad, ChunkedSplitAtEveryOffset) {
    const int length = 115; // the scripted chunked answer's bytes
    for (int at = 1; at < length; at++) {
        SCOPED_TRACE(at);
        Outcome o = fetch(kPeer + "/split/" + std::to_string(at) + "/chunked");
        ASSERT_EQ(o.status, 200);
        ASSERT_EQ(o.body, "hello 0123456789");
        ASSERT_EQ(o.ends, 1);
    }
}

// After keep-alive is confirmed, a HEAD and a GET go on the one connection, the HEAD's
// Content-Length 100 without a body.
TEST_F(HttpRoad, PipelinedHeadAndGet) {
    EXPECT_EQ(fetch(kPeer + "/cl100?p1").status, 200);
    NqMID* head = submit(kPeer + "/cl100?p2", 2);
    NqMID* get = submit(kPeer + "/cl100?p3");
    run();
    EXPECT_EQ(outcomes()[head].status, 200);
    EXPECT_EQ(outcomes()[head].body, "");
    EXPECT_EQ(outcomes()[get].body, body100());
    std::string log = peer_log();
    std::vector<int> first = connections_of(log, "GET /cl100?p1");
    std::vector<int> heads = connections_of(log, "HEAD /cl100?p2");
    std::vector<int> gets = connections_of(log, "GET /cl100?p3");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(heads[0], first[0]);
    EXPECT_EQ(gets[0], first[0]);
}

// A body of unknown size goes in chunks of 4084 bytes and the last chunk.
TEST_F(HttpRoad, ChunkedUpload) {
    Outcome o = fetch(kPeer + "/upload", kRequestPost, http_fixture::unknown_body);
    EXPECT_EQ(o.status, 200);
    EXPECT_NE(peer_log().find("chunks 4084,4084,1832,0\n"), std::string::npos) << peer_log();
}

// HTTP/1.0 without Keep-Alive gets "close" and its connection goes; with it the connection stays.
TEST_F(HttpRoad, Http10KeepAlive) {
    Outcome plain = fetch(kPeer + "/http10");
    EXPECT_EQ(plain.body, "abc");
    EXPECT_TRUE(has_header(plain.headers, "Connection: close")) << plain.headers;
    EXPECT_EQ(HttpOpenConnections(), 0);
    Outcome kept = fetch(kPeer + "/http10ka");
    EXPECT_EQ(kept.body, "abc");
    EXPECT_EQ(HttpOpenConnections(), 1);
}

// What Python's http.server (an HTTP/1.0 server) sends, read back: a file without a Connection
// header and an error page with "Connection: close" both carry one "close", and their
// connections go.
TEST_F(HttpRoad, Http10AnswersOfARealServerCloseOnce) {
    const struct {
        const char* path;
        int32_t status;
        const char* body; // its start
    } rows[] = {{"/index.html", 200, "served"}, {"/missing.html", 404, "<!DOCTYPE"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        Outcome o = fetch(std::string("http://127.0.0.1:8090") + r.path);
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.body.substr(0, strlen(r.body)), r.body);
        EXPECT_TRUE(has_header(o.headers, "Connection: close")) << o.headers;
        EXPECT_EQ(HttpOpenConnections(), 0);
    }
}

// An origin cannot speak for a proxy on a direct connection.
TEST_F(HttpRoad, DirectConnectionsDropProxyHeaders) {
    Outcome o = fetch(kPeer + "/proxyheaders");
    EXPECT_EQ(o.status, 200);
    EXPECT_TRUE(has_header(o.headers, "X-Kept: yes")) << o.headers;
    for (const char* name : {"x-vd-proxy-trust", "X-VD-Proxy-Other", "Proxy-Authenticate"})
        EXPECT_EQ(o.headers.find(name), std::string::npos) << name << " in " << o.headers;
}

// A body or a header block larger than the maximum PDU fails with 22 before it is kept.
TEST_F(HttpRoad, LargerThanTheMaximumPdu) {
    for (const char* path : {"/biglength", "/bighead"}) {
        SCOPED_TRACE(path);
        NqNetProxyHTTPInstance* p = selected(kPeer + path);
        ASSERT_NE(p, nullptr);
        HttpProxyMaxPdu(p);
        p->maxPdu = 4096;
        Outcome o = fetch(kPeer + path);
        EXPECT_EQ(o.status, 22);
        EXPECT_EQ(o.body, "");
        EXPECT_EQ(o.ends, 1);
    }
}

// A silent server fails the request after browser:http.timeout (5 s) with 26.
TEST_F(HttpRoad, SilentServerTimesOut) {
    ASSERT_TRUE(NqConfigSetString("browser:http.timeout", "5"));
    Outcome o = fetch(kPeer + "/silent");
    EXPECT_EQ(o.status, 26);
    EXPECT_EQ(o.ends, 1);
}

// TLS: the versions, the certificate checks and their failure codes.
TEST_F(HttpRoad, TlsCertificates) {
    struct Case {
        int port;
        int32_t status;
        const char* what;
    } cases[] = {
        {4432, 200, "TLS 1.2, the good certificate"},
        {4445, 200, "a subjectAltName match under a wrong common name"},
        {4446, 200, "a wildcard leftmost label"},
        {4440, 35, "expired"},
        {4441, 37, "an issuer not in the root store"},
        {4442, 36, "another name"},
        {4443, 36, "a look-alike sharing the last two labels"},
        {4444, 36, "no name at all"},
        {4431, 28, "a TLS 1.0-only server at security level 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = fetch("https://www.mmc.handset.test:" + std::to_string(c.port) + "/index.html");
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.ends, 1);
        if (c.status == 200) {
            EXPECT_EQ(o.body, "served\n");
            ASSERT_FALSE(o.certs.empty());
        }
    }
}

// The old rule of the last two labels only when asked for.
TEST_F(HttpRoad, LenientNamesOnlyWhenSet) {
    ASSERT_TRUE(NqConfigSetString("browser:certnames.lenient", "1"));
    EXPECT_EQ(fetch("https://www.mmc.handset.test:4447/index.html").status, 200);
    EXPECT_EQ(fetch("https://www.mmc.handset.test:4448/index.html").status, 36);
}

// A TLS 1.0-only server with the security level lowered for it.
TEST_F(HttpRoad, Tls10AtLevelZero) {
    ASSERT_TRUE(NqConfigSetInt("browser:tls.seclevel", 0));
    Outcome o = fetch("https://www.mmc.handset.test:4449/index.html");
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.body, "served\n");
    EXPECT_EQ(o.certs.size(), 1u);
}

// A provisioned HTTP proxy (tinyproxy): the selection gives the same instance for the logical
// and physical proxy every time, with the provisioned address and ports; a plain request goes
// to it in the absolute form, an https one through a CONNECT tunnel with TLS to the origin
// (whose certificate is checked against the origin's name).
TEST_F(HttpRoad, ThroughAProvisionedProxy) {
    std::ifstream running(dir() + "/tinyproxy.conf");
    if (!running) GTEST_SKIP() << "no tinyproxy";
    const char* p = "browser:pxlogical..0.pxphysical..0";
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"browser:pxlogical..0.proxy-id", "proxy"},
             {std::string(p) + ".pxaddr", "127.0.0.1"},
             {std::string(p) + ".to-napid..0", "INTERNET"},
             {std::string(p) + ".port..0.portnbr", "8888"},
             {std::string(p) + ".port..0.service..0", "HTTP"}})
        ASSERT_TRUE(NqConfigSetString(k.c_str(), v.c_str())) << k;
    NqNetProxyHTTPInstance* proxy = selected(kPeer + "/cl100?via");
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(selected("https://localhost:4432/index.html"), proxy);
    EXPECT_FALSE(proxy->fFlags & kDirect_Flag);
    EXPECT_EQ(proxy->address.address, 0x7F000001u);
    EXPECT_EQ(proxy->address.port, 8888);
    EXPECT_EQ(proxy->address.port2, 8888);
    EXPECT_EQ(proxy->address.port3, 0);
    char text[256];
    proxy->base.fMethods->Describe(&proxy->base, text, sizeof text);
    EXPECT_NE(strstr(text, "(browser:pxlogical..0.pxphysical..0) [127.0.0.1/8888/8888/0:unsec(0)] over ("),
              nullptr) << text;

    Outcome plain = fetch(kPeer + "/cl100?via");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, body100());
    Outcome secure = fetch("https://localhost:4432/index.html");
    EXPECT_EQ(secure.status, 200);
    EXPECT_EQ(secure.body, "served\n");
    EXPECT_FALSE(secure.certs.empty());
    EXPECT_EQ(fetch("https://localhost:4442/index.html").status, 36); // another name behind the tunnel
    std::ifstream f(dir() + "/tinyproxy.log");
    std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("GET http://127.0.0.1:8080/cl100?via HTTP/1.1"), std::string::npos) << log;
    EXPECT_NE(log.find("CONNECT localhost:4432 HTTP/1.1"), std::string::npos) << log;
    EXPECT_NE(peer_log().find("GET /cl100?via"), std::string::npos);
}

namespace {
int gCompleted = 0;
void count_completion(int32_t, uint32_t) {
    gCompleted++;
}
int32_t count_instance(NqNetProxyHTTPInstance*, void* data) {
    ++*static_cast<int32_t*>(data);
    return 1; // go on
}
} // namespace

// The fixed tables: 25 HTTP instances at once (the 26th is refused while every one is held,
// and a freed record is taken again), and five bearer completions (the sixth is refused with an
// assertion report and leaves the five in place).
TEST_F(HttpRoad, TheInstanceAndCompletionTablesAreBounded) {
    NqNetProxyHTTPInstance* first = selected(kPeer + "/");
    ASSERT_NE(first, nullptr);
    const uint16_t bearer = first->fBearer;
    std::vector<NqNetProxyHTTPInstance*> held;
    int32_t live = 0;
    HttpProxyForEach(count_instance, &live);
    // Direct instances are told apart by the origin's name.
    auto direct = [&](const std::string& name) {
        HttpProxyAddress a = {0, 80, 443, 0, 0};
        NqMID* host = NqMidFromCString(name.c_str(), 0);
        NqNetProxyHTTPInstance* p = HttpProxyFindOrCreate(nullptr, &a, bearer, kDirect_Flag, host);
        NqMidUnref(host);
        return p;
    };
    for (int i = 1; live + int32_t(held.size()) < kHttpProxyInstances && i < 100; i++) {
        NqNetProxyHTTPInstance* p = direct("h" + std::to_string(i) + ".test");
        ASSERT_NE(p, nullptr) << i;
        held.push_back(p);
    }
    int32_t all = 0;
    HttpProxyForEach(count_instance, &all);
    EXPECT_EQ(all, kHttpProxyInstances);
    EXPECT_EQ(direct("h-extra.test"), nullptr);
    // The same origin again is the instance already there, with one more reference.
    NqNetProxyHTTPInstance* same = direct("H1.test");
    EXPECT_EQ(same, held.front());
    if (same) ProxyRelease(&same->base);

    gCompleted = 0;
    int32_t added = 0;
    while (added < kMaxCompleteCallbacks && BearerCompletionAdd(count_completion, added + 1000))
        added++;
    new_asserts();
    EXPECT_EQ(BearerCompletionAdd(count_completion, 2000), 0);
    EXPECT_EQ(new_asserts(), 1u);
    for (int32_t k = 0; k < added; k++)
        BearerCompletionRemove(count_completion, k + 1000);
    EXPECT_EQ(BearerCompletionAdd(count_completion, 2000), 1); // a removed slot is free again
    BearerCompletionRemove(count_completion, 2000);
    EXPECT_GE(added, 1);

    for (NqNetProxyHTTPInstance* p : held)
        ProxyRelease(&p->base);
}

namespace {
struct SocketSeen {
    Socket* socket;
    int32_t code;
};
std::vector<SocketSeen> gSocketEvents;
void note_socket(Socket* s, int32_t code, NqMID*, X509*) {
    gSocketEvents.push_back({s, code});
}
std::vector<std::pair<int32_t, uint32_t>> gCompletions;
void note_completion(int32_t key, uint32_t value) {
    gCompletions.push_back({key, value});
}
int32_t closed_events(Socket* s) {
    int32_t n = 0;
    for (const SocketSeen& e : gSocketEvents)
        n += e.socket == s && e.code == kSocketEventClosed;
    return n;
}
} // namespace

// A bearer going down (event 10 through the network sinks' entry: the key in the high half, the
// bearer's failure code in the low one) closes every socket on that bearer with reason 12 + the
// code, told "closed" once each, and runs the completions waiting for that bearer with the value
// and bit 31; sockets and completions of another access point are left alone.
TEST_F(HttpRoad, ABearerGoingDownClosesItsSocketsWithItsCode) {
    NqNetProxyHTTPInstance* first = selected(kPeer + "/");
    ASSERT_NE(first, nullptr);
    const uint16_t bearer = first->fBearer;
    const uint16_t other = uint16_t(bearer ^ 0x0100); // the same bearer id, another access point
    for (uint32_t code : {0u, 7u, 300u, 0xFFFFu}) {
        gSocketEvents.clear();
        gCompletions.clear();
        Socket* on[2] = {SocketOpenTcp(0x7F000001, bearer, 8080, note_socket),
                         SocketOpenTcp(0x7F000001, bearer, 8080, note_socket)};
        Socket* off = SocketOpenTcp(0x7F000001, other, 8080, note_socket);
        ASSERT_TRUE(on[0] && on[1] && off) << code;
        ASSERT_EQ(BearerCompletionAdd(note_completion, bearer), 1);
        ASSERT_EQ(BearerCompletionAdd(note_completion, other), 1);
        const uint32_t value = uint32_t(bearer) << 16 | code;
        EXPECT_EQ(SocketsHandleNetEvent(10, value), 0);
        for (Socket* s : on) {
            EXPECT_EQ(SocketFailureReason(s), int32_t(kSocketFailBearerBase + code)) << code;
            EXPECT_EQ(closed_events(s), 1) << code;
        }
        EXPECT_EQ(SocketFailureReason(off), 0) << code;
        EXPECT_EQ(closed_events(off), 0) << code;
        ASSERT_EQ(gCompletions.size(), 1u) << code;
        EXPECT_EQ(gCompletions[0].first, int32_t(bearer));
        EXPECT_EQ(gCompletions[0].second, value | 0x80000000u);
        BearerCompletionRemove(note_completion, other);
        for (Socket* s : on)
            SocketClose(s, true);
        SocketClose(off, true);
        EXPECT_EQ(SocketCount(), 0);
    }
}

// The store shares equal chains: a chain equal to a stored one (same length, every version and
// text equal) is freed and the stored one comes back with one more reference; a chain that
// differs only in its last certificate, or is shorter, is stored apart; the last reference
// given back takes a chain out, and the store ends empty.
TEST_F(HttpRoad, TheCertificateStoreSharesEqualChainsOnly) {
    auto record = [](uint8_t version, const std::vector<std::string>& texts, NqMID* next) {
        NqMID* m = NqMidAlloc(int32_t(sizeof(CertInfo)), 0);
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(m));
        *info = CertInfo{};
        info->version = version;
        NqMID** fields[kCertInfoTexts] = {&info->serial,    &info->algorithm, &info->issuer,
                                          &info->validFrom, &info->validTo,   &info->subject,
                                          &info->publicKey};
        for (int32_t f = 0; f < kCertInfoTexts; f++)
            *fields[f] =
                texts[size_t(f)].empty() ? nullptr : NqMidFromCString(texts[size_t(f)].c_str(), 0);
        info->next = next;
        return m;
    };
    const std::vector<std::string> server = {"1F",
                                             "sha256WithRSAEncryption",
                                             "CN=Root",
                                             "01/02/26 03:04:05",
                                             "01/02/27 03:04:05",
                                             "CN=shop.test",
                                             "00AB"};
    const std::vector<std::string> root = {"01",
                                           "sha256WithRSAEncryption",
                                           "CN=Root",
                                           "01/01/26 00:00:00",
                                           "01/01/36 00:00:00",
                                           "CN=Root",
                                           "00CD"};
    std::vector<std::string> otherRoot = root;
    otherRoot[6] = "00CE";
    auto chain = [&](const std::vector<std::string>* last) {
        return record(3, server, last ? record(3, *last, nullptr) : nullptr);
    };
    const int32_t before = CertStoreCount();
    NqMID* a = CertStoreAdd(chain(&root));
    NqMID* b = CertStoreAdd(chain(&root));
    EXPECT_EQ(b, a);
    EXPECT_EQ(CertStoreCount(), before + 1);
    NqMID* c = CertStoreAdd(chain(&otherRoot));
    NqMID* d = CertStoreAdd(chain(nullptr));
    NqMID* e = CertStoreAdd(record(2, server, record(3, root, nullptr))); // another version
    for (NqMID* m : {c, d, e}) {
        EXPECT_NE(m, a);
        EXPECT_TRUE(CertStoreContains(m));
    }
    EXPECT_NE(c, d);
    EXPECT_EQ(CertStoreCount(), before + 4);
    CertStoreFree(b);
    EXPECT_TRUE(CertStoreContains(a));
    EXPECT_EQ(CertStoreCount(), before + 4);
    CertStoreFree(a);
    EXPECT_FALSE(CertStoreContains(a));
    EXPECT_EQ(CertStoreCount(), before + 3);
    // The entries moved into the freed place are still found and freed.
    for (NqMID* m : {d, c, e}) {
        EXPECT_TRUE(CertStoreContains(m));
        CertStoreFree(m);
        EXPECT_FALSE(CertStoreContains(m));
    }
    EXPECT_EQ(CertStoreCount(), before);
}
