// Requests and the cache: which responses are stored under the HTTP rules or a compiled deck's
// meta tags, look-ups by cacheFlags and keys, priorities by the home page, and cache-operation
// documents compiled by libwbxml's xml2wbxml.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

uint32_t gNow = 1700000000;

uint32_t test_clock() {
    return gNow;
}

class CacheRequests : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NqFsDelete("/sys/cache");
        gNow = 1700000000;
        CacheSetClockSource(test_clock);
        NqInitObject::InitToLevel(NqInitObject::kCache);
        ASSERT_NE(NqCacheGlobal(), nullptr);
    }
    void TearDown() override {
        NqInitObject::TerminateToLevel(NqInitObject::kCache - 1);
        NqFsDelete("/sys/cache");
        CacheSetClockSource(nullptr);
        NetSuite::TearDown();
    }
};

NqMID* mid(const std::string& s) {
    return NqMidFromCString(s.c_str(), 0);
}

NqMID* bytes(const std::string& s) {
    return NqMidFromBytes(s.data(), int32_t(s.size()), 0);
}

// A finished action of a URL with a body and its response headers, as the response path leaves
// it; freed with its blocks.
struct Response {
    NqMID* action;
    NqMID* headers;
    Response(const std::string& url, const std::string& body, const std::string& headerText,
             uint8_t method = kRequestGet, uint8_t cacheFlags = 0, uint8_t type = 0,
             const std::string& posted = "") {
        action = RequestActionNew();
        auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
        a->request.urlMID = ptr_word(mid(url));
        a->request.requestType = method;
        a->request.cacheFlags = cacheFlags;
        if (!posted.empty()) a->request.bodyMID = ptr_word(bytes(posted));
        a->document.entityMID = ptr_word(bytes(body));
        a->document.type = type;
        a->status = 200;
        headers = MimeHeaderNew();
        MimeHeaderParse(headers, headerText.c_str(), int32_t(headerText.size()), 0,
                        int32_t(headerText.size()));
    }
    ~Response() {
        auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
        NqMidUnref(word_ptr<NqMID>(a->request.urlMID));
        NqMidUnref(word_ptr<NqMID>(a->request.bodyMID));
        NqMidUnref(word_ptr<NqMID>(a->document.entityMID));
        NqMidUnref(action);
        MimeHeaderFree(headers);
    }
    int32_t put() { return CachePutResponse(action, headers, nullptr); }
};

// What a request of the URL finds: the body, or "" for a miss.
std::string lookup(const std::string& url, uint8_t cacheFlags = 0, uint8_t method = kRequestGet,
                   const std::string& posted = "") {
    RequestParams p = {};
    NqMID* u = mid(url);
    NqMID* b = posted.empty() ? nullptr : bytes(posted);
    p.urlMID = ptr_word(u);
    p.bodyMID = ptr_word(b);
    p.requestType = method;
    p.cacheFlags = cacheFlags;
    NqMID *finalUrl, *headers, *body, *certs;
    int32_t revalidate = 0;
    int32_t status = CacheLookupParams(&p, &finalUrl, &headers, &body, &certs, &revalidate);
    std::string out;
    if (status) {
        EXPECT_EQ(status, 200);
        out.assign(static_cast<char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body)));
        char* length = nullptr;
        EXPECT_GT(MimeHeaderGetString(headers, 16, &length), 0);
        EXPECT_EQ(std::string(length ? length : ""), std::to_string(out.size()));
        MimeHeaderFreeString(length);
        MimeHeaderFree(headers);
        NqMidUnref(body);
        NqMidUnref(finalUrl);
        CertStoreFree(certs);
    }
    NqMidUnref(u);
    NqMidUnref(b);
    return out;
}

TEST_F(CacheRequests, ResponsesAreStoredByTheHttpRules) {
    struct {
        const char* what;
        const char* url;
        const char* headers;
        uint8_t method, flags;
        bool stored;
    } rows[] = {
        {"plain GET", "http://a.test/x", "Cache-Control: max-age=60\r\n\r\n", kRequestGet, 0, true},
        {"no-store", "http://a.test/x", "Cache-Control: no-store\r\n\r\n", kRequestGet, 0, false},
        {"query without expiry", "http://a.test/x?q=1", "\r\n", kRequestGet, 0, false},
        {"query with max-age", "http://a.test/x?q=1", "Cache-Control: max-age=60\r\n\r\n",
         kRequestGet, 0, true},
        {"query with Expires", "http://a.test/x?q=1", "Expires: Thu, 01 Jan 2037 00:00:00 GMT\r\n\r\n",
         kRequestGet, 0, true},
        {"the action says no", "http://a.test/x", "\r\n", kRequestGet, kCacheNoStore, false},
        {"POST", "http://a.test/p", "Cache-Control: max-age=60\r\n\r\n", kRequestPost, 0, false},
        {"POST allowed", "http://a.test/p", "Cache-Control: max-age=60\r\n\r\n", kRequestPost,
         kCachePosts, true},
        {"HEAD", "http://a.test/x", "\r\n", 2, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (CacheHandle e = FirstCacheHandle(); e; e = FirstCacheHandle()) NqCacheGlobal()->deleteEntry(e);
        Response resp(r.url, "the body", r.headers, r.method, r.flags, 0, "posted");
        EXPECT_EQ(resp.put(), r.stored ? 1 : 0);
        EXPECT_EQ(NqCacheGlobal()->count(), r.stored ? 1 : 0);
    }
    // A POST's key holds the CRC-32 of its body: another body misses.
    Response post("http://a.test/p", "the body", "Cache-Control: max-age=60\r\n\r\n", kRequestPost,
                  kCachePosts, 0, "posted");
    ASSERT_EQ(post.put(), 1);
    EXPECT_EQ(lookup("http://a.test/p", kCachePosts, kRequestPost, "posted"), "the body");
    EXPECT_EQ(lookup("http://a.test/p", kCachePosts, kRequestPost, "other"), "");
    EXPECT_EQ(lookup("http://a.test/p", 0, kRequestPost, "posted"), "");
}

TEST_F(CacheRequests, LookupsFollowLifetimesAndFlags) {
    Response fresh("http://a.test/f", "fresh", "Cache-Control: max-age=60\r\n\r\n");
    ASSERT_EQ(fresh.put(), 1);
    Response nocache("http://a.test/n", "must ask", "Cache-Control: no-cache\r\n\r\n");
    ASSERT_EQ(nocache.put(), 1);
    EXPECT_TRUE(GetCacheRevalidate(FindCacheHandleByName("http://a.test/n", 0)));
    EXPECT_EQ(lookup("http://a.test/f"), "fresh");
    EXPECT_EQ(lookup("http://a.test/f", kCacheBypass), "");
    EXPECT_EQ(lookup("http://a.test/n"), ""); // lifetime 0: expired at once
    EXPECT_EQ(lookup("http://a.test/n", kCacheAllowExpired), "must ask");
    gNow += 61;
    EXPECT_EQ(lookup("http://a.test/f"), "");
    EXPECT_EQ(lookup("http://a.test/f", kCacheAllowExpired), "fresh");
    // A 304 renews the entry for its stored lifetime.
    CacheRenewEntry(fresh.action);
    EXPECT_EQ(lookup("http://a.test/f"), "fresh");
    // Validators: an entity tag under 32 characters is kept with Last-Modified.
    std::string tag31 = "\"" + std::string(29, 'a') + "\"", tag32 = "\"" + std::string(30, 'a') + "\"";
    Response a("http://a.test/t1", "x", "ETag: " + tag31 + "\r\nLast-Modified: Tue, 14 Nov 2023 22:13:20 GMT\r\n\r\n");
    Response b("http://a.test/t2", "x", "ETag: " + tag32 + "\r\n\r\n");
    ASSERT_EQ(a.put(), 1);
    ASSERT_EQ(b.put(), 1);
    char tag[48];
    EXPECT_TRUE(GetCacheEtag(FindCacheHandleByName("http://a.test/t1", 0), tag, sizeof tag));
    EXPECT_EQ(std::string(tag), tag31);
    EXPECT_EQ(GetCacheLastModified(FindCacheHandleByName("http://a.test/t1", 0)), 1700000000u);
    EXPECT_FALSE(GetCacheEtag(FindCacheHandleByName("http://a.test/t2", 0), tag, sizeof tag));
}

// A compiled deck's meta tags stand for the response's caching headers.
TEST_F(CacheRequests, ADecksMetaTagsDecide) {
    auto deck = [](const char* meta) {
        std::string wml = "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                          "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><head>" +
                          std::string(meta) + "</head><card id=\"c\"><p>hi</p></card></wml>";
        NqMID* m = NqMidFromBytes(wml.data(), int32_t(wml.size()), 0);
        EXPECT_EQ(CompileMarkup(0, m), 0);
        std::string out(static_cast<char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
        NqMidUnref(m);
        return out;
    };
    Response noStore("http://a.test/d1", deck("<meta http-equiv=\"Cache-Control\" content=\"no-store\"/>"),
                     "Cache-Control: max-age=600\r\n\r\n", kRequestGet, 0, 10);
    EXPECT_EQ(noStore.put(), 0);
    Response pragma("http://a.test/d2", deck("<meta http-equiv=\"Pragma\" content=\"no-cache\"/>"),
                    "Cache-Control: no-store\r\n\r\n", kRequestGet, 0, 10);
    EXPECT_EQ(pragma.put(), 1);
    EXPECT_TRUE(GetCacheRevalidate(FindCacheHandleByName("http://a.test/d2", 0)));
    Response plain("http://a.test/d3", deck("<meta name=\"x\" content=\"y\"/>"),
                   "Cache-Control: no-store\r\n\r\n", kRequestGet, 0, 10);
    EXPECT_EQ(plain.put(), 0); // no usable meta: the response's own headers rule
}

TEST_F(CacheRequests, PrioritiesByTheHomePage) {
    ASSERT_TRUE(NqConfigSetString("browser:homepage", "http://home.test/start"));
    NqNetProxyInstance proxy = {};
    struct {
        const char* url;
        uint8_t priority;
    } rows[] = {
        {"http://home.test/start", 0xF2},  {"http://home.test/start/more", 0xF3},
        {"http://home.test/starting", 0xF3}, {"http://home.test/", 0xF4},
        {"http://other.test/start", 0xF4},
    };
    for (const auto& r : rows) {
        NqMID* u = mid(r.url);
        EXPECT_EQ(CachePriorityFor(u, &proxy), r.priority) << r.url;
        EXPECT_EQ(CachePriorityFor(u, nullptr), 0xF4) << r.url; // no proxy, no home page
        NqMidUnref(u);
    }
}

// The document of a CO text compiled by xml2wbxml (libwbxml's own code-page tables).
std::string compile_co(const std::string& xml) {
    char in[] = "/tmp/co_in_XXXXXX";
    int fd = mkstemp(in);
    if (fd < 0) return "";
    std::string out = std::string(in) + ".wbxml";
    if (write(fd, xml.data(), xml.size()) != ssize_t(xml.size())) return "";
    close(fd);
    std::string cmd = "xml2wbxml -o " + out + " " + in + " 2>/dev/null";
    int rc = system(cmd.c_str());
    std::string bytes;
    if (FILE* f = rc == 0 ? fopen(out.c_str(), "rb") : nullptr) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        fclose(f);
    }
    unlink(in);
    unlink(out.c_str());
    return bytes;
}

TEST_F(CacheRequests, CacheOperationDocumentsInvalidate) {
    if (system("command -v xml2wbxml >/dev/null") != 0) GTEST_SKIP() << "xml2wbxml is missing";
    const char* urls[] = {"http://s.test/app/a", "http://s.test/app/b?x=1", "http://s.test/apple",
                          "http://s.test/other", "http://t.test/one", "http://t.test/two"};
    auto fill = [&] {
        for (const char* u : urls) {
            Response r(u, "x", "Cache-Control: max-age=60\r\n\r\n");
            ASSERT_EQ(r.put(), 1) << u;
        }
    };
    auto left = [&] {
        std::string out;
        for (const char* u : urls)
            if (NqCacheGlobal()->find(u)) out += std::string(u).substr(7) + " ";
        return out;
    };
    const std::string head = "<?xml version=\"1.0\"?><!DOCTYPE co PUBLIC \"-//WAPFORUM//DTD CO 1.0//EN\" "
                             "\"http://www.wapforum.org/DTD/co_1.0.dtd\"><co>";
    struct {
        const char* what;
        const char* body;
        const char* base;
        const char* left;
    } rows[] = {
        // A service URI with a query removes every entry under the URI cut before its '?'.
        {"service with a query", "<invalidate-service uri=\"http://s.test/app?v=2\"/>", nullptr,
         "s.test/other t.test/one t.test/two "},
        {"object", "<invalidate-object uri=\"http://t.test/one\"/>", nullptr,
         "s.test/app/a s.test/app/b?x=1 s.test/apple s.test/other t.test/two "},
        {"relative object with a base", "<invalidate-object uri=\"two\"/>", "http://t.test/one",
         "s.test/app/a s.test/app/b?x=1 s.test/apple s.test/other t.test/one "},
        {"relative without a base", "<invalidate-object uri=\"two\"/>", nullptr,
         "s.test/app/a s.test/app/b?x=1 s.test/apple s.test/other t.test/one t.test/two "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (CacheHandle e = FirstCacheHandle(); e; e = FirstCacheHandle()) NqCacheGlobal()->deleteEntry(e);
        fill();
        std::string doc = compile_co(head + r.body + "</co>");
        ASSERT_FALSE(doc.empty());
        NqMID* base = r.base ? mid(r.base) : nullptr;
        CacheOpApply(reinterpret_cast<const uint8_t*>(doc.data()), int32_t(doc.size()), base);
        NqMidUnref(base);
        EXPECT_EQ(left(), r.left);
    }
}

} // namespace

namespace {

// A body stored while the heap has no room for the cache's copy but by moving blocks: the
// handles of memory are fragmented with holes smaller than the body, so the copy's allocation
// compacts and moves the (unlocked) body on the way.
TEST_F(CacheRequests, ABodyIsCopiedWholeWhenItsCopyMovesIt) {
    const int32_t kBody = 12000;
    std::string pattern(size_t(kBody), 0);
    for (int32_t i = 0; i < kBody; i++)
        pattern[size_t(i)] = char('a' + i % 23);
    std::vector<NqMID*> fill;
    NqMID* body = nullptr;
    // Holes of 4 KB around the body: every second fill block goes.
    for (int32_t i = 0; i < 4096; i++) {
        NqMID* m = NqMidAlloc(4000, 0);
        if (!m) break;
        fill.push_back(m);
        if (i == 8) body = bytes(pattern);
    }
    ASSERT_NE(body, nullptr);
    for (size_t i = 0; i < fill.size(); i += 2) {
        NqMidUnref(fill[i]);
        fill[i] = nullptr;
    }
    NqMID* url = mid("http://a.test/moved");
    CacheHandle e = NewCacheHandle(url, 200, 0, body, nullptr, kCachePriorityOther, 60, 0, 0,
                                   nullptr, 0, false, 0, nullptr, nullptr);
    for (NqMID* m : fill)
        NqMidUnref(m);
    ASSERT_NE(e, nullptr);
    NqMID* data = GetCacheData(e);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(NqMidGetPtr(data)), size_t(NqMidGetSize(data))),
              pattern);
    NqMidUnref(url);
    NqMidUnref(body);
}

} // namespace
