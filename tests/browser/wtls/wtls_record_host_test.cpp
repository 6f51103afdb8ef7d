// The record layer's tables: the replay window, padding, key refresh, the alert ring and the
// pseudo-random function beside Python's hmac; the certificate decoder's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/wapstack/wtls/wtls.h"
#include "browser/engine/framework/wapstack/wtls/wtls_cert_vars.h"
#include "browser/engine/framework/wapstack/wtls/wtls_internal.h"
#include "browser/engine/framework/util/vars.h"
#include "kits/crypto/crypto_kit.h"
#include "tests/browser/event_fixture.h"
#include "tests/browser/wtls/wtls_test_util.h"

namespace {

struct Sent {
    std::vector<std::vector<uint8_t>> datagrams;
    std::vector<int32_t> closed;
};

int32_t record_send(void* owner, const uint8_t* d, int32_t n) {
    static_cast<Sent*>(owner)->datagrams.emplace_back(d, d + n);
    return 0;
}
void record_closed(void* owner, WtlsConn*, int32_t, int32_t desc) {
    static_cast<Sent*>(owner)->closed.push_back(desc);
}

// A connection with keys set as if a handshake had ended.
void Keyed(WtlsConn* c, Sent* sent, uint8_t bulk, uint8_t mac) {
    WtlsEnv env{};
    env.owner = sent;
    env.send = record_send;
    env.closed = record_closed;
    WtlsConfig config{};
    config.keyRefresh = 16;
    WtlsConnInit(c, &env, &config);
    c->session.connectionEnd = 2;
    c->session.bulk = bulk;
    c->session.mac = mac;
    for (int i = 0; i < 20; i++) c->session.master[i] = uint8_t(i);
    for (int i = 0; i < 16; i++) c->clientRandom[i] = uint8_t(0x40 + i), c->serverRandom[i] = uint8_t(0x80 + i);
    c->session.valid = true;
    ASSERT_EQ(WtlsDeriveKeys(c, &c->session, &c->write, 0, true, false), kWtlsNoErr);
    ASSERT_EQ(WtlsDeriveKeys(c, &c->session, &c->read, 0, false, false), kWtlsNoErr);
    c->state = kWtlsOpen;
    c->resumable = true;
}

TEST(WtlsWindow, RefusesOldFlagsDuplicates) {
    WtlsConnState s{};
    WtlsWindowReset(&s);
    EXPECT_EQ(WtlsWindowCheck(&s, 0), 0); // 16 below the initial next: still inside
    WtlsWindowUpdate(&s, 39);
    EXPECT_EQ(s.windowNext, 40);
    struct Row {
        uint16_t seq;
        int32_t want;
    } rows[] = {{20, kWtlsErrReplay}, {23, kWtlsErrReplay}, {24, 0}, {30, 0}, {39, 1}, {40, 0}};
    for (const Row& r : rows) EXPECT_EQ(WtlsWindowCheck(&s, r.seq), r.want) << r.seq;
    WtlsWindowUpdate(&s, 30);
    EXPECT_EQ(WtlsWindowCheck(&s, 30), 1);
    WtlsWindowUpdate(&s, 100); // a jump past the window forgets it
    EXPECT_EQ(WtlsWindowCheck(&s, 100), 1);
    EXPECT_EQ(WtlsWindowCheck(&s, 99), 0);
    EXPECT_EQ(WtlsWindowCheck(&s, 84), kWtlsErrReplay);
}

TEST(WtlsRecord, PaddingRowsAndRoundTrip) {
    WtlsConn* c = new WtlsConn;
    Sent sent;
    Keyed(c, &sent, 3, 2); // RC5_CBC with SHA_80
    struct Row {
        int32_t len, fragment, pad;
    } rows[] = {{13, 24, 0}, {14, 32, 7}, {0, 16, 5}};
    for (const Row& r : rows) {
        std::vector<uint8_t> data(size_t(r.len), 0x61), out(256);
        uint16_t seq = c->write.nextSeq;
        int32_t n = WtlsProtect(c, &c->write, 0xE4, data.data(), r.len, out.data(), 256);
        ASSERT_EQ(n, 5 + r.fragment) << r.len;
        EXPECT_EQ(out[0], 0xE4);
        EXPECT_EQ(out[3] << 8 | out[4], r.fragment);
        // Our own decryption shows the padding bytes.
        uint8_t iv[8];
        for (int i = 0; i < 8; i++) iv[i] = c->write.iv[i] ^ uint8_t(i % 2 ? seq : seq >> 8);
        CryptoRc5 rc5;
        ASSERT_EQ(CryptoRc5Init(&rc5, 0x10, 16, 32, c->write.key, 16, iv, true), 0);
        std::vector<uint8_t> plain(size_t(r.fragment));
        int32_t m = 0;
        ASSERT_EQ(CryptoRc5Cbc(&rc5, out.data() + 5, r.fragment, plain.data(), r.fragment, &m), 0);
        EXPECT_EQ(plain.back(), r.pad);
        for (int i = 0; i < r.pad; i++) EXPECT_EQ(plain[size_t(r.len + 10 + i)], r.pad);
        // The read side with the same keys gives the data back.
        WtlsConnState rs = c->write;
        rs.windowNext = 16;
        int32_t dataLen = 0;
        ASSERT_EQ(WtlsUnprotect(c, &rs, 0xE4, seq, out.data() + 5, r.fragment, &dataLen), kWtlsNoErr);
        EXPECT_EQ(dataLen, r.len);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 5, out.begin() + 5 + dataLen), data);
    }
    WtlsConnClose(c);
    delete c;
}

TEST(WtlsRecord, BadMacAndCutBlocksAreRefused) {
    WtlsConn* c = new WtlsConn;
    Sent sent;
    Keyed(c, &sent, 3, 3);
    uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, out[128];
    int32_t n = WtlsProtect(c, &c->write, 0xE4, data, 10, out, 128);
    ASSERT_GT(n, 5);
    WtlsConnState rs = c->write;
    int32_t len = 0;
    std::vector<uint8_t> copy(out, out + n);
    copy[5] ^= 1;
    EXPECT_EQ(WtlsUnprotect(c, &rs, 0xE4, 0, copy.data() + 5, n - 5, &len), kAlertBadRecordMac);
    EXPECT_EQ(len, 0);
    copy.assign(out, out + n);
    EXPECT_EQ(WtlsUnprotect(c, &rs, 0xE4, 0, copy.data() + 5, n - 5 - 3, &len),
              kAlertDecryptionFailed);
    // A wrong sequence number changes the IV and the MAC input.
    copy.assign(out, out + n);
    EXPECT_NE(WtlsUnprotect(c, &rs, 0xE4, 1, copy.data() + 5, n - 5, &len), kWtlsNoErr);
    WtlsConnClose(c);
    delete c;
}

TEST(WtlsRecord, KeyRefreshChangesKeysAtMultiples) {
    WtlsConn* c = new WtlsConn;
    Sent sent;
    Keyed(c, &sent, 3, 3);
    c->keyRefresh = 8;
    uint8_t key0[16], out[128], d = 7;
    memcpy(key0, c->write.key, 16);
    c->write.nextSeq = 255;
    ASSERT_GT(WtlsProtect(c, &c->write, 0xE4, &d, 1, out, 128), 0);
    EXPECT_EQ(memcmp(key0, c->write.key, 16), 0);
    ASSERT_GT(WtlsProtect(c, &c->write, 0xE4, &d, 1, out, 128), 0); // 256
    EXPECT_NE(memcmp(key0, c->write.key, 16), 0);
    WtlsConnState fresh = c->write;
    ASSERT_EQ(WtlsDeriveKeys(c, &c->session, &fresh, 256, true, false), kWtlsNoErr);
    EXPECT_EQ(memcmp(fresh.key, c->write.key, 16), 0);
    WtlsConnClose(c);
    delete c;
}

TEST(WtlsAlerts, TableAndChecksumRing) {
    EXPECT_EQ(WtlsAlertTableSize(), 31);
    EXPECT_EQ(WtlsAlertLevel(20), kAlertWarning);
    EXPECT_TRUE(WtlsAlertClear(20));
    EXPECT_EQ(WtlsAlertLevel(200), kAlertFatal);
    EXPECT_STREQ(WtlsBulkCipherName(3), "RC5_CBC");
    EXPECT_STREQ(WtlsBulkCipherName(10), "UNKNOWN");
    uint8_t rec[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(WtlsChecksum(rec, 7), (uint32_t(1 ^ 5) << 24) | (uint32_t(2 ^ 6) << 16) | (uint32_t(3 ^ 7) << 8) | 4u);

    WtlsConn* c = new WtlsConn;
    Sent sent;
    Keyed(c, &sent, 0, 3);
    // Nine records out: the first fell out of the ring of eight.
    uint8_t d = 1;
    for (int i = 0; i < 9; i++) ASSERT_EQ(WtlsSendRecord(c, 0xE4, &d, 1, 1, 0), kWtlsNoErr);
    auto checksum = [&](int i) { return WtlsChecksum(sent.datagrams[size_t(i)].data(), int32_t(sent.datagrams[size_t(i)].size())); };
    auto alert = [&](uint32_t sum, uint16_t seq) {
        uint8_t body[6] = {3, 40, uint8_t(sum >> 24), uint8_t(sum >> 16), uint8_t(sum >> 8), uint8_t(sum)};
        uint8_t out[128];
        WtlsConnState peer = c->read; // the peer's write keys are our read keys
        peer.nextSeq = seq;
        int32_t n = WtlsProtect(c, &peer, 0xE2, body, 6, out, 128);
        WtlsUnitdataArrived(c, out, n);
    };
    alert(checksum(0), 0);
    EXPECT_TRUE(sent.closed.empty());
    EXPECT_EQ(c->state, kWtlsOpen);
    alert(checksum(1), 1);
    EXPECT_EQ(sent.closed, std::vector<int32_t>{40});
    EXPECT_EQ(c->state, kWtlsStateNone);
    WtlsConnClose(c);
    delete c;
}

TEST(WtlsKeys, PrfMatchesPythonHmac) {
    std::string py = RunCommand(
        "python3 -c \"import hmac,hashlib\n"
        "def p(s,l,seed,n):\n"
        "  a=l+seed;o=b''\n"
        "  while len(o)<n:\n"
        "    a=hmac.new(s,a,hashlib.sha1).digest();o+=hmac.new(s,a+l+seed,hashlib.sha1).digest()\n"
        "  return o[:n]\n"
        "print(p(bytes(range(20)),b'client expansion',bytes(range(100,134)),76).hex())\"");
    uint8_t secret[20], seed[34], out[76];
    for (int i = 0; i < 20; i++) secret[i] = uint8_t(i);
    for (int i = 0; i < 34; i++) seed[i] = uint8_t(100 + i);
    ASSERT_EQ(WtlsPRF(secret, 20, "client expansion", seed, 34, out, 76), kWtlsNoErr);
    EXPECT_EQ(ToHex(out, 76) + "\n", py);
}

std::vector<uint8_t> TextId(const std::string& name) {
    std::vector<uint8_t> v{1, 0, 106, uint8_t(name.size())};
    v.insert(v.end(), name.begin(), name.end());
    return v;
}

std::vector<uint8_t> Cert(const std::vector<uint8_t>& issuer, const std::vector<uint8_t>& subject,
                          uint8_t keyType, uint8_t spec, int modLen) {
    std::vector<uint8_t> c{1, 2};
    c.insert(c.end(), issuer.begin(), issuer.end());
    for (int i = 0; i < 8; i++) c.push_back(uint8_t(i < 4 ? 0 : 0x7f));
    c.insert(c.end(), subject.begin(), subject.end());
    c.push_back(keyType);
    c.push_back(spec);
    if (spec == 255) c.insert(c.end(), {0, 2, 9, 9});
    c.insert(c.end(), {0, 3, 1, 0, 1, uint8_t(modLen >> 8), uint8_t(modLen)});
    c.push_back(0x80);
    c.insert(c.end(), size_t(modLen - 1), 0x11);
    c.insert(c.end(), {0, 0});
    return c;
}

TEST(WtlsCerts, DecoderRefusalsSuitesAndFields) {
    auto name = TextId("Org Unit; Org; XX; Server; T=ca");
    struct Row {
        std::vector<uint8_t> bytes;
        int32_t want;
        uint8_t suite;
    } rows[] = {
        {Cert(name, name, 2, 0, 128), kCertOk, 8},
        {Cert(name, name, 2, 0, 64), kCertOk, 9},
        {Cert(name, name, 2, 0, 96), kCertOk, 10},
        {Cert(name, name, 2, 0, 256), kCertOk, 14},
        {Cert(TextId("abc"), name, 2, 0, 128), 42, 0},
        {Cert(std::vector<uint8_t>{2, 1, 0}, name, 2, 0, 128), 43, 0},
        {Cert(name, name, 2, 255, 128), 42, 0},
        {Cert(name, name, 3, 0, 128), 43, 0},
        {Cert(name, name, 9, 0, 128), 42, 0},
    };
    for (const Row& r : rows) {
        const uint8_t* p = r.bytes.data();
        WtlsCertInfo info{};
        EXPECT_EQ(WtlsCertDecode(&p, r.bytes.data() + r.bytes.size(), &info), r.want);
        if (r.want != kCertOk) continue;
        EXPECT_EQ(WtlsCertKeySuite(&info), r.suite);
        // Every cut of a good certificate is refused, never read past.
        for (size_t cut = 0; cut < size_t(info.signedLen); cut++) {
            std::vector<uint8_t> part(r.bytes.begin(), r.bytes.begin() + long(cut));
            const uint8_t* q = part.data();
            WtlsCertInfo i2{};
            ASSERT_NE(WtlsCertDecode(&q, part.data() + part.size(), &i2), kCertOk) << cut;
        }
    }
    const uint8_t* p = rows[0].bytes.data();
    WtlsCertInfo info{};
    ASSERT_EQ(WtlsCertDecode(&p, p + rows[0].bytes.size(), &info), kCertOk);
    EXPECT_EQ(WtlsCertCheckName(&info, "Server"), kCertOk);
    EXPECT_EQ(WtlsCertCheckName(&info, "Serve"), 42);
    EXPECT_EQ(WtlsCertIsCA(&info), kCertOk);
    const char* fields[] = {"Org Unit", "Org", "XX", "Server", "T=ca"};
    for (int i = 0; i < 5; i++) {
        const uint8_t* f;
        int32_t n;
        ASSERT_TRUE(WtlsNameField(&info.subject, i, &f, &n));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f), size_t(n)), fields[i]);
    }
    EXPECT_EQ(WtlsCertCheckIssuer(&info, &info, 0x7f7f7f80u), 45); // after not-after
    EXPECT_EQ(WtlsCertCheckIssuer(&info, &info, 0x100), kCertOk);
    auto plain = TextId("Org Unit; Org; XX; Server");
    auto leaf = Cert(plain, plain, 2, 0, 128);
    p = leaf.data();
    ASSERT_EQ(WtlsCertDecode(&p, p + leaf.size(), &info), kCertOk);
    EXPECT_EQ(WtlsCertIsCA(&info), 42);
}

std::vector<uint8_t> TextIdIn(uint16_t charset, const std::string& name) {
    std::vector<uint8_t> v{1, uint8_t(charset >> 8), uint8_t(charset), uint8_t(name.size())};
    v.insert(v.end(), name.begin(), name.end());
    return v;
}

// The variable lists live in the suite's memory.
class WtlsCertVars : public EventSuite {};

// Name fields as display variables: the implied four, the title, further KEY=value fields that
// fit a 15-character name, and the escaping of names in another character set.
TEST_F(WtlsCertVars, NameFieldsAsDisplayVariables) {
    struct Row {
        std::vector<uint8_t> subject;
        std::vector<std::pair<std::string, std::string>> want;
    } rows[] = {
        {TextId("Org Unit; Org; XX; Server"),
         {{"subject_OU", "Org Unit"}, {"subject_O", "Org"}, {"subject_C", "XX"},
          {"subject_CN", "Server"}, {"subject_title", "Org Unit"}}},
        // An empty unit: the title is the organisation; an empty one too: the common name.
        {TextId("; Org; XX; Server"), {{"subject_OU", ""}, {"subject_title", "Org"}}},
        {TextId("; ; XX; Server"), {{"subject_title", "Server"}}},
        // Further fields: a key that fits is set once (the first wins), a longer one is left out.
        {TextId("U; O; C; N; L=Here; L=There; Longkey=x; Longkeys=y"),
         {{"subject_L", "Here"}, {"subject_Longkey", "x"}, {"subject_Longkeys", "<unset>"}}},
        // Latin-1 (4): bytes outside printable ASCII escaped; UTF-8 (106) kept as it stands.
        {TextIdIn(4, "Caf\xe9; O; C; N\x01"), {{"subject_OU", "Caf%e9"}, {"subject_CN", "N%01"}}},
        {TextIdIn(106, "Caf\xc3\xa9; O; C; N"), {{"subject_OU", "Caf\xc3\xa9"}}},
    };
    for (const Row& r : rows) {
        auto bytes = Cert(TextId("Issuer Unit; Io; YY; Root"), r.subject, 2, 0, 128);
        const uint8_t* p = bytes.data();
        WtlsCertInfo info{};
        ASSERT_EQ(WtlsCertDecode(&p, bytes.data() + bytes.size(), &info), kCertOk);
        NqMID* vars = nullptr;
        WtlsCertToVarsAt(&info, &vars, 0);
        for (const auto& [name, value] : r.want) {
            const char* v = VarsFindValueAny(vars, name.c_str());
            EXPECT_EQ(v ? std::string(v) : "<unset>", value) << name;
        }
        const char* issuer = VarsFindValueAny(vars, "issuer_title");
        EXPECT_EQ(issuer ? std::string(issuer) : "", "Issuer Unit");
        NqMidUnref(vars);
    }
}

} // namespace
