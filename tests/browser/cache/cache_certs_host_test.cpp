// Server certificate chains kept with cache entries: a chain openssl made (a CA and a server
// certificate it signed) stored with a response, the cache restarted, and the chain the
// look-up hands back compared field by field with the one stored and with what openssl's x509
// command reads; holder references counted; broken certificate segments dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

uint32_t gNow = 1700000000;

uint32_t test_clock() {
    return gNow;
}

class CacheCerts : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NqFsDelete("/sys/cache");
        CertStoreStart();
        CacheSetClockSource(test_clock);
        start();
    }
    void TearDown() override {
        stop();
        NqFsDelete("/sys/cache");
        CacheSetClockSource(nullptr);
        EXPECT_EQ(CertStoreCount(), 0); // every holder gave its reference back
        CertStoreStart();
        NetSuite::TearDown();
    }
    void start() {
        NqInitObject::InitToLevel(NqInitObject::kCache);
        ASSERT_NE(NqCacheGlobal(), nullptr);
    }
    void stop() { NqInitObject::TerminateToLevel(NqInitObject::kCache - 1); }
};

std::string run(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A CA and a server certificate it signed, made by openssl in a folder of the test's: the PEM
// paths, server first; empty when openssl cannot make them.
std::vector<std::string> make_chain(const std::string& dir) {
    std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::string script =
        "cd " + dir + " && openssl req -x509" + ec +
        " -keyout ca.key -out ca.pem -subj '/CN=Test Root/O=Cache Tests' -days 30 && "
        "openssl req" +
        ec +
        " -keyout s.key -out s.csr -subj '/CN=shop.test/O=Shop' && "
        "openssl x509 -req -in s.csr -CA ca.pem -CAkey ca.key -set_serial 0x1F2E3D -days 20 "
        "-out s.pem";
    if (system(("(" + script + ") > /dev/null 2>&1").c_str()) != 0) return {};
    return {dir + "/s.pem", dir + "/ca.pem"};
}

// The chain of the PEM files, stored as a connection's chain is.
NqMID* stored_chain(const std::vector<std::string>& pems) {
    NqMID *first = nullptr, *last = nullptr;
    for (const std::string& path : pems) {
        FILE* f = fopen(path.c_str(), "r");
        X509* x = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) fclose(f);
        if (!x) return nullptr;
        NqMID* r = CertInfoFromCertificate(x);
        X509_free(x);
        if (last)
            static_cast<CertInfo*>(NqMidGetPtr(last))->next = r;
        else
            first = r;
        last = r;
    }
    return CertStoreAdd(first);
}

// Every record's version and seven texts, one line each.
std::vector<std::string> fields_of(NqMID* chain) {
    std::vector<std::string> out;
    for (NqMID* r = chain; r;) {
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(r));
        std::string line = std::to_string(info->version);
        for (int32_t f = 0; f < kCertInfoTexts; f++)
            line += "|" + std::string(CertInfoText(info, f));
        out.push_back(line);
        r = info->next;
    }
    return out;
}

NqMID* mid(const std::string& s) {
    return NqMidFromCString(s.c_str(), 0);
}

// The chain a GET of the URL finds in the cache (the caller's holder reference), or null.
NqMID* looked_up(const std::string& url) {
    RequestParams p = {};
    NqMID* u = mid(url);
    p.urlMID = ptr_word(u);
    p.requestType = kRequestGet;
    NqMID *finalUrl, *headers, *body, *certs = nullptr;
    int32_t revalidate = 0;
    int32_t status = CacheLookupParams(&p, &finalUrl, &headers, &body, &certs, &revalidate);
    if (status) {
        MimeHeaderFree(headers);
        NqMidUnref(body);
        NqMidUnref(finalUrl);
    }
    NqMidUnref(u);
    return certs;
}

TEST_F(CacheCerts, ACachedPageComesBackWithItsChainAfterARestart) {
    char dir[] = "/tmp/cache-certs-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::vector<std::string> pems = make_chain(dir);
    if (pems.empty()) {
        system(("rm -rf " + std::string(dir)).c_str());
        GTEST_SKIP() << "openssl could not make the chain";
    }
    std::string serial = run("openssl x509 -in " + pems[0] + " -noout -serial");
    std::string subject = run("openssl x509 -in " + pems[0] + " -noout -subject -nameopt compat");
    std::string issuer = run("openssl x509 -in " + pems[1] + " -noout -subject -nameopt compat");
    NqMID* chain = stored_chain(pems);
    system(("rm -rf " + std::string(dir)).c_str());
    ASSERT_NE(chain, nullptr);
    std::vector<std::string> wrote = fields_of(chain);
    ASSERT_EQ(wrote.size(), 2u);
    // The response as the HTTP client leaves it: the connection's chain on the document.
    NqMID* action = RequestActionNew();
    auto* a = static_cast<RequestAction*>(NqMidGetPtr(action));
    a->request.urlMID = ptr_word(mid("https://shop.test/cart"));
    a->request.requestType = kRequestGet;
    a->document.entityMID = ptr_word(NqMidFromBytes("<wml/>", 6, 0));
    a->document.certificatesMID = ptr_word(chain);
    a->status = 200;
    NqMID* headers = MimeHeaderNew();
    std::string h = "Cache-Control: max-age=600\r\n";
    MimeHeaderParse(headers, h.c_str(), int32_t(h.size()), 0, int32_t(h.size()));
    ASSERT_EQ(CachePutResponse(action, headers, chain), 1);
    MimeHeaderFree(headers);
    RequestResultRelease(&a->document); // the document's holder reference: the chain goes
    NqMidUnref(word_ptr<NqMID>(a->request.urlMID));
    NqMidUnref(action);
    EXPECT_EQ(CertStoreCount(), 0);

    stop();
    start();
    NqMID* got = looked_up("https://shop.test/cart");
    ASSERT_NE(got, nullptr);
    ASSERT_TRUE(CertStoreContains(got)); // a chain of the store, never a copy of record bytes
    EXPECT_EQ(fields_of(got), wrote);
    auto* server = static_cast<CertInfo*>(NqMidGetPtr(got));
    EXPECT_EQ(serial, "serial=" + std::string(CertInfoText(server, 0)));
    EXPECT_EQ(subject, "subject=" + std::string(CertInfoText(server, 5)));
    EXPECT_EQ(issuer, "subject=" + std::string(CertInfoText(server, 2)));
    // A second reply of the entry shares the stored chain: one holder reference per copy, and
    // the last one given back takes it out of the store.
    NqMID* again = looked_up("https://shop.test/cart");
    EXPECT_EQ(again, got);
    EXPECT_EQ(CertStoreCount(), 1);
    CertStoreFree(again);
    EXPECT_TRUE(CertStoreContains(got));
    CertStoreFree(got);
    EXPECT_EQ(CertStoreCount(), 0);
    // A page without certificates comes back without them.
    NqMID* u = mid("http://plain.test/");
    NqMID* b = NqMidFromBytes("x", 1, 0);
    ASSERT_NE(NewCacheHandle(u, 200, 0, b, nullptr, 0xF4, 600, 1, 106, nullptr, 0, false, 0,
                             nullptr, nullptr),
              nullptr);
    NqMidUnref(u);
    NqMidUnref(b);
    EXPECT_EQ(looked_up("http://plain.test/"), nullptr);
}

// A chain of one record with the given texts (null for none), not stored.
NqMID* record(uint8_t version, const std::vector<const char*>& texts) {
    NqMID* r = NqMidNew(int32_t(sizeof(CertInfo)));
    auto* info = static_cast<CertInfo*>(NqMidGetPtr(r));
    *info = {};
    info->version = version;
    NqMID** slots[kCertInfoTexts] = {&info->serial,    &info->algorithm, &info->issuer,
                                     &info->validFrom, &info->validTo,   &info->subject,
                                     &info->publicKey};
    for (int32_t f = 0; f < kCertInfoTexts; f++)
        *slots[f] = texts[size_t(f)] ? NqMidFromCString(texts[size_t(f)], 0) : nullptr;
    return r;
}

std::string bytes_of(NqMID* m) {
    return std::string(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
}

// A document copied (as the history and the content slave copy it) holds its own reference on
// the chain: the chain stays while any copy does and goes with the last release.
TEST_F(CacheCerts, EveryCopyOfADocumentHoldsTheChain) {
    NqMID* chain = CertStoreAdd(record(3, {"01", "a", "/CN=r", "", "", "/CN=s", "00"}));
    ASSERT_TRUE(CertStoreContains(chain));
    RequestResult document = {};
    document.certificatesMID = ptr_word(chain);
    RequestResult copies[2] = {document, document};
    RequestResultAddRef(&copies[0]);
    RequestResultAddRef(&copies[1]);
    RequestResultRelease(&document);
    RequestResultRelease(&copies[0]);
    EXPECT_TRUE(CertStoreContains(chain));
    EXPECT_EQ(fields_of(chain).size(), 1u);
    RequestResultRelease(&copies[1]);
    EXPECT_EQ(CertStoreCount(), 0);
}

TEST_F(CacheCerts, CertificateSegmentsAreReadAsOutsideInput) {
    // A text that is absent stays absent; an empty one stays empty.
    NqMID* one = record(1, {"0A", nullptr, "/CN=i", "", "01/02/30 00:00:00", "/CN=s", "AB"});
    NqMID* encoded = CacheCertsEncode(one);
    ASSERT_NE(encoded, nullptr);
    std::string good = bytes_of(encoded);
    NqMidUnref(encoded);
    NqMID* back =
        CacheCertsDecode(reinterpret_cast<const uint8_t*>(good.data()), int32_t(good.size()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(fields_of(back), fields_of(one));
    EXPECT_EQ(static_cast<CertInfo*>(NqMidGetPtr(back))->algorithm, nullptr);
    CertInfoListFree(back);
    CertInfoListFree(one);

    std::string withNul = good;
    withNul[4] = 0; // inside the serial's text
    std::string tooMany = good;
    tooMany[0] = char(kCacheCertsMaxChain + 1);
    std::string twoClaimed = good;
    twoClaimed[0] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
    } cases[] = {
        {"whole", good, true},
        {"no certificates", std::string(1, '\0'), false},
        {"more than the limit", tooMany, false},
        {"two claimed, one there", twoClaimed, false},
        {"cut in a text", good.substr(0, good.size() - 1), false},
        {"a byte after the chain", good + "x", false},
        {"a NUL in a text", withNul, false},
    };
    NqCache* c = NqCacheGlobal();
    uint8_t header[16], info[72];
    CacheHeader hd = {0, gNow, gNow + 600, 1, 0xF4, 0};
    CacheInfo in = {};
    in.status = 200;
    CacheHeaderWrite(&hd, header);
    CacheInfoWrite(&in, info);
    for (const Case& k : cases) {
        EXPECT_EQ(CacheCertsValid(reinterpret_cast<const uint8_t*>(k.bytes.data()),
                                  int32_t(k.bytes.size())),
                  k.kept)
            << k.name;
        std::string url = std::string("https://t.test/") + k.name;
        NqCache::Entry* e = c->newEntry(mid(url));
        ASSERT_NE(e, nullptr);
        c->writeSegment(e, 0, header, 16);
        c->writeSegment(e, 1, "body", 4);
        c->writeSegment(e, 3, info, 72);
        c->writeSegment(e, 4, k.bytes.data(), int32_t(k.bytes.size()));
        ASSERT_TRUE(c->flushEntry(e));
    }
    stop();
    start(); // the policy's start checks every entry
    for (const Case& k : cases) {
        std::string url = std::string("https://t.test/") + k.name;
        EXPECT_EQ(FindCacheHandleByName(url.c_str(), 0) != nullptr, k.kept) << k.name;
        NqMID* chain = looked_up(url);
        EXPECT_EQ(chain != nullptr, k.kept) << k.name;
        CertStoreFree(chain);
    }
}

} // namespace
