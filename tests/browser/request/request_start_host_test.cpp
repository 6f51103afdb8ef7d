// The start of new actions from local sources on the request manager: part URLs without a
// reply set, "file:" URLs (served to the handset's own loads inside the file tree only), the
// codes of URLs without a proxy, and an answer from the cache that never reaches the proxy (with
// the certificate chain the entry keeps).
#include <gtest/gtest.h>

#include <string>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_start.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/browser/request/request_fixture.h"

namespace {

std::string& outcome() {
    static std::string s;
    return s;
}

// The content kind of the last document delivered.
int32_t& delivered_type() {
    static int32_t t;
    return t;
}

void on_success(NqMID* action, int32_t status, NqMID*) {
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    NqMID* body = word_ptr<NqMID>(a->document.entityMID);
    delivered_type() = a->document.type;
    std::string text = body ? std::string(static_cast<char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body))) : "";
    // The document's certificate chain: a chain of the store, its subjects in order.
    NqMID* chain = word_ptr<NqMID>(a->document.certificatesMID);
    std::string certs = chain && !CertStoreContains(chain) ? " unstored" : "";
    for (NqMID* r = certs.empty() ? chain : nullptr; r;) {
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(r));
        certs += std::string(" cert ") + CertInfoText(info, 5);
        r = info->next;
    }
    NqMidUnlock(action);
    outcome() += "ok " + std::to_string(status) + " " + text + certs + ";";
}

void on_failure(NqMID*, int32_t code, NqMID*) {
    outcome() += "fail " + std::to_string(code) + ";";
}

const RequestBlockTable kBlock = {on_success, on_failure};

class RequestStartLocal : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        outcome().clear();
        ReqManStart();
    }
    void TearDown() override {
        drain();
        ReqManStop();
        RequestSuite::TearDown();
    }
    // What a load of the URL ends with.
    std::string load(const char* url, NqNetProxyInstance* proxy = nullptr, const char* referer = nullptr) {
        outcome().clear();
        RequestAction r = record(url, 'x', proxy, true);
        r.block = ptr_word(&kBlock);
        if (referer) r.request.refererMID = ptr_word(NqMidFromCString(referer, 4));
        NqMID* action = RequestStart(&r);
        drain();
        if (action) RequestRelease(action);
        drain();
        return outcome();
    }
};

void put_file(const char* path, const std::string& bytes) {
    NqFsDelete(path);
    int32_t fd = NqFsOpen(path, kNqFsAppendCreate);
    ASSERT_GE(fd, 0) << path;
    if (!bytes.empty()) NqFsWrite(fd, bytes.data(), int32_t(bytes.size()));
    NqFsClose(fd);
}

TEST_F(RequestStartLocal, LocalSourcesAndUrlsWithoutAProxy) {
    put_file("/Other/page.txt", "from the file");
    put_file("/Other/empty.txt", "");
    struct {
        const char* url;
        const char* referer;
        const char* result;
    } rows[] = {
        {"cid:part1@x", nullptr, "fail 404;"}, // no reply set: never the network
        {"seq:1", nullptr, "fail 404;"},
        {"ThisMessage:/", nullptr, "fail 404;"},
        {"file:///Other/page.txt", nullptr, "ok 200 from the file;"},
        {"file:/Other/page.txt", nullptr, "ok 200 from the file;"},
        {"file://localhost/Other/page.txt", nullptr, "ok 200 from the file;"},
        {"file:///Other/pa%67e.txt", nullptr, "ok 200 from the file;"},
        // A host part, a climb out of the tree, a missing or empty file: not served.
        {"file://host/Other/page.txt", nullptr, "fail 39;"},
        {"file://Other/page.txt", nullptr, "fail 39;"},
        {"file:///Other/../Other/page.txt", nullptr, "fail 39;"},
        {"file:///Other/%2e%2e/Other/page.txt", nullptr, "fail 39;"},
        {"file:///Other/none.txt", nullptr, "fail 39;"},
        {"file:///Other/empty.txt", nullptr, "fail 39;"},
        // A link of a document from the network never reads the handset's files.
        {"file:///Other/page.txt", "http://evil.test/page", "fail 39;"},
        {"snap:1", nullptr, "fail 41;"},
        // A saved page the handset does not hold, or whose URL does not parse: an error, never
        // a fetch of the URL it carries.
        {"snap://7/?http://h/page", nullptr, "fail 41;"},
        {"snap://x?http://h/page", nullptr, "fail 41;"},
        {"snap://7/?ftp://h/page", nullptr, "fail 41;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.url) + (r.referer ? " from " + std::string(r.referer) : ""));
        EXPECT_EQ(load(r.url, nullptr, r.referer), r.result);
    }
    EXPECT_EQ(take_proxy_log(), "");
}

// URLs that no proxy carries (the selection of this fixture gives every http URL one, so the
// start is called on an action of its own, with the queue's reference).
TEST_F(RequestStartLocal, UrlsWithoutAProxyFailWithTheirCodes) {
    struct {
        const char* url;
        const char* result;
    } rows[] = {
        {"device:home", "fail 4;"},
        {"http://a.test:70000/", "fail 14;"},
        {"http://a.test:8080/", "fail 2;"},
        {"http://a.test/", "fail 2;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.url);
        outcome().clear();
        NqMID* action = RequestActionNew();
        {
            auto* a = static_cast<RequestAction*>(NqMidLock(action));
            a->request.urlMID = ptr_word(NqMidFromCString(r.url, 4));
            a->block = ptr_word(&kBlock);
            NqMidUnlock(action);
        }
        RequestRetain(action); // the queue's
        RequestStartNew(action);
        EXPECT_EQ(outcome(), r.result);
        RequestRelease(action);
        drain();
    }
}

TEST_F(RequestStartLocal, AFreshCacheEntryAnswersWithoutTheProxy) {
    NqFsDelete("/sys/cache");
    NqInitObject::InitToLevel(NqInitObject::kCache);
    NqMID* url = NqMidFromCString("http://a.test/cached", 0);
    NqMID* body = NqMidFromCString("kept", 0);
    ASSERT_NE(NewCacheHandle(url, 200, 0, body, nullptr, 0xF4, 600, 0, 0, nullptr, 0, false, 0,
                             nullptr, nullptr),
              nullptr);
    NqNetProxyInstance* p = rec_proxy(0, kProxyConnected);
    take_proxy_log();
    EXPECT_EQ(load("http://a.test/cached", p), std::string("ok 200 kept") + '\0' + ";");
    EXPECT_EQ(take_proxy_log(), "");
    // Another URL goes to the proxy.
    load("http://a.test/other", p);
    EXPECT_NE(take_proxy_log().find("start"), std::string::npos);
    NqMidUnref(url);
    NqMidUnref(body);
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqFsDelete("/sys/cache");
}

// A local answer names its document's type as a reply from the network does: the consumer
// reads the number, and a cached deck of a suite started again (nothing of the first fetch's
// action left) is a deck, not a reply of unknown type.
TEST_F(RequestStartLocal, ALocalAnswerNamesTheTypeOfItsDocument) {
    static int32_t seen;
    static const RequestBlockTable typeBlock = {
        [](NqMID* action, int32_t, NqMID*) {
            auto* a = static_cast<RequestAction*>(NqMidLock(action));
            seen = a->document.type;
            NqMidUnlock(action);
        },
        [](NqMID*, int32_t code, NqMID*) { seen = -code; }};
    NqFsDelete("/sys/cache");
    NqInitObject::InitToLevel(NqInitObject::kCache);
    const int32_t wml = ContentTypeFromString("text/vnd.wap.wml");
    const int32_t png = ContentTypeFromString("image/png");
    ASSERT_GT(wml, 0);
    ASSERT_GT(png, 0);
    NqMID* body = NqMidFromCString("<wml/>", 0);
    for (auto [url, type] : {std::pair{"http://a.test/deck", wml}, {"http://a.test/pic", png},
                             {"http://a.test/untyped", 0}}) {
        NqMID* u = NqMidFromCString(url, 0);
        ASSERT_NE(NewCacheHandle(u, 200, 0, body, nullptr, 0xF4, 600, uint16_t(type), 0, nullptr,
                                 0, false, 0, nullptr, nullptr),
                  nullptr);
        NqMidUnref(u);
    }
    put_file("/Other/deck.wml", "<wml/>");
    NqNetProxyInstance* p = rec_proxy(0, kProxyConnected);
    struct {
        const char* url;
        int32_t type;
    } rows[] = {{"http://a.test/deck", wml}, {"http://a.test/pic", png},
                {"http://a.test/untyped", 0}, {"file:///Other/deck.wml", wml}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.url);
        seen = -1000;
        RequestAction rec = record(r.url, 'x', p, true);
        rec.block = ptr_word(&typeBlock);
        NqMID* action = RequestStart(&rec);
        drain();
        if (action) RequestRelease(action);
        drain();
        EXPECT_EQ(seen, r.type);
    }
    EXPECT_EQ(take_proxy_log(), "");
    NqMidUnref(body);
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqFsDelete("/sys/cache");
}

// A saved page the application knows answers from its own cache entries, the page and its
// resources alike, and never reaches the proxy; once the page is deleted the same URL fails
// with 41 and still nothing is fetched.
TEST_F(RequestStartLocal, AKnownSavedPageAnswersFromItsEntriesAlone) {
    NqFsDelete("/sys/cache");
    NqDB::Delete(kSnapshotDBName);
    NqInitObject::InitToLevel(NqInitObject::kCache);
    NaSnapshot_Start();
    NaSnapshotUsage::init();
    NaSnapshotItem item;
    item.setName("saved");
    item.setUrl("http://a.test/page");
    ASSERT_EQ(item.add(), kOk);
    uint32_t id = item.getID();
    NqMID* url = NqMidFromCString("http://a.test/page", 0);
    NqMID* body = NqMidFromCString("saved copy", 0);
    SnapshotLoad picture = {NqMidFromCString("http://a.test/p.png", 0),
                            NqMidFromCString("PNG", 0),
                            2,
                            200,
                            0,
                            true,
                            0,
                            0};
    int32_t status = -1;
    NqMID* munged = SnapshotSave(id, false, url, &picture, 1, body, kTypeWmlc, 0, 0, &status);
    ASSERT_EQ(status, kSnapSaveOk);
    std::string page = static_cast<const char*>(NqMidGetPtr(munged));
    std::string at = "snap://" + std::to_string(id) + "/?http://a.test/p.png";
    NqNetProxyInstance* p = rec_proxy(0, kProxyConnected);
    take_proxy_log();
    // Each answer is taken as the kind it was saved as (the engine shows a deck only as one).
    EXPECT_EQ(load(page.c_str(), p), std::string("ok 200 saved copy") + '\0' + ";");
    EXPECT_EQ(delivered_type(), kTypeWmlc);
    EXPECT_EQ(load(at.c_str(), p), std::string("ok 200 PNG") + '\0' + ";");
    EXPECT_EQ(delivered_type(), 2);
    SnapshotDelete(id);
    EXPECT_EQ(load(page.c_str(), p), "fail 41;");
    EXPECT_EQ(take_proxy_log(), "") << "a saved-page URL reached the network";
    for (NqMID* m : {url, body, munged, picture.url, picture.body})
        NqMidUnref(m);
    NaSnapshot_Stop();
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqDB::CloseIdle(false);
    NqDB::Delete(kSnapshotDBName);
    NqFsDelete("/sys/cache");
}

// A chain of certificates with these subjects (the other texts empty), stored.
NqMID* chain_of(std::initializer_list<const char*> subjects) {
    NqMID *first = nullptr, *last = nullptr;
    for (const char* subject : subjects) {
        NqMID* r = NqMidNew(int32_t(sizeof(CertInfo)));
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(r));
        *info = {};
        info->version = 3;
        info->subject = NqMidFromCString(subject, 0);
        if (last)
            static_cast<CertInfo*>(NqMidGetPtr(last))->next = r;
        else
            first = r;
        last = r;
    }
    return CertStoreAdd(first);
}

TEST_F(RequestStartLocal, ACachedSecurePageIsDeliveredWithItsChain) {
    NqFsDelete("/sys/cache");
    CertStoreStart();
    NqInitObject::InitToLevel(NqInitObject::kCache);
    NqMID* url = NqMidFromCString("https://a.test/cart", 0);
    NqMID* body = NqMidFromCString("kept", 0);
    NqMID* chain = chain_of({"/CN=a.test", "/CN=Root"});
    ASSERT_NE(NewCacheHandle(url, 200, 0, body, nullptr, 0xF4, 600, 0, 0, nullptr, 0, false, 0,
                             chain, nullptr),
              nullptr);
    CertStoreFree(chain); // the connection that showed it is gone
    EXPECT_EQ(CertStoreCount(), 0);
    NqNetProxyInstance* p = rec_proxy(0, kProxyConnected);
    for (int i = 0; i < 2; i++) // each load holds the chain while it lasts, then gives it back
        EXPECT_EQ(load("https://a.test/cart", p),
                  std::string("ok 200 kept") + '\0' + " cert /CN=a.test cert /CN=Root;");
    EXPECT_EQ(CertStoreCount(), 0);
    NqMidUnref(url);
    NqMidUnref(body);
    NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
    NqFsDelete("/sys/cache");
}

} // namespace

// A request that carries its page's multipart, with the multipart's Content-Type and boundary,
// is answered from its part when the multipart holds it; one the multipart does not hold goes to
// the proxy, and a GET or HEAD then goes without the multipart's Content-Type and boundary (they
// described the page's body) but with its other headers; a POST keeps its own Content-Type.
TEST_F(RequestStartLocal, ARequestMissingFromItsPagesMultipartLeavesItsTypeBehind) {
    NqNetProxyInstance* p = rec_proxy(0, kProxyConnected);
    NqMID* root = MimeHeaderNew();
    MimeHeaderSetString(root, kHeaderContentType, "multipart/related");
    MimeHeaderSetString(root, kHeaderBoundary, "page-parts");
    MimeMultipart* parts = MimeMultipartNew(root, nullptr);
    ASSERT_NE(parts, nullptr);
    NqMID* partHeaders = MimeHeaderNew();
    MimeHeaderSetString(partHeaders, kHeaderContentType, "text/plain");
    MimeHeaderSetString(partHeaders, MimeHeaderNameToId("Content-Location"),
                        "http://a.test/in.txt");
    ASSERT_TRUE(MimeMultipartAddPart(parts, partHeaders, NqMidFromCString("inner", 0)));
    struct {
        const char* url;
        uint8_t method;
        std::string result; // the outcome, or the headers the proxy was handed
    } rows[] = {
        {"http://a.test/in.txt", kRequestGet, std::string("ok 200 inner") + '\0' + ";"},
        {"http://a.test/out.txt", kRequestGet,
         "A start x; type '' boundary '' accept 'text/plain'"},
        {"http://a.test/out.txt", kRequestHead,
         "A start x; type '' boundary '' accept 'text/plain'"},
        {"http://a.test/out.txt", kRequestPost,
         "A start x; type 'multipart/related' boundary 'page-parts' accept 'text/plain'"},
    };
    auto header = [](NqMID* list, int32_t id) {
        char* text = nullptr;
        std::string value = list && MimeHeaderGetString(list, id, &text) > 0 && text ? text : "";
        if (text) MimeHeaderFreeString(text);
        return "'" + value + "'";
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.url) + " method " + std::to_string(r.method));
        outcome().clear();
        take_proxy_log();
        NqMID* sent = MimeHeaderNew();
        MimeHeaderSetString(sent, kHeaderContentType, "multipart/related");
        MimeHeaderSetString(sent, kHeaderBoundary, "page-parts");
        MimeHeaderSetString(sent, kHeaderAccept, "text/plain");
        RequestAction rec = record(r.url, 'x', p, true);
        rec.block = ptr_word(&kBlock);
        rec.request.requestType = r.method;
        rec.request.headerMID = ptr_word(sent);
        MimeMultipartAddRef(parts);
        rec.request.multipart = ptr_word(parts);
        NqMID* action = RequestStart(&rec);
        ASSERT_NE(action, nullptr);
        drain();
        std::string seen = outcome();
        if (seen.empty()) {
            auto* a = static_cast<RequestAction*>(NqMidLock(action));
            NqMID* list = word_ptr<NqMID>(a->request.headerMID);
            seen = take_proxy_log() + " type " + header(list, kHeaderContentType) + " boundary " +
                   header(list, kHeaderBoundary) + " accept " + header(list, kHeaderAccept);
            NqMidUnlock(action);
        }
        EXPECT_EQ(seen, r.result);
        RequestCancel(action, 0);
        RequestRelease(action);
        drain();
    }
    MimeMultipartFree(parts);
}
