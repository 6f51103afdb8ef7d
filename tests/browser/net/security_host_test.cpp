// The root certificate store beside openssl: roots and server certificates made by openssl req
// and openssl x509, the built-in table, configured roots by group and index, disabling and the
// certificate id against openssl's subject key identifier, the store's growth, the reclaimer,
// times, and damaged roots refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_certificate.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/security/nq_x509.h"
#include "tests/browser/net/net_fixture.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The certificates of make_certs.sh, made once.
const std::string& cert_dir() {
    static std::string dir;
    if (dir.empty()) {
        char templ[] = "/tmp/nq_security_XXXXXX";
        dir = mkdtemp(templ);
        std::string cmd = "sh " NQ_TEST_DIR "/net/make_certs.sh " + dir;
        if (system(cmd.c_str()) != 0) dir = "-";
        atexit([] {
            if (dir != "-") (void)!system(("rm -rf " + dir).c_str());
        });
    }
    return dir;
}

std::string cert_file(const char* name) {
    return read_file(cert_dir() + "/" + name);
}

// The output of a Python program run from this run's own folder (python() of net_fixture.h
// shares one file between the test programs that CTest runs side by side).
std::string peer(const std::string& program) {
    std::string path = cert_dir() + "/peer.py";
    std::ofstream(path) << program;
    std::string out;
    FILE* p = popen(("python3 " + path).c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p) pclose(p);
    return out;
}

NqX509* cert_from_pem(const std::string& pem) {
    NqMID* der = NqX509Decode(pem.data(), int32_t(pem.size()), kNqX509PEM);
    return new NqX509(der, NqX509::kReleaseHandle);
}

std::string key_of(const NqX509* cert) {
    char key[NqX509::kKeySize + 1];
    return cert->GetKey(key) ? key : "";
}

class Security : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        if (cert_dir() == "-") GTEST_SKIP() << "openssl cannot make the test certificates";
        NqSecurity_Start();
    }
    void TearDown() override {
        if (cert_dir() != "-") NqSecurity_Stop();
        NetSuite::TearDown();
    }
    // The store dropped: the next acquire builds it from the configuration as it is now.
    void rebuild() { NqSecurityReclaim(0, 1, nullptr); }
    static bool set_root(const char* group, int32_t index, const std::string& der) {
        std::string key = std::string("phone:") + group + ".x509.rootcert.." + std::to_string(index);
        return NqConfigSetBinary(key.c_str(), der.data(), int32_t(der.size()));
    }
    int32_t count() {
        NqX509Store* s = AcquireGlobalRootStore();
        int32_t n = NqSecurityCountCerts(s);
        NqSecurityReleaseRootStore();
        return n;
    }
    std::vector<NqX509*> certs(int32_t kind) {
        NqX509Store* s = AcquireGlobalRootStore();
        NqX509* out[64];
        int32_t n = NqSecurityGetCerts(s, out, 64, kind);
        NqSecurityReleaseRootStore();
        return std::vector<NqX509*>(out, out + n);
    }
};

TEST_F(Security, TheBuiltInTableDecodesWhole) {
    int32_t builtin = NqSecurityBuiltinCount();
    ASSERT_GT(builtin, 0);
    EXPECT_EQ(count(), builtin);
    EXPECT_EQ(NqSecurityRefusedRoots(), 0);
    // Each root is self-signed and its lines are 64 characters.
    for (int32_t i = 0; i < builtin; i++) {
        std::string text = NqSecurityBuiltinRoot(i);
        for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
            EXPECT_LE(nl - at, 64u);
        NqX509 root(NqX509Decode(text.data(), int32_t(text.size()), kNqX509Base64),
                    NqX509::kReleaseHandle);
        ASSERT_TRUE(root.parsed()) << i;
        EXPECT_EQ(text_of(root.GetIssuer()), text_of(root.GetSubject())) << i;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Security, AChainVerifiesAgainstItsConfiguredRootOnly) {
    NqX509* server_a = cert_from_pem(cert_file("server-a.pem"));
    NqX509* server_b = cert_from_pem(cert_file("server-b.pem"));
    EXPECT_EQ(NqSecurityVerify(server_a, nullptr), nullptr); // no such root yet
    ASSERT_TRUE(set_root("tls", 0, cert_file("ca-a.der")));
    rebuild();
    NqX509* root = NqSecurityVerify(server_a, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(text_of(root->GetSubject()), "/C=IE/O=Test Authority a/CN=Test Root a");
    EXPECT_EQ(root->usage(), uint32_t(NqX509::kUsageTls));
    EXPECT_EQ(NqSecurityVerify(server_b, nullptr), nullptr); // another authority's
    // The other authority as an untrusted certificate anchors nothing either.
    NqX509* ca_b = cert_from_pem(cert_file("ca-b.pem"));
    NqX509* chain[] = {ca_b, nullptr};
    EXPECT_EQ(NqSecurityVerify(server_b, chain), nullptr);
    // Disabled, the root verifies nothing.
    ASSERT_TRUE(NqSecuritySetCertEnabled(root, false));
    EXPECT_EQ(NqSecurityVerify(server_a, nullptr), nullptr);
    ASSERT_TRUE(NqSecuritySetCertEnabled(root, true));
    EXPECT_EQ(NqSecurityVerify(server_a, nullptr), root);
    delete server_a;
    delete server_b;
    delete ca_b;
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Security, GroupsEndAtTheFirstAbsentIndex) {
    int32_t builtin = NqSecurityBuiltinCount();
    ASSERT_TRUE(set_root("tls", 0, cert_file("ca-a.der")));
    ASSERT_TRUE(set_root("tls", 2, cert_file("ca-b.der"))); // after the gap: not read
    rebuild();
    EXPECT_EQ(count(), builtin + 1);
    ASSERT_TRUE(set_root("midp", 0, cert_file("ca-b.der")));
    rebuild();
    std::vector<NqX509*> all = certs(kNqCertsEnabled);
    ASSERT_EQ(int32_t(all.size()), builtin + 2);
    // Built-in roots, then "midp" (usage 0), then "tls" (usage 2).
    EXPECT_EQ(all[size_t(builtin)]->usage(), uint32_t(NqX509::kUsageMidp));
    EXPECT_EQ(all[size_t(builtin) + 1]->usage(), uint32_t(NqX509::kUsageTls));
    EXPECT_EQ(NqSecurityRefusedRoots(), 0);
}

TEST_F(Security, DisablingWritesTheIdKeyAndSurvivesARebuild) {
    ASSERT_TRUE(set_root("tls", 0, cert_file("ca-a.der")));
    ASSERT_TRUE(set_root("tls", 1, cert_file("ca-b.der")));
    rebuild();
    std::vector<NqX509*> before = certs(kNqCertsEnabled);
    int32_t n = int32_t(before.size());
    NqX509* a = before[size_t(n) - 2];
    std::string key = key_of(a);
    // The id is openssl's subject key identifier of a root made with the default hash method.
    EXPECT_EQ(key, "net:cert.id" + lines_of(cert_file("ca-a.ski")).at(0));
    EXPECT_FALSE(NqConfigIsTrue(key.c_str()));
    ASSERT_TRUE(NqSecuritySetCertEnabled(a, false));
    EXPECT_TRUE(NqConfigIsTrue(key.c_str()));
    EXPECT_EQ(count(), n); // enabled and disabled together
    EXPECT_EQ(certs(kNqCertsDisabled), std::vector<NqX509*>{a});
    rebuild();
    std::vector<NqX509*> disabled = certs(kNqCertsDisabled);
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(key_of(disabled[0]), key);
    std::vector<NqX509*> all = certs(kNqCertsAll);
    ASSERT_EQ(int32_t(all.size()), n);
    EXPECT_EQ(all.back(), disabled[0]); // the enabled roots first
    EXPECT_EQ(certs(3).size(), 0u);     // no such kind
    // A built-in root is disabled the same way.
    NqX509* builtin = all[0];
    ASSERT_TRUE(NqSecuritySetCertEnabled(builtin, false));
    EXPECT_TRUE(NqConfigIsTrue(key_of(builtin).c_str()));
    EXPECT_EQ(certs(kNqCertsDisabled).front(), builtin); // newest first
    ASSERT_TRUE(NqSecuritySetCertEnabled(disabled[0], true));
    EXPECT_FALSE(NqConfigIsTrue(key.c_str()));
    EXPECT_EQ(certs(kNqCertsDisabled), std::vector<NqX509*>{builtin});
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Security, TheReclaimerDropsOnlyAnUnheldStore) {
    NqX509Store* s = AcquireGlobalRootStore();
    EXPECT_EQ(NqSecurityReclaim(1000, 1, nullptr), 0);
    EXPECT_EQ(AcquireGlobalRootStore(), s);
    NqSecurityReleaseRootStore();
    NqSecurityReleaseRootStore();
    std::string builtin = NqSecurityBuiltinRoot(0);
    NqMID* der = NqX509Decode(builtin.data(), int32_t(builtin.size()), kNqX509Base64);
    int32_t bytes = NqMidGetSize(der);
    NqMidUnref(der);
    EXPECT_GE(NqSecurityReclaim(1000, 1, nullptr), bytes);
    EXPECT_EQ(NqSecurityReclaim(1000, 1, nullptr), 0); // nothing left
    EXPECT_EQ(count(), NqSecurityBuiltinCount());       // built again
    NqSecurityReleaseRootStore(); // one too many
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "gRootStoreRefs > 0");
}

TEST_F(Security, TheArrayGrowsByHalfItsCapacity) {
    NqX509Store store;
    EXPECT_EQ(store.capacity(), 10);
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 16; i++) {
        ASSERT_TRUE(store.Add(new NqX509(nullptr, NqX509::kKeepHandle)));
        capacities.push_back(store.capacity());
    }
    EXPECT_EQ(capacities[9], 10);
    EXPECT_EQ(capacities[10], 15);
    EXPECT_EQ(capacities[15], 22);
    EXPECT_FALSE(store.Add(nullptr));
    EXPECT_EQ(store.count(), 16);
}

TEST(X509Time, UtcYearsAndGeneralizedTime) {
    struct {
        const char* text;
        bool generalized;
        bool ok;
        int64_t seconds;
    } cases[] = {
        {"690101000000Z", false, true, 3124224000},  // 2069
        {"700101000000Z", false, true, 0},           // 1970
        {"991231235959Z", false, true, 946684799},   // 1999
        {"000229120000Z", false, true, 951825600},   // 2000, a leap day
        {"20500101000000Z", true, true, 2524608000}, // four-digit year
        {"7001010000Z", false, false, 0},            // no seconds
        {"700101000000", false, false, 0},           // no zone
        {"701301000000Z", false, false, 0},          // month 13
        {"70010100000aZ", false, false, 0},
        {"700101000000+0100", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t s = -1;
        EXPECT_EQ(NqX509ParseTime(c.text, int32_t(strlen(c.text)), c.generalized, &s), c.ok);
        if (c.ok) {
            EXPECT_EQ(s, c.seconds);
        }
    }
}

// Fields beside what openssl prints of the same certificate.
TEST_F(Security, FieldsOfAServerCertificate) {
    NqX509* server = cert_from_pem(cert_file("server-a.pem"));
    ASSERT_TRUE(server->parsed());
    EXPECT_EQ(server->GetVersion(), 3);
    NqMID* serial = server->GetSerial();
    EXPECT_EQ(text_of(serial) + "", std::string("\x01\xAB", 2));
    NqMidUnref(serial);
    EXPECT_EQ(server->GetSignatureAlg(), 0); // sha256WithRSAEncryption is none of the four
    std::string dates = peer(
        "import subprocess,calendar,time\n"
        "out=subprocess.run(['openssl','x509','-in','" + cert_dir() +
        "/server-a.pem','-noout','-startdate','-enddate'],capture_output=True,text=True).stdout\n"
        "for l in out.split('\\n'):\n"
        "  if '=' in l: print(calendar.timegm(time.strptime(l.split('=')[1],'%b %d %H:%M:%S %Y GMT')))\n");
    std::vector<std::string> lines = lines_of(dates);
    ASSERT_GE(lines.size(), 2u);
    int64_t before = 0, after = 0;
    ASSERT_TRUE(server->GetNotBefore(&before));
    ASSERT_TRUE(server->GetNotAfter(&after));
    EXPECT_EQ(std::to_string(before), lines[0]);
    EXPECT_EQ(std::to_string(after), lines[1]);
    bool critical = true;
    NqMID* bc = server->GetExtension("2.5.29.19", &critical); // basicConstraints
    ASSERT_NE(bc, nullptr);
    EXPECT_FALSE(critical);
    NqMidUnref(bc);
    EXPECT_EQ(server->GetExtension("1.2.3.4", &critical), nullptr);
    NqMID* key = server->GetPublicKey();
    EXPECT_GT(NqMidGetSize(key), 256);
    NqMidUnref(key);
    delete server;
}

// Damaged roots are refused and counted, never read past; the roots after them still load.
TEST_F(Security, DamagedRootsAreRefusedAndCounted) {
    std::string der = cert_file("ca-a.der");
    std::string good = cert_file("ca-b.der");
    std::string tooLong = der + std::string(2049 - der.size(), '\0');
    struct {
        const char* what;
        std::string bytes;
    } roots[] = {
        {"truncated", der.substr(0, der.size() - 10)},
        {"header only", der.substr(0, 4)},
        {"trailing bytes", der + "xx"},
        {"over 2048 bytes", tooLong},
        {"garbage", std::string(300, '\x30')},
    };
    int32_t index = 0;
    for (const auto& r : roots)
        ASSERT_TRUE(set_root("tls", index++, r.bytes)) << r.what;
    ASSERT_TRUE(set_root("tls", index++, good));
    rebuild();
    EXPECT_EQ(count(), NqSecurityBuiltinCount() + 1);
    EXPECT_EQ(NqSecurityRefusedRoots(), 5);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Security, PemAndBase64TextsWithAndWithoutLines) {
    std::string pem = read_file(cert_dir() + "/ca-a.pem");
    std::string der = read_file(cert_dir() + "/ca-a.der");
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    std::string oneLine, crlf;
    for (char c : body) {
        if (c != '\n') oneLine += c;
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    struct {
        const char* what;
        std::string text;
        int32_t form;
        bool ok;
    } cases[] = {
        {"pem", pem, kNqX509PEM, true},
        {"pem after blank lines", "\n\n" + pem, kNqX509PEM, true},
        {"pem without BEGIN", body + "-----END CERTIFICATE-----\n", kNqX509PEM, false},
        {"pem without END", pem.substr(0, pem.find("-----END")), kNqX509PEM, false},
        {"base64 in lines", body, kNqX509Base64, true},
        {"base64 on one line", oneLine, kNqX509Base64, true},
        {"base64 with CR LF", crlf, kNqX509Base64, true},
        {"base64 with a bad character", "*" + body, kNqX509Base64, false},
        {"base64 with a dash", body.substr(0, 40) + "-" + body.substr(41), kNqX509Base64, false},
        {"der", der, kNqX509DER, true},
        {"unknown form", der, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NqMID* out = NqX509Decode(c.text.data(), int32_t(c.text.size()), c.form);
        EXPECT_EQ(out != nullptr, c.ok);
        if (out && c.ok) {
            std::string bytes(size_t(NqMidGetSize(out)), '\0');
            NqMidRead(out, 0, NqMidGetSize(out), bytes.data());
            EXPECT_EQ(bytes == der, true);
        }
        if (out) NqMidUnref(out);
    }
    // A cut Base64 text decodes to a cut certificate, which does not parse.
    NqMID* cut = NqX509Decode(body.data(), int32_t(body.size()) - 70, kNqX509Base64);
    NqX509 cert(cut, NqX509::kReleaseHandle);
    EXPECT_FALSE(cert.parsed());
    EXPECT_EQ(cert.GetSubject(), nullptr);
    EXPECT_EQ(cert.GetVersion(), 0);
}

// The display texts of a chain's certificates beside openssl's view of the same files.
TEST_F(Security, CertificateTextsOfAChain) {
    NqX509* server = cert_from_pem(cert_file("server-a.pem"));
    NqX509* ca = cert_from_pem(cert_file("ca-a.pem"));
    NqMID* chain = NqMidNew(int32_t(3 * sizeof(NqX509*)));
    auto* p = static_cast<NqX509**>(NqMidLock(chain));
    p[0] = server;
    p[1] = ca;
    p[2] = nullptr;
    NqMidUnlock(chain);
    NqCertificate* c = NqCertificate::Create(NqCertificate::kX509, chain);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->version(), 3);
    EXPECT_STREQ(c->text(NqCertificate::kSerial), "01ab");
    EXPECT_STREQ(c->text(NqCertificate::kSignatureAlg), "unknown-algorithm"); // SHA-256
    EXPECT_STREQ(c->text(NqCertificate::kIssuer), "/C=IE/O=Test Authority a/CN=Test Root a");
    EXPECT_STREQ(c->text(NqCertificate::kSubject), "/O=Test Server a/CN=localhost");
    std::string texts = peer(
        "import subprocess,time\n"
        "def run(*a, **k): return subprocess.run(list(a), capture_output=True, **k).stdout\n"
        "f='" + cert_dir() + "/server-a.pem'\n"
        "for opt in ('-startdate','-enddate'):\n"
        "  t=run('openssl','x509','-in',f,'-noout',opt,text=True).strip().split('=')[1]\n"
        "  print(time.strftime('%b %d %H:%M:%S %Y GMT',time.strptime(t,'%b %d %H:%M:%S %Y GMT')))\n"
        "pub=run('openssl','x509','-in',f,'-noout','-pubkey')\n"
        "print(run('openssl','pkey','-pubin','-outform','DER',input=pub).hex())\n");
    std::vector<std::string> lines = lines_of(texts);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(c->text(NqCertificate::kValidFrom), lines[0]);
    EXPECT_EQ(c->text(NqCertificate::kValidUntil), lines[1]);
    EXPECT_EQ(c->text(NqCertificate::kPublicKey), lines[2]);
    EXPECT_STREQ(c->text(7), "");
    NqCertificate* second = c->next();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->text(NqCertificate::kSubject), "/C=IE/O=Test Authority a/CN=Test Root a");
    EXPECT_EQ(second->next(), nullptr); // the chain ends
    NqCertificate* root = NqCertificate::FromRoot(ca);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->text(NqCertificate::kPublicKey), second->text(NqCertificate::kPublicKey));
    root->Release();
    second->Release();
    c->Release();
    NqMidUnref(chain);
    delete server;
    delete ca;
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Security, WtlsCertificatesAndUnknownTypes) {
    NqMID* wtls = mid_of("\x01\x02\x03");
    EXPECT_EQ(NqCertificate::Create(NqCertificate::kWTLS, wtls), nullptr); // does not decode
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(NqCertificate::Create(2, wtls), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "Unknown type passed to NqCertificate::Create");
    NqMidUnref(wtls);
    // A whole certificate: version 1, RSA with SHA, a UTF-8 issuer and a Latin-1 subject, valid
    // from 2000-02-29 12:00 to 2001-01-01 00:00, a 1024-bit key, an empty signature.
    auto id = [](uint8_t charsetLow, const std::string& name) {
        std::string v{'\x01', '\x00', char(charsetLow), char(name.size())};
        return v + name;
    };
    std::string cert = std::string("\x01\x02", 2) + id(106, "Org; XX; Root") +
                       std::string("\x38\xBB\xB4\xC0\x3A\x4F\xC8\x80", 8) +
                       id(4, "Caf\xE9; Server") + std::string("\x02\x00\x00\x03\x01\x00\x01\x00\x80", 9) +
                       "\x9A" + std::string(127, '\x11') + std::string("\x00\x00", 2);
    auto bytes_mid = [](const std::string& bytes) { // without mid_of's closing NUL
        NqMID* m = NqMidNew(int32_t(bytes.size()));
        if (!bytes.empty()) memcpy(NqMidLock(m), bytes.data(), bytes.size());
        if (!bytes.empty()) NqMidUnlock(m);
        return m;
    };
    wtls = bytes_mid(cert);
    NqCertificate* c = NqCertificate::Create(NqCertificate::kWTLS, wtls);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->version(), 1);
    EXPECT_STREQ(c->text(NqCertificate::kSignatureAlg), "CWtlsRsaSha");
    EXPECT_STREQ(c->text(NqCertificate::kIssuer), "Org; XX; Root");
    EXPECT_STREQ(c->text(NqCertificate::kSubject), "Caf%e9; Server");
    EXPECT_STREQ(c->text(NqCertificate::kValidFrom), "02/29/00");
    EXPECT_STREQ(c->text(NqCertificate::kValidUntil), "01/01/01");
    EXPECT_EQ(std::string(c->text(NqCertificate::kPublicKey)),
              "RSA 1024 bits:9a" + std::string(254, '1'));
    c->Release();
    // Every cut of it is refused.
    for (size_t cut = 0; cut < cert.size(); cut++) {
        NqMID* part = bytes_mid(cert.substr(0, cut));
        EXPECT_EQ(NqCertificate::Create(NqCertificate::kWTLS, part), nullptr) << cut;
        NqMidUnref(part);
    }
    NqMidUnref(wtls);
    EXPECT_EQ(new_asserts(), 0u);
    // WTLS dates are shown in the phone's format, month/day/two-digit year without one.
    char date[64];
    NqCertificate::FormatPhoneDate(951825600, date, sizeof date); // 2000-02-29 12:00 GMT
    EXPECT_STREQ(date, "02/29/00");
    ASSERT_TRUE(NqConfigSetString("phone:date.format", "%Y.%m.%d"));
    NqCertificate::FormatPhoneDate(951825600, date, sizeof date);
    EXPECT_STREQ(date, "2000.02.29");
}

TEST_F(Security, CipherSuiteNames) {
    struct {
        int32_t code;
        const char* name;
    } cases[] = {{0, "TLS_NULL_WITH_NULL_NULL"},
                 {4, "TLS_RSA_WITH_RC4_128_MD5"},
                 {6, "TLS_RSA_EXPORT_WITH_RC2_CBC_40_MD5 "},
                 {10, "TLS_RSA_WITH_3DES_EDE_CBC_SHA"},
                 {27, "TLS_DH_anon_WITH_3DES_EDE_CBC_SHA"}};
    for (const auto& c : cases) {
        NqSecInfo info(c.code);
        EXPECT_EQ(info.kind(), NqSecInfo::kCipherSuite);
        EXPECT_STREQ(info.text(), c.name);
    }
    EXPECT_EQ(new_asserts(), 0u);
    NqSecInfo past(28);
    EXPECT_STREQ(past.text(), "");
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "i < 0x1C");
    NqSecInfo text("TLS 1.2, AES-128");
    EXPECT_EQ(text.kind(), NqSecInfo::kText);
    EXPECT_STREQ(text.text(), "TLS 1.2, AES-128");
}

} // namespace
