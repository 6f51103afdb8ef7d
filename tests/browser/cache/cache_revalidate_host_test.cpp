// Conditional requests on the request manager over a recording proxy, with the browser's cache
// on a clock of the test's: an older entry's validators go with the request, a 304 serves the
// kept copy and renews the entry, any other answer replaces it, a redirect drops the
// validators, and streamed bodies are stored as block bodies are.
#include <gtest/gtest.h>

#include <string>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "tests/browser/request/request_fixture.h"

namespace {

uint32_t gNow = 1700000000;
uint32_t test_clock() {
    return gNow;
}

std::string& outcome() {
    static std::string s;
    return s;
}

std::string text(NqMID* m) {
    if (!m) return "";
    const char* p = static_cast<const char*>(NqMidGetPtr(m));
    return std::string(p, strnlen(p, size_t(NqMidGetSize(m))));
}

std::string header(NqMID* list, int32_t id) {
    NqMID* v = MimeHeaderGet(list, id);
    std::string s = v ? text(v) : "-";
    NqMidUnref(v);
    return s;
}

std::string entity(NqMID* action) {
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* body = word_ptr<NqMID>(a->document.entityMID);
    std::string b =
        body ? std::string(static_cast<char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body))) : "";
    NqMidUnlock(action);
    return b;
}

void on_success(NqMID* action, int32_t status, NqMID* headers) {
    outcome() += "ok " + std::to_string(status) + " " + entity(action) +
                 " type=" + header(headers, kHeaderContentType) + ";";
}
void on_failure(NqMID*, int32_t code, NqMID*) {
    outcome() += "fail " + std::to_string(code) + ";";
}
const RequestBlockTable kBlock = {on_success, on_failure};

int32_t stream_headers(NqMID*, int32_t status, NqMID* headers) {
    outcome() +=
        "headers " + std::to_string(status) + " type=" + header(headers, kHeaderContentType) + ";";
    return 1;
}
int32_t stream_data(NqMID*, NqMID* data) {
    outcome() += "data " +
                 std::string(static_cast<char*>(NqMidGetPtr(data)), size_t(NqMidGetSize(data))) +
                 ";";
    return 1;
}
void stream_end(NqMID*, int32_t status) {
    outcome() += "end " + std::to_string(status) + ";";
}
const RequestStreamTable kStream = {stream_headers, stream_data, stream_end, 0};

int gStarts;
void count_start(NqNetProxyInstance*, NqMID*) {
    gStarts++;
}
void on_starting(NqMID*) {
    outcome() += "starting;";
}
const RequestFeedbackTable kFeedback = {on_starting, nullptr, nullptr, nullptr, nullptr,
                                        nullptr,     nullptr, nullptr, nullptr, nullptr};

struct Sent {
    std::string url, ifNoneMatch, ifModifiedSince;
};

class Revalidation : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        NqFsDelete("/sys/cache");
        gNow = 1700000000;
        CacheSetClockSource(test_clock);
        NqInitObject::InitToLevel(NqInitObject::kCache);
        ASSERT_NE(NqCacheGlobal(), nullptr);
        outcome().clear();
        ReqManStart();
        methods_ = kRecMethods;
        methods_.StartRequest = count_start;
        proxy_ = rec_proxy(0, kProxyConnected);
        proxy_->fMethods = &methods_;
        gStarts = 0;
    }
    void TearDown() override {
        release();
        ReqManStop();
        NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
        NqFsDelete("/sys/cache");
        CacheSetClockSource(nullptr);
        RequestSuite::TearDown();
    }
    // A GET of the URL to a block consumer (or a stream one), with the caller's own headers.
    void begin(const char* url, bool stream = false, const char* ownIfNoneMatch = nullptr,
               const char* accept = nullptr) {
        release();
        outcome().clear();
        RequestAction r = record(url, 'x', proxy_, true);
        r.block = ptr_word(&kBlock);
        if (stream) r.stream = ptr_word(&kStream);
        r.feedback = ptr_word(&kFeedback);
        NqMID* h = MimeHeaderNew();
        if (ownIfNoneMatch) MimeHeaderSetString(h, 31, ownIfNoneMatch);
        if (accept) {
            MimeHeaderSetString(h, kHeaderAccept, accept);
            r.request.acceptKind = 5;
        }
        r.request.headerMID = ptr_word(h);
        action_ = RequestStart(&r);
        drain();
    }
    // The proxy answers the running action: status, header lines, body in one piece.
    void answer(int32_t status, const std::string& lines, const std::string& body = "") {
        outcome().clear();
        NqMID* h = MimeHeaderNew();
        MimeHeaderParse(h, lines.c_str(), int32_t(lines.size()), 0, int32_t(lines.size()));
        ResponseStart(action_, status, h, int32_t(body.size()));
        NqMID* data = NqMidFromBytes(body.data(), int32_t(body.size()), 0);
        ResponseData(action_, body.empty() ? nullptr : data, int32_t(body.size()), 0x80);
        NqMidUnref(data);
        MimeHeaderFree(h);
        drain();
    }
    // An entry made the way a fetch makes it: a 200 with the headers, its body, the clock then
    // moved on by age seconds.
    void store(const char* url, const std::string& lines, const std::string& body, uint32_t age) {
        begin(url);
        answer(200, "Content-Type: text/plain; charset=utf-8\r\n" + lines, body);
        ASSERT_NE(outcome().find("ok 200 " + body), std::string::npos) << outcome();
        gNow += age;
    }
    Sent sent() {
        auto* a = static_cast<RequestAction*>(NqMidLock(action_));
        NqMID* h = word_ptr<NqMID>(a->request.headerMID);
        Sent s{text(word_ptr<NqMID>(a->request.urlMID)), header(h, 31), header(h, 30)};
        NqMidUnlock(action_);
        return s;
    }
    // The body the cache holds for the URL, "" for none.
    std::string cached(const char* url) {
        CacheHandle e = FindCacheHandleByName(url, 0);
        NqMID* d = e ? GetCacheData(e) : nullptr;
        return d ? std::string(static_cast<char*>(NqMidGetPtr(d)), size_t(NqMidGetSize(d))) : "";
    }
    void release() {
        if (action_) RequestRelease(action_);
        action_ = nullptr;
        drain();
    }
    NqNetProxyMethods methods_;
    NqNetProxyInstance* proxy_ = nullptr;
    NqMID* action_ = nullptr;
};

TEST_F(Revalidation, AnOlderEntrySendsItsValidatorsAndA304ServesIt) {
    const std::string longTag = "\"" + std::string(40, 't') + "\"";
    const char* date = "Tue, 15 Nov 1994 08:12:31 GMT";
    const struct {
        const char* what;
        std::string validators;
        std::string ifNoneMatch, ifModifiedSince;
        const char* after304;
    } rows[] = {
        {"tag and date", std::string("ETag: \"v1\"\r\nLast-Modified: ") + date + "\r\n", "\"v1\"",
         date, "starting;ok 200 kept type=text/plain;"},
        {"tag alone", "ETag: W/\"v1\"\r\n", "W/\"v1\"", "-",
         "starting;ok 200 kept type=text/plain;"},
        {"date alone", std::string("Last-Modified: ") + date + "\r\n", "-", date,
         "starting;ok 200 kept type=text/plain;"},
        // A tag of 32 characters or more is not kept: the date alone goes.
        {"long tag", "ETag: " + longTag + "\r\nLast-Modified: " + date + "\r\n", "-", date,
         "starting;ok 200 kept type=text/plain;"},
        // Nothing to ask with: no copy is kept, and a 304 nobody asked for is malformed.
        {"no validators", "", "-", "-", "fail 20;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (CacheHandle e = FirstCacheHandle(); e; e = FirstCacheHandle())
            NqCacheGlobal()->deleteEntry(e);
        store("http://a.test/page", "Cache-Control: max-age=60\r\n" + row.validators, "kept", 120);
        int starts = gStarts;
        begin("http://a.test/page");
        EXPECT_EQ(gStarts, starts + 1); // stale: it goes out
        Sent s = sent();
        EXPECT_EQ(s.ifNoneMatch, row.ifNoneMatch);
        EXPECT_EQ(s.ifModifiedSince, row.ifModifiedSince);
        answer(304, "ETag: \"v1\"\r\n");
        EXPECT_EQ(outcome(), row.after304);
    }
}

TEST_F(Revalidation, A304RenewsTheEntryForItsLifetime) {
    store("http://a.test/r", "Cache-Control: max-age=60\r\nETag: \"r1\"\r\n", "body r1", 61);
    begin("http://a.test/r");
    EXPECT_EQ(gStarts, 2);
    answer(304, "");
    EXPECT_EQ(outcome(), "starting;ok 200 body r1 type=text/plain;");
    CacheHandle e = FindCacheHandleByName("http://a.test/r", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetCacheRemaining(e), 60);
    // Fresh again: answered without the network for its lifetime, then asked about once more.
    gNow += 59;
    begin("http://a.test/r");
    EXPECT_EQ(gStarts, 2);
    EXPECT_EQ(outcome(), "ok 200 body r1 type=text/plain;");
    gNow += 2;
    begin("http://a.test/r");
    EXPECT_EQ(gStarts, 3);
    EXPECT_EQ(sent().ifNoneMatch, "\"r1\"");
}

TEST_F(Revalidation, AnyOtherAnswerReplacesTheCopy) {
    store("http://a.test/c", "Cache-Control: max-age=60\r\nETag: \"c1\"\r\n", "old body", 120);
    begin("http://a.test/c");
    answer(200, "Content-Type: text/plain\r\nCache-Control: max-age=60\r\nETag: \"c2\"\r\n",
           "new body");
    EXPECT_EQ(outcome(), "ok 200 new body type=text/plain;");
    EXPECT_EQ(cached("http://a.test/c"), "new body");
    gNow += 120;
    begin("http://a.test/c");
    EXPECT_EQ(sent().ifNoneMatch, "\"c2\"");
    // An error page is not the entry: the copy goes, the entry stays as it was.
    answer(404, "Content-Type: text/plain\r\n", "missing");
    EXPECT_EQ(outcome(), "ok 404 missing type=text/plain;");
    EXPECT_EQ(cached("http://a.test/c"), "new body");
}

// A body of a type the content table does not know is kept without a type; the request whose
// Accept took it gets the copy after a 304, never 21 for the type the copy cannot name.
TEST_F(Revalidation, ACopyWithoutAKnownTypeIsStillTaken) {
    const char* kType = "application/x-handset-note";
    begin("http://a.test/n", false, nullptr, kType);
    answer(200, std::string("Content-Type: ") + kType + "\r\nCache-Control: max-age=60\r\nETag: \"n1\"\r\n",
           "a note");
    EXPECT_EQ(outcome(), std::string("ok 200 a note type=") + kType + ";");
    gNow += 61;
    begin("http://a.test/n", true, nullptr, kType);
    EXPECT_EQ(sent().ifNoneMatch, "\"n1\"");
    answer(304, "");
    EXPECT_EQ(outcome(), "headers 200 type=-;starting;data a note;end 200;");
}

TEST_F(Revalidation, TheCallersOwnConditionalRequestGetsItsOwn304) {
    store("http://a.test/o", "Cache-Control: max-age=60\r\nETag: \"o1\"\r\n", "cached", 120);
    begin("http://a.test/o", false, "\"mine\"");
    EXPECT_EQ(sent().ifNoneMatch, "\"mine\"");
    EXPECT_EQ(sent().ifModifiedSince, "-");
    answer(304, "");
    EXPECT_EQ(outcome(), "ok 304  type=-;");
}

TEST_F(Revalidation, ARedirectDropsTheValidatorsOfTheOldUrl) {
    store("http://a.test/old", "Cache-Control: max-age=60\r\nETag: \"old\"\r\n", "old page", 120);
    begin("http://a.test/old");
    EXPECT_EQ(sent().ifNoneMatch, "\"old\"");
    answer(302, "Location: http://a.test/new\r\n");
    drain();
    Sent s = sent();
    EXPECT_EQ(s.url, "http://a.test/new");
    EXPECT_EQ(s.ifNoneMatch, "-");
    EXPECT_EQ(s.ifModifiedSince, "-");
    // The old page never answers for the new URL.
    answer(304, "");
    EXPECT_EQ(outcome(), "fail 20;");
}

TEST_F(Revalidation, StreamedBodiesAreStoredAndServedAfterA304) {
    begin("http://a.test/s", true);
    answer(200, "Content-Type: text/plain\r\nCache-Control: max-age=60\r\nETag: \"s1\"\r\n",
           "streamed");
    EXPECT_EQ(outcome(), "headers 200 type=text/plain;data streamed;end 200;");
    EXPECT_EQ(cached("http://a.test/s"), "streamed");
    // A body past the stream copy's bound is not stored.
    begin("http://a.test/big", true);
    answer(200, "Content-Type: text/plain\r\nCache-Control: max-age=60\r\n",
           std::string(70000, 'b'));
    EXPECT_EQ(cached("http://a.test/big"), "");
    // Answered fresh from the cache, then from the copy after a 304.
    begin("http://a.test/s", true);
    EXPECT_EQ(outcome(), "headers 200 type=text/plain;data streamed;end 200;");
    gNow += 61;
    int starts = gStarts;
    begin("http://a.test/s", true);
    EXPECT_EQ(gStarts, starts + 1);
    answer(304, "");
    EXPECT_EQ(outcome(), "headers 200 type=text/plain;starting;data streamed;end 200;");
}

} // namespace

// A chain of one certificate with the subject, as the HTTP client leaves it on a document.
static NqMID* chain_of(const char* subject) {
    NqMID* record = NqMidNew(int32_t(sizeof(CertInfo)));
    auto* info = static_cast<CertInfo*>(NqMidGetPtr(record));
    *info = {};
    info->version = 3;
    info->subject = NqMidFromCString(subject, 4);
    return CertStoreAdd(record);
}

// After a 304 the kept copy's certificate chain is the document's, in place of the one the
// revalidating connection brought; any other answer keeps its connection's own. Every holder
// reference goes back.
TEST_F(Revalidation, A304ServesTheCopysCertificatesInPlaceOfTheConnections) {
    CertStoreStart();
    static const RequestBlockTable block = {
        [](NqMID* action, int32_t status, NqMID*) {
            auto* a = static_cast<RequestAction*>(NqMidLock(action));
            NqMID* chain = word_ptr<NqMID>(a->document.certificatesMID);
            outcome() += "ok " + std::to_string(status) + " " +
                         (chain ? CertInfoText(static_cast<CertInfo*>(NqMidGetPtr(chain)), 5)
                                : "<none>") +
                         ";";
            NqMidUnlock(action);
        },
        on_failure};
    for (int32_t status : {304, 200}) {
        SCOPED_TRACE(status);
        for (CacheHandle e = FirstCacheHandle(); e; e = FirstCacheHandle())
            NqCacheGlobal()->deleteEntry(e);
        // Stored from a connection whose chain names the first server.
        begin("https://shop.test/cart");
        {
            auto* a = static_cast<RequestAction*>(NqMidLock(action_));
            a->document.certificatesMID = ptr_word(chain_of("/CN=stored.test"));
            NqMidUnlock(action_);
        }
        answer(200, "Content-Type: text/plain\r\nCache-Control: max-age=60\r\nETag: \"v1\"\r\n",
               "kept");
        gNow += 120;
        begin("https://shop.test/cart");
        {
            auto* a = static_cast<RequestAction*>(NqMidLock(action_));
            a->block = ptr_word(&block);
            a->document.certificatesMID = ptr_word(chain_of("/CN=fresh.test"));
            NqMidUnlock(action_);
        }
        EXPECT_EQ(sent().ifNoneMatch, "\"v1\"");
        answer(status, status == 304 ? "ETag: \"v1\"\r\n" : "Content-Type: text/plain\r\n",
               status == 304 ? "" : "new");
        EXPECT_EQ(outcome(),
                  status == 304 ? "starting;ok 200 /CN=stored.test;" : "ok 200 /CN=fresh.test;");
        release();
    }
    for (CacheHandle e = FirstCacheHandle(); e; e = FirstCacheHandle())
        NqCacheGlobal()->deleteEntry(e);
    EXPECT_EQ(CertStoreCount(), 0) << "a holder reference was lost";
}
