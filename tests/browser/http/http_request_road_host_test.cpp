// The suite's HTTP request object on the request manager, against the scripted HTTP/1.1 peer in
// the test's own network namespace (run_http_peer_test.sh): what the owner is told beside what
// the peer served, the request the peer read beside what the owner sent, retries with Basic and
// Digest credentials the peer checks itself, abort, and the interrupt a background URL fetch
// gets when a foreground action needs the bearer.
#include "tests/browser/http/http_fixture.h"

#include <fstream>
#include <vector>

#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/netinet/http/http_client.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/framework/net/nq_net_proxy.h"
#include "browser/framework/prov/mmc/nq_mmc_prov.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/transfer/nq_content_sink.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "tests/browser/net/recording_proxy.h"

namespace {

const std::string kPeer = "http://127.0.0.1:8080";

std::string bytes(NqMID* m) {
    if (!m) return "";
    std::string s(static_cast<const char*>(NqMidLock(m)), size_t(NqMidGetSize(m)));
    NqMidUnlock(m);
    return s;
}

// A request that writes down its notifications and says when its exchange is over.
class Recorder : public NqHTTPRequest {
  public:
    explicit Recorder(uint32_t options = 0) : NqHTTPRequest(0, options) {}
    std::string events, data, sent;
    bool over = false;
    int32_t abortAfter = -1; // data notifications
    int32_t pieces = 0;
    // Credentials given once for a 401 or 407 (user nil: none).
    const char* user = nullptr;
    const char* password = nullptr;
    bool retryPlain = false;
    int32_t retries = 0;

    void onStart(int32_t status, MimeHeaderList* headers) override {
        events += "start " + std::to_string(status) + "|";
        MimeHeaderFree(headers);
    }
    void onData(NqMID* d) override {
        data += bytes(d);
        NqMidUnref(d);
        if (++pieces == abortAfter) {
            Abort(true);
            over = true;
        }
    }
    void onEnd() override {
        events += "end|";
        over = true;
    }
    void onError(int32_t status, MimeHeaderList* headers, NqMID* body) override {
        events += "error " + std::to_string(status) + " " + bytes(body) + "|";
        if (headers) MimeHeaderFree(headers);
        if (body) NqMidUnref(body);
        if ((status == 401 || status == 407) && retries == 0 && (user || retryPlain)) {
            retries++;
            if (user)
                RetryWithAuth(user, password);
            else
                Retry();
            return;
        }
        over = true;
    }
    int32_t readBody(int32_t offset, void* buffer, int32_t n) override {
        if (!buffer) return int32_t(sent.size());
        int32_t left = int32_t(sent.size()) - offset;
        int32_t count = n < left ? n : left;
        if (count > 0) memcpy(buffer, sent.data() + offset, size_t(count));
        return count > 0 ? count : 0;
    }
};

// The lines of the peer's log that begin with the word.
std::string logged(const std::string& log, const std::string& word) {
    std::string lines;
    for (size_t at = 0; at < log.size();) {
        size_t eol = log.find('\n', at);
        if (eol == std::string::npos) eol = log.size();
        std::string line = log.substr(at, eol - at);
        if (line.rfind(word, 0) == 0) lines += line + "\n";
        at = eol + 1;
    }
    return lines;
}

// A recorder that also writes down the request manager's feedback it is given, and counts its
// own end.
int32_t gFeedbackGone = 0;
class FeedbackRecorder : public Recorder {
  public:
    explicit FeedbackRecorder(uint32_t options) : Recorder(options) {}
    ~FeedbackRecorder() override { gFeedbackGone++; }
    std::string feedback;
    void feedbackStarting() override { feedback += "starting|"; }
    void feedbackSent() override { feedback += "sent|"; }
    void feedbackRedirected(NqMID* url) override { feedback += "redirected " + bytes(url) + "|"; }
    void feedbackDelivering() override { feedback += "delivering|"; }
    bool feedbackProgress(int32_t received, int32_t length) override {
        feedback += "progress " + std::to_string(received) + "/" + std::to_string(length) + "|";
        return true;
    }
    void feedbackUpload(int32_t sent, int32_t total) override {
        feedback += "upload " + std::to_string(sent) + "/" + std::to_string(total) + "|";
    }
    void feedbackFinished(bool success, int32_t code) override {
        feedback += "finished " + std::to_string(success) + " " + std::to_string(code) + "|";
    }
    void feedbackBlocked() override { feedback += "blocked|"; }
};

bool recorder_over(void* r) {
    return static_cast<Recorder*>(r)->over;
}

// A content sink that writes down its calls.
class Sink : public NqContentSink {
  public:
    std::string calls;
    bool started = false;
    bool startType(const char*) override {
        calls += "start|";
        started = true;
        return true;
    }
    bool write(const void*, int32_t length, int32_t* written) override {
        calls += "write " + std::to_string(length) + "|";
        *written = length;
        return true;
    }
    void end() override { calls += "end|"; }
    void error(int32_t code) override { calls += "error " + std::to_string(code) + "|"; }
};

// "Accept: */*": the request takes whatever type the peer names (the type a request of accept
// kind 0 refuses is the response tests').
MimeHeaderList* any_type() {
    MimeHeaderList* h = MimeHeaderNew();
    MimeHeaderSetString(h, kHeaderAccept, "*/*");
    return h;
}

class RequestRoad : public HttpRoad {
  protected:
    // Starts the method (headers nil: Accept */* only), then runs the loop until the owner's
    // exchange is over.
    Recorder* exchange(Recorder* r, NqHTTPRequest::Method method, const std::string& path,
                       MimeHeaderList* given = nullptr, NqMID* body = nullptr) {
        MimeHeaderList* headers = given ? given : any_type();
        bool started =
            method == NqHTTPRequest::kGet    ? r->Get((kPeer + path).c_str(), 2048, headers)
            : method == NqHTTPRequest::kPost ? r->Post((kPeer + path).c_str(), body, 2048, headers)
            : method == NqHTTPRequest::kPut  ? r->Put((kPeer + path).c_str(), body, 2048, headers)
                                             : r->Head((kPeer + path).c_str(), headers);
        if (!given) MimeHeaderFree(headers);
        EXPECT_TRUE(started) << path;
        EXPECT_TRUE(NetinetHostRun(recorder_over, r)) << path << " " << r->events;
        return r;
    }
};

} // namespace

// The owner is told what the peer served, through the manager's action; the peer read what the
// owner sent; failures come as error events with the manager's codes.
TEST_F(RequestRoad, ResponsesAsServedAndRequestsAsSent) {
    std::string b100;
    for (int i = 0; i < 100; i++)
        b100 += char(i);
    std::string big(9000, 'p');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char('a' + i % 26);
    const struct {
        NqHTTPRequest::Method method;
        std::string path, sent;
        bool reader; // the body through readBody, not a handle
        std::string events, data;
    } cases[] = {
        {NqHTTPRequest::kGet, "/cl100", "", false, "start 200|end|", b100},
        {NqHTTPRequest::kGet, "/chunked", "", false, "start 200|end|", "hello 0123456789"},
        {NqHTTPRequest::kGet, "/continue", "", false, "start 200|end|", "ok"},
        {NqHTTPRequest::kHead, "/cl100", "", false, "start 200|end|", ""},
        {NqHTTPRequest::kPost, "/post", big, false, "start 200|end|", big},
        {NqHTTPRequest::kPost, "/post", big, true, "start 200|end|", big},
        {NqHTTPRequest::kPut, "/post", "put", false, "start 200|end|", "put"},
        // An error status: one error event with the kept body, no data events.
        {NqHTTPRequest::kGet, "/auth", "", false, "error 401 who?\r\n|", ""},
        {NqHTTPRequest::kGet, "/nothing-here", "", false, "error 404 |", ""},
        // A response cut in its header: the client's code, no start.
        {NqHTTPRequest::kGet, "/cuthead", "", false, "error 7 |", ""},
    };
    for (const auto& c : cases) {
        auto* r = new Recorder;
        r->sent = c.reader ? c.sent : "";
        NqMID* body = nullptr;
        if (!c.reader && (c.method == NqHTTPRequest::kPost || c.method == NqHTTPRequest::kPut)) {
            body = NqMidNew(int32_t(c.sent.size()));
            memcpy(NqMidLock(body), c.sent.data(), c.sent.size());
            NqMidUnlock(body);
        }
        exchange(r, c.method, c.path, nullptr, body);
        if (body) NqMidUnref(body);
        EXPECT_EQ(r->events, c.events) << c.path;
        EXPECT_EQ(r->data, c.data) << c.path;
        EXPECT_EQ(r->state(), c.events.rfind("error", 0) == 0 ? NqHTTPRequest::kStateError
                                                              : NqHTTPRequest::kStateDone)
            << c.path;
        if (c.events.rfind("start", 0) == 0) {
            const char* final = r->GetFinalUrl();
            EXPECT_EQ(final ? std::string(final) : "", kPeer + c.path);
        }
        r->Abort();
        r->Release();
    }
    // The exchanges went one after another over one kept-alive connection of the client (the
    // answer cut in its header is sent again once on a new one).
    EXPECT_NE(
        peer_log().find("conn 1 GET /nothing-here\nconn 1 GET /cuthead\nconn 2 GET /cuthead\n"),
        std::string::npos)
        << peer_log();
    // A body without a type goes as application/octet-stream, one given keeps its type; the
    // reader's body and the handle's arrive whole.
    EXPECT_EQ(logged(peer_log(), "post "), "post 9000 application/octet-stream\n"
                                           "post 9000 application/octet-stream\n"
                                           "post 3 application/octet-stream\n");
    auto* typed = new Recorder;
    MimeHeaderList* h = any_type();
    MimeHeaderSetString(h, kHeaderContentType, "text/x-road");
    NqMID* body = NqMidNew(2);
    memcpy(NqMidLock(body), "ab", 2);
    NqMidUnlock(body);
    exchange(typed, NqHTTPRequest::kPost, "/post", h, body);
    MimeHeaderFree(h);
    NqMidUnref(body);
    EXPECT_EQ(typed->data, "ab");
    EXPECT_EQ(logged(peer_log(), "post "), "post 9000 application/octet-stream\n"
                                           "post 9000 application/octet-stream\n"
                                           "post 3 application/octet-stream\n"
                                           "post 2 text/x-road\n");
    typed->Abort();
    typed->Release();
}

// A body far larger than the suite heap arrives whole while the owner takes its pieces from the
// event queue: the client stops reading while too many wait there and reads on once they are
// taken, also for a body the end of the connection frames (what the closed connection still
// holds is read whatever the hold).
TEST_F(RequestRoad, APieceQueueNeverOutgrowsTheHold) {
    class Counter : public Recorder {
      public:
        int32_t waiting = 0, most = 0;
        void responseData(NqMID* d) override {
            NqHTTPRequest::responseData(d);
            if (state() == kStateData && ++waiting > most) most = waiting;
        }
        void onData(NqMID* d) override {
            waiting--;
            Recorder::onData(d);
        }
    };
    std::string big(2 << 20, 0);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char((i * 7 + i / 4093) & 255);
    for (const char* path : {"/big2m", "/big2mclose"}) {
        auto* r = new Counter;
        exchange(r, NqHTTPRequest::kGet, path);
        EXPECT_EQ(r->events, "start 200|end|") << path;
        EXPECT_EQ(r->data.size(), big.size()) << path;
        EXPECT_TRUE(r->data == big) << path;
        EXPECT_GT(r->pieces, NqHTTPRequest::kPiecesHeldMax) << path;
        // What the client had read when the hold came is still handed on: a piece or two.
        EXPECT_LE(r->most, NqHTTPRequest::kPiecesHeldMax + 2) << path;
        r->Abort();
        r->Release();
    }
}

// The owner is handed pieces of at least its block size (2048 here), the last one excepted,
// however the peer's bytes came: a first piece of 9 bytes waits for the rest; a chunked body
// split inside its chunk lines is kept whole across its chunks.
TEST_F(RequestRoad, PiecesComeInTheBlockSize) {
    class Sizes : public Recorder {
      public:
        std::vector<int32_t> sizes;
        void onData(NqMID* d) override {
            sizes.push_back(NqMidGetSize(d));
            Recorder::onData(d);
        }
    };
    for (const char* path : {"/split/50/biglength", "/split/80/biglength", "/split/60/chunked"}) {
        auto* r = new Sizes;
        exchange(r, NqHTTPRequest::kGet, path);
        EXPECT_EQ(r->events, "start 200|end|") << path;
        std::string want = strstr(path, "chunked") ? "hello 0123456789" : std::string(5000, 'x');
        EXPECT_EQ(r->data, want) << path;
        ASSERT_FALSE(r->sizes.empty()) << path;
        for (size_t i = 0; i + 1 < r->sizes.size(); i++)
            EXPECT_GE(r->sizes[i], 2048) << path << " piece " << i;
        r->Abort();
        r->Release();
    }
}

// A request stopped from its own notification gets nothing more; the next one on the same
// object runs whole.
TEST_F(RequestRoad, AbortFromANotificationStopsThere) {
    auto* r = new Recorder;
    r->abortAfter = 1;
    // The first piece (the block size or more) comes before the rest of the 5000 bytes.
    exchange(r, NqHTTPRequest::kGet, "/split/3000/biglength");
    EXPECT_EQ(r->events, "start 200|");
    EXPECT_GE(r->data.size(), 2048u);
    EXPECT_LT(r->data.size(), 5000u);
    EXPECT_EQ(r->state(), NqHTTPRequest::kStateIdle);
    // Whatever the stopped exchange still had queued is dropped.
    while (NqEvent_DispatchOne()) {
    }
    EXPECT_EQ(r->events, "start 200|");
    r->abortAfter = -1;
    r->over = false;
    r->events.clear();
    r->data.clear();
    exchange(r, NqHTTPRequest::kGet, "/cl100");
    EXPECT_EQ(r->events, "start 200|end|");
    EXPECT_EQ(r->data.size(), 100u);
    r->Abort();
    r->Release();
}

// A 401 answered by the owner: the request goes again with the credentials, Basic or Digest as
// the challenge asks; the peer checks them. Wrong ones are challenged again; a plain retry sends
// the request again as it was.
TEST_F(RequestRoad, RetryWithCredentialsAnswersTheChallenge) {
    const struct {
        const char* path;
        const char* user;
        const char* password;
        bool plain;
        const char* events;
        const char* data;
        const char* logged; // what the peer logged of the two requests
    } cases[] = {
        {"/auth", "user", "secret", false, "error 401 who?\r\n|start 200|end|", "welcome",
         "auth none\nauth Basic dXNlcjpzZWNyZXQ=\n"},
        {"/auth", "user", "wrong", false, "error 401 who?\r\n|error 401 who?\r\n|", "",
         "auth none\nauth Basic dXNlcjp3cm9uZw==\n"},
        {"/auth", nullptr, nullptr, true, "error 401 who?\r\n|error 401 who?\r\n|", "",
         "auth none\nauth none\n"},
        {"/digest", "user", "secret", false, "error 401 |start 200|end|", "inside",
         "digest none\ndigest ok\n"},
        {"/digest", "user", "wrong", false, "error 401 |error 401 |", "",
         "digest none\ndigest bad\n"},
    };
    for (const auto& c : cases) {
        // Each case from an empty store: the request layer itself answers a challenge it holds
        // credentials for (see the end), before the owner is asked.
        AuthEntriesDeleteAll();
        const std::string before = peer_log();
        auto* r = new Recorder;
        r->user = c.user;
        r->password = c.password;
        r->retryPlain = c.plain;
        exchange(r, NqHTTPRequest::kGet, c.path);
        EXPECT_EQ(r->events, c.events) << c.path << " " << (c.password ? c.password : "-");
        EXPECT_EQ(r->data, c.data) << c.path;
        std::string added = peer_log().substr(before.size());
        EXPECT_EQ(logged(added, "auth ") + logged(added, "digest "), c.logged)
            << c.path << " " << (c.password ? c.password : "-");
        r->Abort();
        r->Release();
    }
    // The credentials that answered were kept for the server, and the request layer answers
    // the next challenge of the realm from them: the owner, who gives none, is not asked.
    AuthEntriesDeleteAll();
    for (const char* password : {"secret", static_cast<const char*>(nullptr)}) {
        const std::string before = peer_log();
        auto* r = new Recorder;
        r->user = password ? "user" : nullptr;
        r->password = password;
        exchange(r, NqHTTPRequest::kGet, "/auth");
        EXPECT_EQ(r->events, password ? "error 401 who?\r\n|start 200|end|" : "start 200|end|");
        EXPECT_EQ(r->data, "welcome");
        EXPECT_EQ(logged(peer_log().substr(before.size()), "auth "),
                  "auth none\nauth Basic dXNlcjpzZWNyZXQ=\n");
        r->Abort();
        r->Release();
    }
    EXPECT_EQ(AuthEntryCount(), 1);
}

// A background URL fetch that asked for interrupts is told when a foreground action needs the
// bearer: its sink ends with error 27 while the response is still coming (the peer stalls after
// 10 of 1000 bytes), and the fetch's connection is let go: the peer sees it close, and no
// request record, connection or socket stays.
TEST_F(RequestRoad, ABackgroundFetchIsInterruptedForAForegroundAction) {
    const std::string before = peer_log();
    auto* sink = new Sink;
    // Option bit 0: a background request; bit 1: interrupts asked for.
    NqContentSource* source =
        NqContentSource::CreateURL((kPeer + "/slow").c_str(), nullptr, 0, nullptr, 3);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->start(sink));
    ASSERT_TRUE(NetinetHostRun([](void* s) { return static_cast<Sink*>(s)->started; }, sink));
    EXPECT_EQ(sink->calls.rfind("start|", 0), 0u) << sink->calls;

    // The foreground action's proxy is bringing its bearer up (state 2).
    NqNetProxyInstance* busy = recording_proxy_new(0);
    recording_proxy_set_state(busy, 2);
    RequestAction record{};
    record.proxy = ptr_word(busy); // the action takes a reference of its own
    record.request.urlMID = ptr_word(NqMidFromCString("http://elsewhere.test/", 4));
    record.controlFlags = kReqForeground;
    record.stream = ptr_word(&http_fixture::kStream);
    NqMID* foreground = RequestStart(&record);
    ASSERT_TRUE(foreground);
    ASSERT_TRUE(NetinetHostRun(
        [](void* s) { return static_cast<Sink*>(s)->calls.find("error") != std::string::npos; },
        sink));
    EXPECT_NE(sink->calls.find("error 27|"), std::string::npos) << sink->calls;
    EXPECT_EQ(sink->calls.find("end|"), std::string::npos) << sink->calls;
    RequestCancel(foreground, 0);
    RequestRelease(foreground);
    source->Release();
    sink->Release();
    while (NqEvent_DispatchOne()) {
    }
    // The peer logs "closed N" once the client closed the connection it stalled on.
    const std::string log = dir() + "/peer.log";
    ASSERT_TRUE(NetinetHostRun(
        [](void* path) {
            std::ifstream f(*static_cast<const std::string*>(path));
            std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            return text.find("\nclosed ") != std::string::npos;
        },
        const_cast<std::string*>(&log)))
        << peer_log().substr(before.size());
    // It is the connection of the stalled request that closed, not one that timed out.
    const std::string added = peer_log().substr(before.size());
    const std::string slow = logged(added, "conn ");
    size_t at = slow.find(" GET /slow");
    ASSERT_NE(at, std::string::npos) << added;
    const std::string number = slow.substr(5, at - 5);
    EXPECT_EQ(logged(added, "closed "), "closed " + number + "\n") << added;
    EXPECT_EQ(logged(added, "stalled "), "") << added;
    EXPECT_EQ(HttpActiveRequests(), 0);
    EXPECT_EQ(HttpOpenConnections(), 0);
    EXPECT_EQ(SocketCount(), 0);
}

// A proxy's Digest challenge: the proxy keeps it with the credentials the owner gave and
// answers each request for its own request-URI (the absolute form), which the peer, as the
// proxy, checks; the next request through it goes answered at once, and wrong credentials are
// challenged again.
TEST_F(RequestRoad, ADigestProxyChallengeIsAnsweredByTheProxy) {
    const char* p = "browser:pxlogical..0.pxphysical..0";
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"browser:pxlogical..0.proxy-id", "proxy"},
             {std::string(p) + ".pxaddr", "127.0.0.1"},
             {std::string(p) + ".to-napid..0", "INTERNET"},
             {std::string(p) + ".port..0.portnbr", "8080"},
             {std::string(p) + ".port..0.service..0", "HTTP"}})
        ASSERT_TRUE(NqConfigSetString(k.c_str(), v.c_str())) << k;
    const struct {
        const char* password; // nil: no credentials given
        const char* events;
        const char* logged;
    } cases[] = {
        {"wrong", "error 407 |error 407 |", "proxy-digest none\nproxy-digest bad\n"},
        {"secret", "error 407 |start 200|end|", "proxy-digest bad\nproxy-digest ok\n"},
        {nullptr, "start 200|end|", "proxy-digest ok\n"},
    };
    for (const auto& c : cases) {
        // Each case from an empty store: the request layer itself answers a challenge it holds
        // credentials for (see the end), before the owner is asked.
        AuthEntriesDeleteAll();
        const std::string before = peer_log();
        auto* r = new Recorder;
        r->user = c.password ? "user" : nullptr;
        r->password = c.password;
        MimeHeaderList* h = any_type();
        ASSERT_TRUE(r->Get("http://far.test/proxy-digest?x=1", 2048, h));
        MimeHeaderFree(h);
        EXPECT_TRUE(NetinetHostRun(recorder_over, r)) << r->events;
        EXPECT_EQ(r->events, c.events) << (c.password ? c.password : "-");
        EXPECT_EQ(r->data, c.events[0] == 's' || strstr(c.events, "start") ? "through" : "");
        EXPECT_EQ(logged(peer_log().substr(before.size()), "proxy-digest "), c.logged)
            << (c.password ? c.password : "-");
        r->Abort();
        r->Release();
    }
    EXPECT_NE(peer_log().find(" GET http://far.test:80/proxy-digest?x=1\n"), std::string::npos)
        << peer_log();
}

namespace {

// What a request record's stream callbacks were given.
struct RecordOwner {
    std::string calls, body;
    bool over = false;
};
void record_start(void* o, int32_t status, MimeHeaderList*) {
    static_cast<RecordOwner*>(o)->calls += "start " + std::to_string(status) + "|";
}
void record_data(void* o, NqMID* data) {
    static_cast<RecordOwner*>(o)->body += bytes(data);
}
void record_end(void* o, int32_t status) {
    auto* r = static_cast<RecordOwner*>(o);
    r->calls += "end " + std::to_string(status) + "|";
    r->over = true;
}
const NqRequestStream kRecordStream = {record_start, record_data, record_end, 2048};

bool record_over(void* o) {
    return static_cast<RecordOwner*>(o)->over;
}

} // namespace

// The streamed entry points of a request record (the provisioning fetches') run on the request
// manager while it is up: the peer's answers come back as start, data and end; credentials set
// for a retry answer the challenge; a cancelled action calls nothing more.
TEST_F(RequestRoad, RequestRecordsRunOnTheManager) {
    const struct {
        const char* path;
        const char* password; // credentials for a retry after the first end (nil: none)
        const char* calls;
        const char* body;
    } cases[] = {
        {"/cl100", nullptr, "start 200|end 200|", nullptr},
        {"/nothing-here", nullptr, "start 404|end 404|", ""},
        {"/cuthead", nullptr, "end 7|", ""},
        {"/auth", "secret", "start 401|end 401|start 200|end 200|", "who?\r\nwelcome"},
    };
    std::string b100;
    for (int i = 0; i < 100; i++)
        b100 += char(i);
    for (const auto& c : cases) {
        RecordOwner owner;
        NqRequestRecord record = {};
        const std::string url = kPeer + c.path;
        record.url = url.c_str();
        record.stream = &kRecordStream;
        record.owner = &owner;
        record.headers = any_type();
        NqRequestAction* action = RequestStart(&record);
        MimeHeaderFree(record.headers);
        ASSERT_TRUE(action) << c.path;
        EXPECT_TRUE(NetinetHostRun(record_over, &owner)) << c.path << " " << owner.calls;
        if (c.password) {
            ASSERT_TRUE(RequestSetCredentials(action, "user", c.password));
            owner.over = false;
            RequestRetry(action, &owner, nullptr);
            EXPECT_TRUE(NetinetHostRun(record_over, &owner)) << c.path << " " << owner.calls;
        }
        EXPECT_EQ(owner.calls, c.calls) << c.path;
        EXPECT_EQ(owner.body, c.body ? c.body : b100) << c.path;
        if (std::string(c.calls).rfind("start 2", 0) == 0) {
            const char* final = RequestGetFinalUrl(action);
            EXPECT_EQ(final ? std::string(final) : "", url);
        }
        RequestRelease(action);
    }
    const std::string log = peer_log();
    EXPECT_NE(log.find("auth Basic dXNlcjpzZWNyZXQ=\n"), std::string::npos) << log;
    // The client's kept-alive connection carried both of the first two (the direct exchange
    // makes one per request).
    auto last_conn = [&log](const std::string& request) {
        size_t at = log.rfind(" " + request + "\n");
        size_t start = at == std::string::npos ? 0 : log.rfind("conn ", at);
        return at == std::string::npos ? std::string("none") : log.substr(start, at - start);
    };
    EXPECT_EQ(last_conn("GET /cl100"), last_conn("GET /nothing-here")) << log;

    // Cancelled while its answer is coming: nothing more reaches the owner.
    RecordOwner owner;
    NqRequestRecord record = {};
    const std::string url = kPeer + "/slow";
    record.url = url.c_str();
    record.stream = &kRecordStream;
    record.owner = &owner;
    NqRequestAction* action = RequestStart(&record);
    ASSERT_TRUE(NetinetHostRun([](void* o) { return !static_cast<RecordOwner*>(o)->calls.empty(); },
                               &owner));
    RequestCancel(action, true);
    RequestRelease(action);
    while (NqEvent_DispatchOne()) {
    }
    EXPECT_EQ(owner.calls, "start 200|");
}

// What a request puts into its action: the foreground bit unless it is a background one, the
// circuit control in control bits 7-6, Accept kind 5 for a request naming Accept, the yield
// hook only when interrupts are asked for, the request as the requester.
TEST_F(RequestRoad, TheActionCarriesTheRequestsOptions) {
    NqHTTPRequest* model = new NqHTTPRequest;
    const struct {
        uint32_t options; // given to the copy of the model
        int32_t circuit;  // -1: not set
        bool accept;
        uint8_t controlFlags, acceptKind;
        bool yield;
    } cases[] = {
        {0, -1, false, kReqForeground, 0, false},
        {0, -1, true, kReqForeground, 5, false},
        {NqHTTPRequest::kOptionBackground, -1, false, 0, 0, false},
        {NqHTTPRequest::kOptionBackground | NqHTTPRequest::kOptionInterrupt, -1, false, 0, 0, true},
        {0, 1, false, kReqForeground | kReqUserAsked, 0, false},
        {0, 2, false, kReqForeground | kReqFailWhenDown, 0, false},
    };
    for (const auto& c : cases) {
        auto* r = new NqHTTPRequest(0, *model, c.options);
        if (c.circuit >= 0) r->setCircuitControl(c.circuit);
        MimeHeaderList* h = c.accept ? any_type() : nullptr;
        ASSERT_TRUE(r->Get((kPeer + "/cl100").c_str(), 512, h));
        if (h) MimeHeaderFree(h);
        ASSERT_TRUE(r->action());
        {
            ActionLock a(r->action());
            EXPECT_EQ(a->controlFlags, c.controlFlags) << c.options << " " << c.circuit;
            EXPECT_EQ(a->request.acceptKind, c.acceptKind) << c.accept;
            EXPECT_EQ(a->request.yieldHook != 0, c.yield) << c.options;
            EXPECT_EQ(word_ptr<NqHTTPRequest>(a->requesterMID), r);
            auto* stream = word_ptr<const RequestStreamTable>(a->stream);
            ASSERT_TRUE(stream);
            EXPECT_EQ(stream->blockSize, 512u);
        }
        r->Abort(true);
        r->Release();
    }
    model->Release();
    while (NqEvent_DispatchOne()) {
    }
}

// Option B's 4-bit value becomes the action's cache flags, bit 5 their bit 4; bit 4 leaves the
// redirects to the owner and bit 6 keeps no credential marks; a copy of the request carries
// them. Bits outside 4-6 change nothing.
TEST_F(RequestRoad, OptionBitsBReachTheActionsCacheFlagsAndControlOptions) {
    const struct {
        uint32_t value, bits;
        uint8_t cacheFlags, controlOptions;
    } cases[] = {
        {0, 0, 0, 0},
        {0x5, 0, 0x5, 0},
        {0x1F, 0x8F, 0xF, 0}, // only the low four bits of the value; bits 0-3 and 7 of "bits"
        {0, 0x10, 0, kReqNoRedirects},
        {0x2, 0x20, 0x12, 0},
        {0, 0x40, 0, kReqNoAuthMarks},
        {0x8, 0x70, 0x18, kReqNoRedirects | kReqNoAuthMarks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.bits));
        auto* model = new NqHTTPRequest;
        model->setOptionValue(c.value);
        model->setOptionBits(c.bits);
        for (NqHTTPRequest* r : {model, new NqHTTPRequest(0, *model, 0)}) {
            ASSERT_TRUE(r->Get((kPeer + "/cl100").c_str(), 512, nullptr));
            ASSERT_TRUE(r->action());
            {
                ActionLock a(r->action());
                EXPECT_EQ(a->request.cacheFlags, c.cacheFlags);
                EXPECT_EQ(a->controlOptions & (kReqNoRedirects | kReqNoAuthMarks),
                          c.controlOptions);
            }
            r->Abort(true);
            r->Release();
        }
    }
    while (NqEvent_DispatchOne()) {
    }
}

// With option bit 0 the manager's feedback on the action reaches the request in the order the
// action lives it, a failure included; without it nothing does. The request is let go once its
// action finished (it would stay held by the action otherwise).
TEST_F(RequestRoad, FeedbackReachesTheRequestWithOptionBitZero) {
    const struct {
        uint32_t options;
        NqHTTPRequest::Method method;
        std::string path, feedback;
    } cases[] = {
        // The first action waits on its proxy while the bearer comes up.
        {NqHTTPRequest::kOptionFeedback, NqHTTPRequest::kGet, "/cl100",
         "blocked|starting|sent|delivering|finished 1 200|"},
        {NqHTTPRequest::kOptionFeedback, NqHTTPRequest::kGet, "/nothing-here",
         "starting|sent|delivering|finished 1 404|"},
        // Cut on the kept-alive connection: sent once more on a new one, cut again.
        {NqHTTPRequest::kOptionFeedback, NqHTTPRequest::kGet, "/cuthead",
         "starting|sent|blocked|starting|sent|finished 0 7|"},
        {NqHTTPRequest::kOptionFeedback, NqHTTPRequest::kPost, "/post",
         "blocked|starting|sent|upload 4096/9000|upload 8192/9000|upload 9000/9000|delivering|"
         "finished 1 200|"},
        {0, NqHTTPRequest::kGet, "/cl100", ""},
    };
    for (const auto& c : cases) {
        gFeedbackGone = 0;
        auto* r = new FeedbackRecorder(c.options);
        r->sent = c.method == NqHTTPRequest::kPost ? std::string(9000, 'u') : "";
        exchange(r, c.method, c.path);
        EXPECT_EQ(r->feedback, c.feedback) << c.path;
        if (c.method == NqHTTPRequest::kPost) {
            EXPECT_EQ(r->data, r->sent); // the peer echoes the body
        }
        r->Abort();
        r->Release();
        EXPECT_EQ(gFeedbackGone, 1) << c.path << ": the action still holds the request";
    }
}

// A request given a proxy keeps no reference on it once its exchange is over: the proxy
// holds as many references after a page, an error status and a retry through it as before
// (counted once the kept-alive connection, which holds one of its own, is open).
TEST_F(RequestRoad, ARequestGivenAProxyGivesItsReferencesBack) {
    NqNetProxy* proxy = NqNetProxy::GetForUrl((kPeer + "/cl100").c_str());
    ASSERT_TRUE(proxy);
    ASSERT_TRUE(proxy->instance());
    const struct {
        const char* path;
        bool retry; // a plain retry after the first error status
        const char* events;
    } cases[] = {
        {"/cl100", false, "start 200|end|"},
        {"/cl100", false, "start 200|end|"},
        {"/nothing-here", false, "error 404 |"},
        {"/auth", true, "error 401 who?\r\n|error 401 who?\r\n|"},
    };
    int32_t before = -1;
    for (const auto& c : cases) {
        AuthEntriesDeleteAll();
        auto* r = new Recorder;
        r->retryPlain = c.retry;
        r->SetProxy(proxy);
        exchange(r, NqHTTPRequest::kGet, c.path);
        EXPECT_EQ(r->events, c.events) << c.path;
        r->Abort();
        r->Release();
        while (NqEvent_DispatchOne()) {
        }
        EXPECT_EQ(HttpOpenConnections(), 1) << c.path;
        if (before < 0) before = proxy->instance()->fRefCnt;
        EXPECT_EQ(proxy->instance()->fRefCnt, before) << c.path;
    }
    proxy->Release();
}

namespace {

int32_t gExchangeEnd = -1;
void exchange_done(uint32_t, int32_t code) {
    gExchangeEnd = code;
}
bool exchange_over(void*) {
    NqMMCShutdown();
    return gExchangeEnd >= 0;
}

} // namespace

// A remote management exchange fetches its document from the peer and the management module
// runs it on the exchange's parameters (the boot URL, mapped for the "mmc" protocol): the
// written value is committed, and the reply to the document's status URI (when a command was
// reported) is read back by the peer's email parser; the exchange ends with the reply's answer.
TEST_F(RequestRoad, AManagementExchangeRunsTheDocumentItFetched) {
    // The parameter map: root "browser:boot" in the configuration store, its parameter "url"
    // with get and replace, named "browser:boot.url" for the "mmc" protocol.
    std::vector<uint8_t> map = {0x03, 0x01, 0x6A, 0x00, 0x45, 0xC6, 0x06, 0x03};
    for (const char* p = "browser:boot"; *p; p++)
        map.push_back(uint8_t(*p));
    const uint8_t param[] = {0x00, 0x07, 0x01, 0xC8, 0x11, 0x03, 'u',  'r',  'l',
                             0x00, 0x17, 0x01, 0x49, 0x0D, 0x0E, 0x01, 0xDA, 0x11,
                             0x03, 'm',  'm',  'c',  0x00, 0x01, 0x9B, 0x24, 0x03};
    map.insert(map.end(), param, param + sizeof param);
    for (const char* p = "browser:boot\\.url"; *p; p++)
        map.push_back(uint8_t(*p));
    const uint8_t tail[] = {0x00, 0x01, 0x01, 0x01, 0x01, 0x01};
    map.insert(map.end(), tail, tail + sizeof tail);
    NqProvMapDocument documents[1] = {{1001, map.data(), int32_t(map.size())}};
    NqProvParamMapSetDocuments(documents, 1);
    const std::string kRead = "reply <mmc>\n"
                              "reply <status mmc=\"OK\" >\n"
                              "reply <detail id=\"2\"\n"
                              "reply name=\"read\"\n"
                              "reply object=\"browser:boot.url\"\n"
                              "reply value=\"http://read.test/\"\n"
                              "reply result=\"ok\"/>\n"
                              "reply </status>\n"
                              "reply </mmc>\n";
    std::string kNext = kRead;
    kNext.replace(kNext.find("read.test"), 9, "next.test");
    const struct {
        const char* path;
        int32_t end;
        const char* url; // the boot URL after the exchange
        const char* parts;
        std::string reply;
    } cases[] = {
        // Nothing reported: nothing answered.
        {"/mmc", 0, "http://new.test/", "", ""},
        {"/mmcread", 0, "http://read.test/",
         "part application/vnd.tessaly.mmc-xml <mmc-reply@handset>\n", kRead},
        // The status URI refuses the reply: the exchange fails (what the session ended with stays
        // committed).
        {"/mmcrefused", 2, "http://read.test/",
         "part application/vnd.tessaly.mmc-xml <mmc-reply@handset>\n", kRead},
        // The status URI answers with the next document: it runs in the same exchange, and its
        // own reply goes to its own status URI.
        {"/mmcnext", 0, "http://next.test/",
         "part application/vnd.tessaly.mmc-xml <mmc-reply@handset>\n"
         "part application/vnd.tessaly.mmc-xml <mmc-reply@handset>\n",
         kRead + kNext},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(NqConfigSetString("browser:boot.url", "http://old.test/"));
        const std::string before = peer_log();
        gExchangeEnd = -1;
        ASSERT_TRUE(NqMMCRequest((kPeer + c.path).c_str(), false, exchange_done, 0,
                                 kNqMMCFlagUpdate | kNqMMCFlagSilent));
        EXPECT_TRUE(NetinetHostRun(exchange_over, nullptr));
        EXPECT_EQ(gExchangeEnd, c.end);
        char* url = nullptr;
        ASSERT_TRUE(NqConfigGetStringAlloc("browser:boot.url", &url));
        EXPECT_STREQ(url, c.url);
        NqFree(url);
        const std::string added = peer_log().substr(before.size());
        std::string parts; // without their lengths
        for (std::string rest = logged(added, "part "); !rest.empty();) {
            std::string line = rest.substr(0, rest.find('\n'));
            rest.erase(0, line.size() + 1);
            parts += line.substr(0, line.rfind(' ')) + "\n";
        }
        EXPECT_EQ(parts, c.parts) << added;
        EXPECT_EQ(logged(added, "reply "), c.reply);
        EXPECT_FALSE(MmcReplyInFlight());
    }
    NqProvParamMapSetDocuments(nullptr, 0);
}

namespace {

// A store whose one object reads as a binary value of its own type and content id.
const uint8_t kPicture[] = {0x89, 'P', 'N', 'G', 0x00, 0x01};
int32_t store_read(const char*, char* out, int32_t room) {
    if (room > 0) out[0] = 0;
    return kMmcKnownEmpty;
}
int32_t store_write(const char*, const char*) {
    return kMmcOk;
}
int32_t store_commit() {
    return kMmcOk;
}
int32_t store_read_element(MmcElement* m) {
    memcpy(m->readValue, kPicture, sizeof kPicture);
    m->readLength = int32_t(sizeof kPicture);
    snprintf(m->valueType, sizeof m->valueType, "image/png");
    snprintf(m->valueref, sizeof m->valueref, "cid:element.5@handset");
    return kMmcOk;
}
bool reply_answered(void*) {
    return !MmcReplyInFlight();
}

} // namespace

// A binary value read travels after the reply as a part of its own, named by the reply's
// valueref: the peer's email parser finds its type, content id and bytes.
TEST_F(RequestRoad, ABinaryValueReadIsAPartOfTheReply) {
    static const MmcStore kBinary = {store_read, store_write, store_commit, store_read_element};
    MmcSetStore(&kBinary);
    const char doc[] = "<mmc status-uri=\"http://127.0.0.1:8080/status\"><method name=\"read\" "
                       "id=\"7\" object=\"browser:client.id\"/></mmc>";
    NqMID* entity = NqMidFromBytes(doc, int32_t(sizeof doc - 1), 0);
    RequestResult result{};
    result.entityMID = ptr_word(entity);
    result.type = 4; // the XML kind
    const std::string before = peer_log();
    ASSERT_TRUE(MmcStartRequest(&result));
    NqMidUnref(entity);
    EXPECT_TRUE(NetinetHostRun(reply_answered, nullptr));
    const std::string added = peer_log().substr(before.size());
    EXPECT_EQ(logged(added, "part image/png"), "part image/png <element.5@handset> 6\n") << added;
    EXPECT_EQ(logged(added, "value "), "value 89504e470001\n");
    EXPECT_EQ(logged(added, "reply valueref"), "reply valueref=\"cid:element.5@handset\"\n");
    EXPECT_EQ(logged(added, "reply value="), "");
    MmcSetStore(nullptr);
    MmcReset();
}
