// Handshakes with the Python peer (tests/browser/wtls/wtls_peer.py) over UDP on loopback: full
// with a certificate, anonymous, resumed by session id, the refusals of bad certificates and
// versions, a bad MAC, the replay window and key refresh; tshark dissects what we sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/framework/wapstack/wtls/wtls.h"
#include "browser/engine/framework/wapstack/wtls/wtls_cert_vars.h"
#include "browser/engine/framework/wapstack/wtls/wtls_state.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/event_fixture.h"
#include "tests/browser/wtls/wtls_test_util.h"

namespace {

struct Peer {
    TempDir dir;
    FILE* proc = nullptr;
    int fd = -1;
    std::vector<std::string> delivered;
    std::vector<int32_t> closed, prims;
    uint32_t clock = 0;
    std::string cert; // what primitive 19 carried
    int32_t failRandomOf = -1; // a request of this many bytes fails

    bool Start(const std::string& mode) {
        proc = popen(("python3 " WTLS_PEER_SCRIPT " " + mode + " 9203 " + dir.path).c_str(), "r");
        char line[64] = {};
        if (!proc || !fgets(line, sizeof line, proc) || strncmp(line, "ready", 5) != 0) return false;
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(9203);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // Waits for the peer's end and reads its log.
    std::map<std::string, std::string> Log() {
        if (proc) pclose(proc);
        proc = nullptr;
        std::map<std::string, std::string> m;
        std::string text = ReadFile(dir.path + "/log");
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            std::string line = text.substr(pos, nl - pos);
            size_t sp = line.find(' ');
            if (sp != std::string::npos) {
                std::string& v = m[line.substr(0, sp)];
                v += (v.empty() ? "" : " ") + line.substr(sp + 1);
            }
            pos = nl == std::string::npos ? text.size() : nl + 1;
        }
        return m;
    }
    ~Peer() {
        if (fd >= 0) close(fd);
        if (proc) pclose(proc);
    }
};

int32_t peer_send(void* o, const uint8_t* d, int32_t n) {
    if (getenv("WTLS_TRACE")) fprintf(stderr, "out %s\n", ToHex(d, size_t(n)).c_str());
    return send(static_cast<Peer*>(o)->fd, d, size_t(n), 0) == n ? 0 : -1;
}
uint32_t peer_now(void*) { return uint32_t(time(nullptr)); }
void peer_deliver(void* o, const uint8_t* d, int32_t n) {
    static_cast<Peer*>(o)->delivered.emplace_back(reinterpret_cast<const char*>(d), size_t(n));
}
void peer_closed(void* o, WtlsConn*, int32_t, int32_t desc) { static_cast<Peer*>(o)->closed.push_back(desc); }
void peer_prim(void* o, int32_t code, int32_t, const uint8_t* data, int32_t len) {
    static_cast<Peer*>(o)->prims.push_back(code);
    if (data) static_cast<Peer*>(o)->cert.assign(reinterpret_cast<const char*>(data), size_t(len));
}
bool peer_random(void* o, uint8_t* out, int32_t n) {
    if (static_cast<Peer*>(o)->failRandomOf == n) return false;
    for (int32_t i = 0; i < n; i++) out[i] = uint8_t(rand());
    return true;
}

class WtlsPeerTest : public EventSuite {
protected:
    std::unique_ptr<Peer> peerp = std::make_unique<Peer>();
    Peer& P() { return *peerp; }
    WtlsConn* c = new WtlsConn;
    WtlsEnv env_{};
    WtlsConfig config_{};

    void SetUp() override {
        EventSuite::SetUp();
        if (RunCommand("python3 -c 'import cryptography; print(1)'") != "1\n")
            GTEST_SKIP() << "python3-cryptography missing";
        // The namespace's loopback starts down.
        RunCommand("ip link set lo up");
        NqConfigAdminStart();
    }
    void TearDown() override {
        WtlsConnClose(c);
        delete c;
        NqConfigAdminStop();
        peerp.reset();
        EventSuite::TearDown();
    }
    void Begin(const std::string& mode, bool storeRoot = true) {
        ASSERT_TRUE(P().Start(mode));
        if (storeRoot) {
            std::string ca = ReadFile(P().dir.path + "/ca.cert");
            ASSERT_FALSE(ca.empty());
            ASSERT_TRUE(NqConfigSetBinary("phone:wtls.rootcert..0", ca.data(), int32_t(ca.size())));
        }
        WtlsEnv env{};
        env.owner = peerp.get();
        env.send = peer_send;
        env.now = peer_now;
        env.deliver = peer_deliver;
        env.closed = peer_closed;
        env.primitive = peer_prim;
        WtlsConfig config{};
        config.lastInterval = 4;
        const uint16_t iv[] = {12, 14, 18, 30, 40};
        memcpy(config.intervals, iv, sizeof iv);
        config.maxCount = 8;
        config.keyRefresh = 16;
        env_ = env;
        config_ = config;
        WtlsConnInit(c, &env, &config);
    }
    // Takes the peer's datagrams until the condition holds or none comes for 10 s.
    template <class F>
    bool Pump(F done) {
        while (!done()) {
            pollfd p{P().fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) return false;
            uint8_t buf[4096];
            ssize_t n = recv(P().fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            if (getenv("WTLS_TRACE")) fprintf(stderr, "in %s\n", ToHex(buf, size_t(n)).c_str());
            WtlsUnitdataArrived(c, buf, int32_t(n));
        }
        return true;
    }
    bool Open(uint8_t classes, const char* name = "localhost", const WtlsSession* resume = nullptr) {
        const uint8_t blanks[2] = {' ', ' '};
        if (WtlsHandshakeStart(c, blanks, 2, resume, name, resume != nullptr, false, classes) != kWtlsStarted)
            return false;
        bool ok = Pump([&] { return c->state == kWtlsOpen || c->state == kWtlsHeldFinished || !P().closed.empty(); }) &&
                  P().closed.empty();
        if (!ok)
            printf("state %d, closed %d, the peer's log:\n%s", c->state,
                   P().closed.empty() ? -1 : P().closed[0], ReadFile(P().dir.path + "/log").c_str());
        return ok;
    }
    std::string Echo(const std::string& text) {
        size_t before = P().delivered.size();
        if (WtlsSendAppData(c, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())) != kWtlsNoErr)
            return "send failed";
        if (!Pump([&] { return P().delivered.size() > before || !P().closed.empty(); })) return "nothing";
        return P().delivered.size() > before ? P().delivered.back() : "closed";
    }
    void Bye() {
        Echo("bye");
    }
};

TEST_F(WtlsPeerTest, FullHandshakeWithCertificate) {
    ASSERT_NO_FATAL_FAILURE(Begin("full"));
    ASSERT_TRUE(Open(kWtlsClass1 | kWtlsClass2));
    EXPECT_EQ(c->state, kWtlsOpen);
    EXPECT_EQ(Echo("hello"), "echo:hello");
    WtlsSession s;
    WtlsExportSession(c, &s);
    EXPECT_EQ(s.bulk, 3);
    EXPECT_EQ(s.mac, 3);
    EXPECT_EQ(s.idLen, 4);
    EXPECT_EQ((std::vector<int32_t>{17, 18, 19, 13, 14}), P().prims);
    // Primitive 19 carried the server's certificate as it came.
    EXPECT_EQ(P().cert, ReadFile(P().dir.path + "/server.cert"));
    EXPECT_FALSE(P().cert.empty());
    Bye();
    auto log = P().Log();
    EXPECT_EQ(log["error"], "");
    EXPECT_EQ(log["offered_kx"], "8,5,7,6");
    EXPECT_EQ(log["trusted_len"], "23");
    EXPECT_EQ(log["suites"], "3/3,3/2,3/1,2/3,2/2,2/1,1/3,1/2,1/1,0/3,0/2,0/1");
    EXPECT_EQ(log["key_refresh"], "16");
    EXPECT_EQ(log["pre_master_version"], "1");
    EXPECT_EQ(log["pre_master_len"], "20");
    EXPECT_EQ(log["client_finished"], "ok");
    // ClientHello 0; key exchange 1, change-cipher-spec 2, Finished 0 under the new keys.
    EXPECT_EQ(log["client_record"], "3:0 3:1 1:2 3:0");
    // tshark's dissector reads our records without a malformed mark.
    std::string dis = RunCommand("tshark -r " + P().dir.path + "/capture.pcap -d udp.port==9203,wtls -V");
    if (dis.empty()) GTEST_SKIP() << "tshark missing";
    EXPECT_EQ(dis.find("Malformed"), std::string::npos) << dis;
    EXPECT_NE(dis.find("Client Hello"), std::string::npos) << dis;
    EXPECT_NE(dis.find("Handshake: Client Key Exchange"), std::string::npos);
    EXPECT_NE(dis.find("Record Type: change_cipher_data"), std::string::npos);
    // The offered key exchange ids and the first suites in our order.
    const char* order[] = {"Key Exchange: RSA (8)", "Key Exchange: RSA Anonymous (5)",
                           "Key Exchange: RSA Anonymous 768 (7)", "Key Exchange: RSA Anonymous 512 (6)",
                           "Cipher: RC5 CBC, SHA\n", "Cipher: RC5 CBC, SHA 80", "Cipher: Null, SHA 40"};
    size_t at = 0;
    for (const char* o : order) {
        size_t next = dis.find(o, at);
        EXPECT_NE(next, std::string::npos) << o;
        if (next != std::string::npos) at = next;
    }
}

TEST_F(WtlsPeerTest, AnonymousClassOneOffersNoTrustedIds) {
    ASSERT_NO_FATAL_FAILURE(Begin("anon"));
    ASSERT_TRUE(Open(kWtlsClass1));
    EXPECT_EQ(Echo("anon"), "echo:anon");
    Bye();
    auto log = P().Log();
    EXPECT_EQ(log["offered_kx"], "5,7,6");
    EXPECT_EQ(log["trusted_len"], "0");
    EXPECT_EQ(log["client_finished"], "ok");
}

TEST_F(WtlsPeerTest, ResumedSessionSendsFinishedWithFirstData) {
    ASSERT_NO_FATAL_FAILURE(Begin("resume"));
    ASSERT_TRUE(Open(kWtlsClass2));
    EXPECT_EQ(Echo("one"), "echo:one");
    WtlsSession s;
    WtlsExportSession(c, &s);
    Bye();
    P().prims.clear();
    ASSERT_TRUE(Open(kWtlsClass2, "localhost", &s));
    EXPECT_EQ(c->state, kWtlsHeldFinished);
    EXPECT_EQ(P().prims, std::vector<int32_t>{14});
    EXPECT_EQ(Echo("two"), "echo:two");
    EXPECT_EQ(c->state, kWtlsOpen);
    Bye();
    auto log = P().Log();
    EXPECT_EQ(log["resumed"], "1");
    EXPECT_EQ(log["client_finished"], "ok held_ok");
    EXPECT_EQ(log["session_offered"].substr(0, 2), "- ");
}

TEST_F(WtlsPeerTest, RefusalsEndWithTheirAlerts) {
    struct Row {
        const char* mode;
        const char* name;
        int32_t alert;
    } rows[] = {
        {"expired", "localhost", 45},  // the server's own certificate, not only the root
        {"tampered", "localhost", 51}, // signature does not verify
        {"noca", "localhost", 42},     // intermediate without T=ca
        {"full", "other.example", 42}, // common name differs
        {"version2", "localhost", 70},
    };
    bool first = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        if (!first) {
            WtlsConnClose(c);
            peerp = std::make_unique<Peer>();
        }
        first = false;
        ASSERT_NO_FATAL_FAILURE(Begin(r.mode));
        EXPECT_FALSE(Open(kWtlsClass2, r.name));
        EXPECT_EQ(P().closed, std::vector<int32_t>{r.alert});
        EXPECT_EQ(c->state, kWtlsStateNone);
        auto log = P().Log();
        EXPECT_EQ(log["client_alert"], "3:" + std::to_string(r.alert));
    }
}

TEST_F(WtlsPeerTest, FailedRandomFailsTheHandshake) {
    ASSERT_NO_FATAL_FAILURE(Begin("full"));
    c->env.random = peer_random;
    P().failRandomOf = 12; // the client random
    const uint8_t blanks[2] = {' ', ' '};
    EXPECT_EQ(WtlsHandshakeStart(c, blanks, 2, nullptr, "localhost", false, false, kWtlsClass2),
              kAlertInternalError);
    P().failRandomOf = 19; // the pre-master's bytes, asked for after the certificate
    EXPECT_FALSE(Open(kWtlsClass2));
    EXPECT_EQ(P().closed, std::vector<int32_t>{80});
    auto log = P().Log();
    EXPECT_EQ(log["client_alert"], "3:80");
    EXPECT_EQ(log["pre_master_len"], "");
}

TEST_F(WtlsPeerTest, BadMacIsAnsweredAndNotDelivered) {
    ASSERT_NO_FATAL_FAILURE(Begin("badmac"));
    ASSERT_TRUE(Open(kWtlsClass2));
    uint8_t x = 'x';
    ASSERT_EQ(WtlsSendAppData(c, &x, 1), kWtlsNoErr);
    // The forged record gets no delivery; the next echo comes through.
    EXPECT_EQ(Echo("y"), "echo:y");
    EXPECT_EQ(P().delivered, std::vector<std::string>{"echo:y"});
    EXPECT_EQ(c->state, kWtlsOpen);
    Bye();
    auto log = P().Log();
    EXPECT_EQ(log["client_alert"], "1:20");
}

TEST_F(WtlsPeerTest, ReplayWindowDropsOldAndDuplicateRecords) {
    ASSERT_NO_FATAL_FAILURE(Begin("window"));
    ASSERT_TRUE(Open(kWtlsClass2));
    uint8_t x = 'x';
    ASSERT_EQ(WtlsSendAppData(c, &x, 1), kWtlsNoErr);
    const uint8_t after[] = {'a', 'f', 't', 'e', 'r'};
    ASSERT_EQ(WtlsSendAppData(c, after, 5), kWtlsNoErr);
    EXPECT_TRUE(Pump([&] { return !P().delivered.empty() && P().delivered.back() == "echo:after"; }));
    EXPECT_EQ(P().delivered, (std::vector<std::string>{"seq40", "seq30", "echo:after"}));
    Bye();
}

TEST_F(WtlsPeerTest, KeyRefreshEightChangesKeysAt256) {
    ASSERT_NO_FATAL_FAILURE(Begin("refresh"));
    ASSERT_TRUE(Open(kWtlsClass2));
    EXPECT_EQ(c->keyRefresh, 8);
    uint8_t key255[16] = {};
    for (int i = 0; i < 300; i++) {
        if (c->write.nextSeq == 256) memcpy(key255, c->write.key, 16);
        std::string t = "r" + std::to_string(i);
        ASSERT_EQ(Echo(t), "echo:" + t) << i;
    }
    EXPECT_NE(memcmp(key255, c->write.key, 16), 0);
    Bye();
    auto log = P().Log();
    EXPECT_EQ(log["app_records"], "301");
    EXPECT_EQ(log["error"], "");
}

TEST_F(WtlsPeerTest, ASavedStateCarriesTheConnectionOnInAFreshObject) {
    ASSERT_NO_FATAL_FAILURE(Begin("full"));
    WtlsSavedState none;
    EXPECT_FALSE(WtlsSaveState(c, &none)); // nothing open yet
    EXPECT_FALSE(none.valid);
    ASSERT_TRUE(Open(kWtlsClass1 | kWtlsClass2));
    EXPECT_EQ(Echo("one"), "echo:one");
    WtlsSavedState saved;
    ASSERT_TRUE(WtlsSaveState(c, &saved));
    // The connection object is dropped and made again: nothing is open until the state is back.
    WtlsConnClose(c);
    WtlsConnInit(c, &env_, &config_);
    EXPECT_FALSE(WtlsIsOpen(c));
    EXPECT_FALSE(WtlsRestoreState(c, &none));
    WtlsSavedState unknown = saved;
    unknown.write.bulk = 77; // a cipher the tables do not have
    EXPECT_FALSE(WtlsRestoreState(c, &unknown));
    EXPECT_FALSE(WtlsIsOpen(c));
    ASSERT_TRUE(WtlsRestoreState(c, &saved));
    EXPECT_TRUE(WtlsIsOpen(c));
    // The peer takes the restored keys and sequence numbers as the same connection.
    EXPECT_EQ(Echo("two"), "echo:two");
    EXPECT_EQ(Echo("three"), "echo:three");
    WtlsSession s;
    WtlsExportSession(c, &s);
    EXPECT_EQ(s.idLen, saved.session.idLen);
    Bye();
    EXPECT_EQ(P().Log()["error"], "");
}

std::string Var(NqMID* vars, const char* name) {
    const char* v = VarsFindValueAny(vars, name);
    return v ? v : "<unset>";
}

std::string UtcDate(uint32_t t) {
    time_t tt = time_t(t);
    struct tm tm;
    gmtime_r(&tt, &tm);
    char out[32];
    strftime(out, sizeof out, "%m/%d/%y", &tm);
    return out;
}

uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

std::string MidBytes(NqMID* m) {
    if (!m) return "<none>";
    std::string s(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
    NqMidUnref(m);
    return s;
}

// The authority the peer made (its own encoder, its own key) as the settings' trusted root.
TEST_F(WtlsPeerTest, TheTrustedRootAsDisplayVariablesAndAttributes) {
    ASSERT_NO_FATAL_FAILURE(Begin("full"));
    const std::string ca = ReadFile(P().dir.path + "/ca.cert");
    const std::string caName = "Test Unit; Test Roots; XX; Test Root CA; T=ca";
    // version, signature algorithm, the issuer (type, charset, length, name), the two times.
    const size_t times = 2 + 4 + caName.size();
    const uint32_t notBefore = Be32(ca, times), notAfter = Be32(ca, times + 4);

    NqMID* vars = nullptr;
    ASSERT_TRUE(WtlsTrustedToVars(0, &vars));
    EXPECT_FALSE(WtlsTrustedToVars(1, &vars));
    EXPECT_EQ(Var(vars, "valid_not_before"), UtcDate(notBefore));
    EXPECT_EQ(Var(vars, "valid_not_after"), UtcDate(notAfter)); // thirty days ahead
    EXPECT_EQ(Var(vars, "expiry_label"), "until");
    for (const char* side : {"issuer_", "subject_"}) {
        std::string p = side;
        EXPECT_EQ(Var(vars, (p + "OU").c_str()), "Test Unit");
        EXPECT_EQ(Var(vars, (p + "O").c_str()), "Test Roots");
        EXPECT_EQ(Var(vars, (p + "C").c_str()), "XX");
        EXPECT_EQ(Var(vars, (p + "CN").c_str()), "Test Root CA");
        EXPECT_EQ(Var(vars, (p + "title").c_str()), "Test Unit");
        EXPECT_EQ(Var(vars, (p + "T").c_str()), "ca");
    }
    NqMidUnref(vars);

    // Within a day of its end the time left shows; after it, none.
    const uint8_t* cur = reinterpret_cast<const uint8_t*>(ca.data());
    WtlsCertInfo info{};
    ASSERT_EQ(WtlsCertDecode(&cur, cur + ca.size(), &info), kCertOk);
    struct {
        uint32_t now;
        const char* after;
        const char* label;
    } rows[] = {{notAfter - 7200, "02:00", "in"},     {notAfter - 86399, "23:59", "in"},
                {notAfter - 86400, nullptr, "until"}, {notAfter, "00:00", "in"},
                {notAfter + 5000, "00:00", "in"}};
    for (const auto& r : rows) {
        NqMID* v = nullptr;
        WtlsCertToVarsAt(&info, &v, r.now);
        EXPECT_EQ(Var(v, "expiry_label"), r.label) << r.now;
        EXPECT_EQ(Var(v, "valid_not_after"), r.after ? r.after : UtcDate(notAfter)) << r.now;
        NqMidUnref(v);
    }

    // Attributes, read against the bytes the peer wrote and openssl's view of the key.
    std::string id = ca.substr(2, 4 + caName.size());
    EXPECT_EQ(MidBytes(WtlsTrustedAttribute(0, "issuer")), id);
    EXPECT_EQ(MidBytes(WtlsTrustedAttribute(0, "subject")), id);
    EXPECT_EQ(MidBytes(WtlsTrustedAttribute(0, "version")), std::string(1, ca[0]));
    EXPECT_EQ(MidBytes(WtlsTrustedAttribute(0, "algorithm")), std::string(1, ca[1]));
    std::string nb = MidBytes(WtlsTrustedAttribute(0, "validnotbefore"));
    ASSERT_EQ(nb.size(), 4u);
    uint32_t got;
    memcpy(&got, nb.data(), 4);
    EXPECT_EQ(got, notBefore);
    std::string modulus = RunCommand("openssl rsa -in " + P().dir.path + "/ca.pem -noout -modulus");
    modulus = modulus.substr(modulus.find('=') + 1);
    while (!modulus.empty() && modulus.back() == '\n') modulus.pop_back();
    std::string sha = RunCommand("python3 -c 'import hashlib,sys; "
                                 "print(hashlib.sha1(bytes.fromhex(sys.argv[1])).hexdigest())' " +
                                 modulus);
    std::string hash = MidBytes(WtlsTrustedAttribute(0, "keyhashsha"));
    EXPECT_EQ(ToHex(reinterpret_cast<const uint8_t*>(hash.data()), hash.size()) + "\n", sha);
    EXPECT_EQ(WtlsTrustedAttribute(0, "colour"), nullptr);
    EXPECT_EQ(WtlsTrustedAttribute(1, "version"), nullptr);
    EXPECT_EQ(WtlsTrustedAttribute(-1, "version"), nullptr);
    // The peer ends after a connection of its own.
    ASSERT_TRUE(Open(kWtlsClass1 | kWtlsClass2));
    Bye();
}

} // namespace
