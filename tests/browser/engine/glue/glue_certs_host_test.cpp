// The certificate viewer's blocks over the TLS root store, each entry beside what openssl's
// x509 command reads from the same built-in root: serial number and public key.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_glue.h"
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

} // namespace
