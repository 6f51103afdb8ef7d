// The certificate viewer's blocks over the TLS root store, each entry beside what openssl's
// x509 command reads from the same built-in root: serial number and public key.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/memory/mid_internal.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

std::string text(NqMID* mid) {
    return mid_text(mid);
}

class Certificates : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqConfigAdminStart();
        NqSecurity_Start();
    }
    void TearDown() override {
        NqSecurity_Stop();
        NqConfigAdminStop();
        Suite::TearDown();
    }
};

TEST_F(Certificates, RootEntriesCarryWhatOpensslReadsFromTheRoot) {
    if (system("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl";
    ASSERT_GT(NqSecurityBuiltinCount(), 0);
    std::string pem = testing::TempDir() + "/glue_root.pem";
    {
        std::string body = NqSecurityBuiltinRoot(0);
        while (!body.empty() && body.back() == '\n')
            body.pop_back(); // openssl takes no empty line before the end marker
        std::ofstream f(pem);
        f << "-----BEGIN CERTIFICATE-----\n" << body << "\n-----END CERTIFICATE-----\n";
    }
    std::string serial = run_command("openssl x509 -in " + pem + " -noout -serial");
    ASSERT_EQ(serial.rfind("serial=", 0), 0u) << serial;
    serial = serial.substr(7, serial.find('\n') - 7);
    std::string key = run_command("openssl x509 -in " + pem +
                                  " -noout -pubkey | openssl pkey -pubin -outform DER | "
                                  "od -An -tx1 -v | tr -d ' \\n' | tr a-f A-F");
    ASSERT_FALSE(key.empty());

    TVCertBlock* roots = TVGetTlsRootCerts();
    ASSERT_NE(roots, nullptr);
    NqX509Store* store = AcquireGlobalRootStore();
    EXPECT_EQ(TVGetCertCount(roots), store->count());
    NqSecurityReleaseRootStore();
    int32_t found = 0;
    for (int32_t i = 0; i < TVGetCertCount(roots); i++) {
        TVCertEntry* e = TVGetCertificateEntry(roots, i);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->wtls, 0u);
        EXPECT_FALSE(text(e->subject).empty()) << i;
        if (text(e->serial) == serial) {
            found++;
            EXPECT_EQ(text(e->publicKey), key);
            EXPECT_EQ(e->version, 3);
            EXPECT_FALSE(text(e->notAfter).empty());
        }
        TVFreeCertificateEntry(e);
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(TVGetCertificateEntry(roots, TVGetCertCount(roots)), nullptr); // past the count
    TVFreeCertList(roots);
    // No trusted WTLS certificates; a block of bytes that are no WTLS certificate gives none.
    TVCertBlock* wtls = TVGetWtlsTrustedCerts();
    EXPECT_EQ(TVGetCertCount(wtls), 0);
    TVFreeCertList(wtls);
    TVCertBlock* junk = TVCertBlockForWtls("\x01\x02", 2);
    EXPECT_EQ(TVGetCertificateEntry(junk, 0), nullptr);
    TVFreeSecurityInfo(junk);
}

// A page's chains while the handles move: before every engine allocation a block below the
// chain's records is freed and the regions compacted (the space left overwritten), so that each
// record and text moves while its entry is copied.
struct Mover {
    std::vector<NqMID*> spacers;
    size_t next = 0;
    int32_t moves = 0;
};

void move_blocks(void* user) {
    auto* m = static_cast<Mover*>(user);
    if (m->next >= m->spacers.size()) return;
    GlueMemFree(m->spacers[m->next++]);
    NqMidCompactAll();
    if (NqMidRegion* first = nqmid::gCurrent) {
        NqMidRegion* r = first;
        do {
            const uint32_t from = r->top + nqmid::MID_BLOCK_OVERHEAD; // past the end marker
            if (r->end > from)
                memset(reinterpret_cast<void*>(uintptr_t(from)), 0xA5, r->end - from);
            r = r->next;
        } while (r != first);
    }
    m->moves++;
}

NqMID* text_mid(const std::string& s) {
    NqMID* m = NqMidNew(int32_t(s.size() + 1));
    memcpy(NqMidGetPtr(m), s.c_str(), s.size() + 1);
    return m;
}

TEST_F(Certificates, ChainEntriesReadBackWhileHandlesMove) {
    Mover mover;
    for (int i = 0; i < 200; i++)
        mover.spacers.push_back(GlueMemAlloc(16, 0));
    // Two records, the server's first; every field its own text.
    NqMID* records[2] = {};
    for (int k = 1; k >= 0; k--) {
        records[k] = NqMidNew(int32_t(sizeof(CertInfo)));
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(records[k]));
        *info = CertInfo{};
        const std::string n = std::to_string(k);
        info->version = 3;
        info->serial = text_mid("0A0B0C" + n);
        info->algorithm = text_mid("sha1WithRSAEncryption" + n);
        info->issuer = text_mid("CN=Issuer " + n);
        info->validFrom = text_mid("not a date " + n);
        info->validTo = text_mid("never " + n);
        info->subject = text_mid("CN=Subject " + n);
        info->publicKey = text_mid("30820122300D" + n);
        info->next = k == 0 ? records[1] : nullptr;
    }
    NqMID* list = NqMidNew(4);
    *static_cast<uint32_t*>(NqMidGetPtr(list)) = ptr_word(records[0]);
    glue_standin_set_alloc_hook(move_blocks, &mover);
    TVCertBlock* block = TVCertBlockForChains(list);
    glue_standin_set_alloc_hook(nullptr, nullptr);
    EXPECT_GT(mover.moves, 0);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(TVGetCertCount(block), 2);
    for (int k = 0; k < 2; k++) {
        TVCertEntry* e = TVGetCertificateEntry(block, k);
        ASSERT_NE(e, nullptr) << k;
        const std::string n = std::to_string(k);
        EXPECT_EQ(text(e->serial), "0A0B0C" + n);
        EXPECT_EQ(text(e->signatureAlg), "sha1WithRSAEncryption" + n);
        EXPECT_EQ(text(e->issuer), "CN=Issuer " + n);
        EXPECT_EQ(text(e->notBefore), "not a date " + n);
        EXPECT_EQ(text(e->notAfter), "never " + n);
        EXPECT_EQ(text(e->subject), "CN=Subject " + n);
        EXPECT_EQ(text(e->publicKey), "30820122300D" + n);
        TVFreeCertificateEntry(e);
    }
    TVFreeCertList(block);
    for (NqMID* r : records) {
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(r));
        for (NqMID* t : {info->serial, info->algorithm, info->issuer, info->validFrom,
                         info->validTo, info->subject, info->publicKey})
            NqMidUnref(t);
        NqMidUnref(r);
    }
    NqMidUnref(list);
    for (size_t i = mover.next; i < mover.spacers.size(); i++)
        GlueMemFree(mover.spacers[i]);
}

} // namespace
