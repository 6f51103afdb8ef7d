// The suite's HTTP requests against Python's http.server (http_peer.py) on 127.0.0.1: the device
// sockets are Linux sockets here, the names a scripted resolver. Each request is compared with
// what the server logged it received (request line, headers, body), each response with what
// the server sent (status, headers, body in pieces); then proxies, error statuses, failed
// exchanges, an abort from a notification, and the header lists.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/browser/suite_fixture.h"
#include "tests/support/net_namespace.h"

namespace {

std::vector<std::string> g_asked; // names given to the resolver
std::vector<int> g_open;          // sockets not closed

} // namespace

// The device's sockets and names, as the test's host gives them.
int16_t DevSocketTCPOpen(int32_t, int32_t high, int32_t low, int32_t port, int32_t) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(uint32_t(high) << 16 | uint32_t(low & 0xFFFF));
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    g_open.push_back(s);
    return int16_t(s);
}
void DevSocketClose(int16_t handle, int32_t) {
    for (size_t i = 0; i < g_open.size(); i++)
        if (g_open[i] == handle) g_open.erase(g_open.begin() + long(i));
    close(handle);
}
int32_t DevSocketRead(int16_t handle, void* buffer, int32_t length) {
    ssize_t n = read(handle, buffer, size_t(length));
    return n > 0 ? int32_t(n) : -1;
}
int32_t DevSocketWrite(int16_t handle, const void* buffer, int32_t length) {
    // A few bytes at a time: the layer must finish short writes.
    ssize_t n = write(handle, buffer, size_t(length < 700 ? length : 700));
    return n >= 0 ? int32_t(n) : -1;
}
uint8_t DevDnsGetAddressesByName(const char* name, int32_t, int32_t* id, uint32_t* addresses,
                                 uint8_t* count) {
    g_asked.push_back(name);
    if (std::string(name) == "peer.test") {
        addresses[0] = 0x7F000001;
        *count = 1;
        return 3;
    }
    if (std::string(name) == "later.test") {
        *id = 77;
        return 2;
    }
    return 0;
}
void DevDnsCancelResolve(int32_t) {}

namespace {

std::string hex(const std::string& b) {
    std::string h;
    char two[3];
    for (unsigned char c : b) {
        snprintf(two, sizeof two, "%02x", c);
        h += two;
    }
    return h;
}

// A request that writes down its notifications.
class Recorder : public NqHTTPRequest {
  public:
    std::string events, data, body;
    int32_t pieces = 0;
    int32_t abortAfter = -1; // pieces
    void onStart(int32_t status, MimeHeaderList* headers) override {
        events += "start " + std::to_string(status) + " " + text(headers) + "|";
        MimeHeaderFree(headers);
    }
    void onData(NqMID* d) override {
        data += bytes(d);
        NqMidUnref(d);
        if (++pieces == abortAfter) Abort(true);
    }
    void onEnd() override { events += "end|"; }
    void onError(int32_t code, MimeHeaderList* headers, NqMID* b) override {
        events += "error " + std::to_string(code) + " " + text(headers) + " " + bytes(b) + "|";
        if (headers) MimeHeaderFree(headers);
        if (b) NqMidUnref(b);
    }
    int32_t readBody(int32_t offset, void* buffer, int32_t n) override {
        if (!buffer) return int32_t(body.size());
        int32_t left = int32_t(body.size()) - offset;
        int32_t count = n < left ? n : left;
        if (count > 0) memcpy(buffer, body.data() + offset, size_t(count));
        return count > 0 ? count : 0;
    }
    static std::string text(MimeHeaderList* headers) {
        if (!headers) return "none";
        char b[4096];
        return MimeHeaderListText(headers, b, sizeof b) >= 0 ? b : "too long";
    }
    static std::string bytes(NqMID* m) {
        if (!m) return "";
        const char* p = static_cast<const char*>(NqMidLock(m));
        std::string s(p, size_t(NqMidGetSize(m)));
        NqMidUnlock(m);
        return s;
    }
    // Starts the method and runs the framework's queue until the exchange is over.
    bool Issue(Method method, const char* url, int32_t blockSize, MimeHeaderList* headers) {
        bool started = method == kGet    ? Get(url, blockSize, headers)
                       : method == kPost ? Post(url, nullptr, blockSize, headers)
                       : method == kPut  ? Put(url, nullptr, blockSize, headers)
                                         : Head(url, headers);
        MimeHeaderFree(headers);
        while (NqEvent_DispatchOne()) {
        }
        return started;
    }
};

// A recorder on the heap (the events it posts hold references to it), let go at the end.
struct Held {
    Recorder* r = new Recorder;
    ~Held() {
        r->Abort();
        r->Release();
    }
    Recorder* operator->() const { return r; }
};

class HttpPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        fLog = testing::TempDir() + "http_peer." + std::to_string(getpid()) + ".log";
        remove(fLog.c_str());
        remove((fLog + ".port").c_str());
        fServer = popen(("python3 " HTTP_PEER " " + fLog).c_str(), "w");
        ASSERT_TRUE(fServer);
        for (int i = 0; i < 200 && fPort == 0; i++) {
            fPort = atoi(nettest::read_text(fLog + ".port").c_str());
            if (!fPort) usleep(50000);
        }
        ASSERT_NE(fPort, 0) << "the peer did not start";
        g_asked.clear();
        suite_start(); // the proxies' configuration
        NqConfigAdminStart();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
    }
    void TearDown() override {
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        NqConfigAdminStop();
        suite_stop();
        if (fServer) pclose(fServer);
        remove(fLog.c_str());
        remove((fLog + ".port").c_str());
        EXPECT_TRUE(g_open.empty()) << "a socket was left open";
    }
    std::string url(const char* host, const char* path) const {
        return "http://" + std::string(host) + ":" + std::to_string(fPort) + path;
    }
    std::string authority() const { return "127.0.0.1:" + std::to_string(fPort); }
    // The requests the server read, as it logged them.
    std::string received() const { return nettest::read_text(fLog); }
    FILE* fServer = nullptr;
    std::string fLog;
    int fPort = 0;
};

MimeHeaderList* headers(std::vector<std::pair<const char*, const char*>> list) {
    MimeHeaderList* h = MimeHeaderNew();
    for (auto& [name, value] : list)
        MimeHeaderSetString(h, MimeHeaderNameToId(name), value);
    return h;
}

} // namespace

// GET, POST, PUT and HEAD: the request as the server read it, the response as it sent it. The
// layer's own headers replace the caller's, repeated headers are joined, a value with a line
// break is refused, a fragment is not sent, a body goes in several writes.
TEST_F(HttpPeer, RequestsArriveAsSentAndResponsesAsServed) {
    std::string big;
    for (int i = 0; i < 3000; i++)
        big += char('a' + i % 26);
    struct Case {
        NqHTTPRequest::Method method;
        const char* path;
        std::string body;
        std::string target, events, data;
    };
    const std::string small_head = "Content-Type: text/plain\r\nContent-Length: 20\r\n";
    const std::vector<Case> cases = {
        {NqHTTPRequest::kGet, "/small?q=1#frag", "", "/small?q=1",
         "start 200 Server: x\r\nDate: x\r\n" + small_head + "|end|", "hello from the peer\n"},
        {NqHTTPRequest::kGet, "/chunked", "", "/chunked",
         "start 200 Server: x\r\nDate: x\r\nTransfer-Encoding: chunked\r\n|end|",
         "first chunk, " + std::string(5000, 'x') + " last"},
        {NqHTTPRequest::kGet, "/interim", "", "/interim",
         "start 200 Content-Type: text/plain\r\n|end|", "until the end"},
        {NqHTTPRequest::kPost, "/echo", big, "/echo",
         "start 200 Server: x\r\nDate: x\r\nContent-Type: application/octet-stream\r\n"
         "Content-Length: 3000\r\n|end|",
         big},
        {NqHTTPRequest::kPut, "/echo", "", "/echo",
         "start 200 Server: x\r\nDate: x\r\nContent-Type: application/octet-stream\r\n"
         "Content-Length: 0\r\n|end|",
         ""},
        {NqHTTPRequest::kHead, "/small", "", "/small",
         "start 200 Server: x\r\nDate: x\r\n" + small_head + "|end|", ""},
    };
    const char* const methods[] = {"GET", "POST", "HEAD", "PUT"};
    std::string expected_log;
    for (const Case& c : cases) {
        Held h_;
        Recorder& r = *h_.r;
        r.body = c.body;
        MimeHeaderList* h = headers({{"Accept", "text/html"},
                                     {"Host", "elsewhere.example"},
                                     {"accept", "image/png"},
                                     {"User-Agent", "Suite\r\nX-Injected: 1"},
                                     {"Content-Length", "99"},
                                     {"Content-Type", "application/x-test"}});
        ASSERT_TRUE(r.Issue(c.method, url("127.0.0.1", c.path).c_str(), 2048, h));
        EXPECT_EQ(r.state(), NqHTTPRequest::kStateDone) << c.path;
        // The server's own Server and Date values vary: compare their names only.
        std::string events = r.events;
        for (const char* name : {"Server: ", "Date: "}) {
            size_t at = events.find(name);
            if (at != std::string::npos)
                events.replace(at + strlen(name), events.find('\r', at) - at - strlen(name), "x");
        }
        EXPECT_EQ(events, c.events) << c.path;
        EXPECT_EQ(r.data, c.data) << c.path;
        expected_log += "request " + std::string(methods[c.method]) + " " + c.target + "\n" +
                        "header Host: " + authority() + "\n" +
                        "header Accept: text/html, image/png\n" +
                        "header Content-Type: application/x-test\n" +
                        (c.method == NqHTTPRequest::kPost || c.method == NqHTTPRequest::kPut
                             ? "header Content-Length: " + std::to_string(c.body.size()) + "\n"
                             : std::string()) +
                        "header Connection: close\n" + "body " + hex(c.body) + "\n";
    }
    EXPECT_EQ(received(), expected_log);
    EXPECT_TRUE(g_asked.empty()) << "an address was looked up";
}

// Names go to the device resolver; through a proxy the whole URL is the target and the server's
// name is not looked up; a proxy name the configuration does not give finds none.
TEST_F(HttpPeer, NamesAndProxies) {
    Held h_byName;
    Recorder& byName = *h_byName.r;
    ASSERT_TRUE(byName.Issue(NqHTTPRequest::kGet, url("peer.test", "").c_str(), 2048, nullptr));
    EXPECT_EQ(byName.data, "hello from the peer\n");
    EXPECT_EQ(g_asked, std::vector<std::string>{"peer.test"});

    ASSERT_TRUE(NqConfigSetString("net:proxy.gateway", authority().c_str()));
    NqProxy* proxy = ProxyFindByName("gateway");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(ProxyFindByName("gateway"), proxy);
    for (const char* name : {"nowhere", "", "a b", "../x"})
        EXPECT_FALSE(ProxyFindByName(name)) << name;
    for (const char* value : {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "host.test:80"}) {
        NqConfigSetString("net:proxy.bad", value);
        EXPECT_FALSE(ProxyFindByName("bad")) << value;
    }
    g_asked.clear();
    Held h_viaProxy;
    Recorder& viaProxy = *h_viaProxy.r;
    viaProxy.SetProxy(proxy);
    ASSERT_TRUE(
        viaProxy.Issue(NqHTTPRequest::kGet, "http://far.example/page?x=1#top", 2048, nullptr));
    EXPECT_EQ(viaProxy.data, "hello from the peer\n");
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(received(), "request GET /\nheader Host: peer.test:" + std::to_string(fPort) +
                              "\nheader Connection: close\nbody \n"
                              "request GET http://far.example/page?x=1\n"
                              "header Host: far.example\nheader Connection: close\nbody \n");
}

// Error statuses come with their headers and body; failed exchanges with the layer's codes and
// nothing else; an abort from a notification stops the response there.
TEST_F(HttpPeer, ErrorsAndAbort) {
    Held h_missing;
    Recorder& missing = *h_missing.r;
    ASSERT_TRUE(
        missing.Issue(NqHTTPRequest::kGet, url("127.0.0.1", "/missing").c_str(), 2048, nullptr));
    EXPECT_NE(missing.events.find("error 404 Server: "), std::string::npos) << missing.events;
    EXPECT_NE(missing.events.find("Content-Length: 8\r\n not here|"), std::string::npos)
        << missing.events;
    EXPECT_TRUE(missing.data.empty());

    // A port nothing listens on: the server's own, once it is gone, is not known; take one that
    // was just free.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
    close(s);

    const struct {
        std::string url;
        const char* events;
    } failures[] = {
        {"ftp://127.0.0.1/", "error 1 none |"},
        {"http://", "error 1 none |"},
        {"http://a b/", "error 1 none |"},
        {"http://host:0/", "error 1 none |"},
        {"http://host:99999/", "error 1 none |"},
        {"http://user@host/", "error 1 none |"},
        {"http://unknown.test/", "error 2 none |"},
        {"http://later.test/", "error 2 none |"},
        {closed, "error 3 none |"},
        {url("127.0.0.1", "/garbage"), "error 5 none |"},
        {url("127.0.0.1", "/cut"), "start 200 Content-Length: 100\r\n|error 6 none |"},
    };
    for (const auto& f : failures) {
        Held h_;
        Recorder& r = *h_.r;
        ASSERT_TRUE(r.Issue(NqHTTPRequest::kGet, f.url.c_str(), 2048, nullptr));
        EXPECT_EQ(r.events, f.events) << f.url;
    }

    Held h_stopped;
    Recorder& stopped = *h_stopped.r;
    stopped.abortAfter = 1;
    ASSERT_TRUE(
        stopped.Issue(NqHTTPRequest::kGet, url("127.0.0.1", "/chunked").c_str(), 2048, nullptr));
    EXPECT_EQ(stopped.data, "first chunk, ");
    EXPECT_EQ(stopped.events.rfind("start 200 ", 0), 0u) << stopped.events;
    EXPECT_EQ(stopped.events.find("|"), stopped.events.size() - 1) << "only the start";
}

// A 401 answered with the credentials: the same request goes again with Basic credentials, and
// the server's answer to them is what the owner gets; wrong ones are challenged again.
TEST_F(HttpPeer, RetryWithCredentials) {
    struct Asker : Recorder {
        const char* password = "secret";
        int32_t tries = 0;
        void onError(int32_t code, MimeHeaderList* headers, NqMID* b) override {
            Recorder::onError(code, headers, b);
            if (code == 401 && ++tries == 1) RetryWithAuth("user", password);
        }
    };
    for (const char* password : {"secret", "wrong"}) {
        auto* r = new Asker;
        r->password = password;
        ASSERT_TRUE(r->Issue(NqHTTPRequest::kGet, url("127.0.0.1", "/auth").c_str(), 2048, nullptr));
        while (NqEvent_DispatchOne()) {
        }
        bool right = !strcmp(password, "secret");
        EXPECT_EQ(r->events.substr(0, 10), "error 401 ") << password;
        EXPECT_EQ(r->events.find("start 200") != std::string::npos, right) << r->events;
        EXPECT_EQ(r->data, right ? "welcome" : "") << password;
        EXPECT_EQ(r->state(), right ? NqHTTPRequest::kStateDone : NqHTTPRequest::kStateError);
        r->Abort();
        r->Release();
    }
    const std::string log = received();
    EXPECT_NE(log.find("header Authorization: Basic dXNlcjpzZWNyZXQ=\n"), std::string::npos) << log;
    EXPECT_NE(log.find("header Authorization: Basic dXNlcjp3cm9uZw==\n"), std::string::npos) << log;
}

static std::string value_of(MimeHeaderList* h, const char* name) {
    char* v = nullptr;
    if (!MimeHeaderGetString(h, MimeHeaderNameToId(name), &v)) return "<none>";
    std::string s = v;
    MimeHeaderFreeString(v);
    return s;
}

// Header lists: ids by name without case, repeated headers joined, headers without an id kept
// by name as raw lines (one line each), line breaks refused, removal, and a text form that does
// not fit.
class HttpHeaders : public Suite {};

TEST_F(HttpHeaders, ListsKeepWhatWasSet) {
    MimeHeaderList* h = MimeHeaderNew();
    ASSERT_TRUE(h);
    EXPECT_EQ(MimeHeaderNameToId("x-unknown"), 0);
    EXPECT_EQ(MimeHeaderNameToId("content-type"), MimeHeaderNameToId("Content-Type"));
    EXPECT_STREQ(MimeHeaderIdName(MimeHeaderNameToId("CONTENT-TYPE")), "Content-Type");
    EXPECT_TRUE(MimeHeaderSetString(h, MimeHeaderNameToId("Accept"), "a"));
    EXPECT_TRUE(MimeHeaderAdd(h, "X-Own", "1"));
    EXPECT_TRUE(MimeHeaderAdd(h, "accept", "b"));
    EXPECT_TRUE(MimeHeaderAdd(h, "x-own", "2"));
    EXPECT_FALSE(MimeHeaderSetString(h, -1, "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "Bad\r\nName", "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "Bad:Name", "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "", "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "Referer", "a\nb"));
    EXPECT_TRUE(MimeHeaderAdd(h, "Referer", "r"));
    EXPECT_EQ(value_of(h, "Accept"), "a, b");
    EXPECT_EQ(value_of(h, "Cookie"), "<none>");
    NqMID* own = MimeHeaderGetRaw(h, "x-OWN");
    ASSERT_TRUE(own);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(own)), "1");
    NqMidUnref(own);
    char text[64];
    EXPECT_EQ(MimeHeaderListText(h, text, 47), 46); // just room for the NUL
    EXPECT_STREQ(text, "Accept: a, b\r\nX-Own: 1\r\nx-own: 2\r\nReferer: r\r\n");
    EXPECT_EQ(MimeHeaderListText(h, text, 46), -1);
    EXPECT_STREQ(text, "");
    MimeHeaderRemove(h, MimeHeaderNameToId("Referer"));
    MimeHeaderRemove(h, MimeHeaderNameToId("Accept"));
    EXPECT_TRUE(MimeHeaderAdd(h, "Cookie", "c"));
    EXPECT_EQ(MimeHeaderListText(h, text, sizeof text), 31);
    EXPECT_STREQ(text, "X-Own: 1\r\nx-own: 2\r\nCookie: c\r\n");
    MimeHeaderFree(h);
    MimeHeaderFree(static_cast<MimeHeaderList*>(nullptr));
    // A response's second Content-Type is taken and dropped (the first wins), so reading its
    // headers goes on.
    h = MimeHeaderNew();
    EXPECT_TRUE(MimeHeaderAdd(h, "Content-Type", "text/plain; charset=utf-8"));
    EXPECT_TRUE(MimeHeaderAdd(h, "content-type", "text/html"));
    EXPECT_EQ(value_of(h, "Content-Type"), "text/plain");
    EXPECT_EQ(MimeHeaderListText(h, text, sizeof text), 41);
    EXPECT_STREQ(text, "Content-Type: text/plain; charset=utf-8\r\n");
    MimeHeaderFree(h);
}
