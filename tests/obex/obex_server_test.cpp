// The OBEX server over a host directory store: requests built byte by byte with the responses
// read back, the names that must not leave a service's root, and lengths that do not hold;
// then independent clients on a pty: a Python client written from the packet formats, and
// obexftp over a TCP bridge (socat) listing, fetching and sending files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kits/btstack/obex/obex.h"
#include "tests/obex/dir_store.h"

using Bytes = std::vector<u8>;
using namespace obex;
using obextest::DirStore;

namespace {

Bytes g_sent;
std::vector<u32> g_indications;

u32 capture_send(u32, const u8* data, u32 n) {
    g_sent.insert(g_sent.end(), data, data + n);
    return SEND_OK;
}

u32 record_indication(u32 cookie, const Indication* i) {
    g_indications.push_back(cookie << 8 | i->kind);
    return 1;
}

std::string scratch_dir() {
    char tmpl[] = "/tmp/obex_test_XXXXXX";
    std::string d = mkdtemp(tmpl);
    for (const char* sub : {"/service", "/service/op", "/service/ft", "/service/sync",
                            "/service/sync/pb", "/service/op/defaults"})
        mkdir((d + sub).c_str(), 0755);
    return d;
}

void write_file(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

const DefaultObject kDefaults[] = {
    {"text/x-vcard", "My Business Card.vcf", 0, "/service/op/defaults/default.vcf"},
    {nullptr, nullptr, 0, nullptr}};

// Packet builders for the byte-level cases.
Bytes packet(u8 code, const Bytes& body) {
    Bytes p = {code, u8((body.size() + 3) >> 8), u8(body.size() + 3)};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

Bytes text(u8 id, const std::string& s) {
    Bytes v;
    for (char c : s) {
        v.push_back(0);
        v.push_back(u8(c));
    }
    v.push_back(0);
    v.push_back(0);
    Bytes h = {id, u8((v.size() + 3) >> 8), u8(v.size() + 3)};
    h.insert(h.end(), v.begin(), v.end());
    return h;
}

Bytes seq(u8 id, const Bytes& v) {
    Bytes h = {id, u8((v.size() + 3) >> 8), u8(v.size() + 3)};
    h.insert(h.end(), v.begin(), v.end());
    return h;
}

Bytes word(u8 id, u32 v) {
    return {id, u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes connect_body(u16 max, const Bytes& headers = {}) {
    return cat({{0x10, 0, u8(max >> 8), u8(max)}, headers});
}

struct Fixture {
    std::string dir = scratch_dir();
    DirStore store{dir};
    Server* server = new Server;
    Fixture() {
        TransportOps t = {capture_send};
        server_init(server, &t, 7, &obextest::dir_store_ops, &store, &obextest::host_mem);
        EXPECT_EQ(server_start_service(server, SERVICE_PUSH, "/service/op/", nullptr,
                                       record_indication, 2, kDefaults),
                  0u);
        EXPECT_EQ(server_start_service(server, SERVICE_FOLDER_BROWSING, "/service/ft/", nullptr,
                                       record_indication, 3, nullptr),
                  0u);
        EXPECT_EQ(server_start_service(server, SERVICE_SYNC, "/service/sync/pb",
                                       "/service/sync/cal", record_indication, 4, nullptr),
                  0u);
        g_sent.clear();
        g_indications.clear();
    }
    ~Fixture() {
        server_reset(server);
        delete server;
        std::string cmd = "rm -rf " + dir;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // Sends a request and returns the whole response packet.
    Bytes ask(const Bytes& request) {
        g_sent.clear();
        server_input(server, request.data(), u32(request.size()));
        return g_sent;
    }
    u8 code(const Bytes& request) {
        Bytes r = ask(request);
        if (r.size() < 3 || r.size() != size_t(r[1] << 8 | r[2])) return 0;
        return r[0];
    }
    u32 connect_ftp() {
        Bytes r =
            ask(packet(0x80, connect_body(0x400, seq(0x46, Bytes(FOLDER_BROWSING_UUID,
                                                                 FOLDER_BROWSING_UUID + 16)))));
        EXPECT_EQ(r.size() >= 12 && r[0] == 0xA0, true);
        EXPECT_EQ(r[7], 0xCB);
        return u32(r[8]) << 24 | u32(r[9]) << 16 | u32(r[10]) << 8 | r[11];
    }
};

} // namespace

TEST(ObexServer, ConnectNegotiatesTheSizeAndNamesTheTarget) {
    Fixture f;
    Bytes uuid(FOLDER_BROWSING_UUID, FOLDER_BROWSING_UUID + 16);
    Bytes r = f.ask(packet(0x80, connect_body(0x0400, seq(0x46, uuid))));
    // OK, length, version 1.0, no flags, our size, then Connection ID and Who.
    Bytes want = cat({{0xA0, 0, 31, 0x10, 0, u8(SERVER_PACKET >> 8), u8(SERVER_PACKET)},
                      word(0xCB, 1),
                      seq(0x4A, uuid)});
    EXPECT_EQ(r, want);
    EXPECT_EQ(f.server->peer_packet, 0x400u);
    EXPECT_EQ(g_indications, std::vector<u32>({3 << 8 | INDICATION_CONNECTED}));
    // A peer below the 255-byte minimum, an unknown target, a packet too short for its fields.
    EXPECT_EQ(f.code(packet(0x80, connect_body(254))), 0xC0);
    EXPECT_EQ(f.code(packet(0x80, connect_body(0x400, seq(0x46, {1, 2, 3})))), 0xD3);
    EXPECT_EQ(f.code(packet(0x80, {0x10, 0})), 0xC0);
    // IrMC by its target gets the next identifier.
    r = f.ask(packet(
        0x80, connect_body(0x400, seq(0x46, Bytes(IRMC_SYNC_TARGET, IRMC_SYNC_TARGET + 9)))));
    ASSERT_GE(r.size(), 12u);
    EXPECT_EQ(Bytes(r.begin() + 7, r.begin() + 12), word(0xCB, 2));
}

TEST(ObexServer, PutInPiecesAndGetInThePeersPacketSize) {
    Fixture f;
    Bytes r = f.ask(packet(0x80, connect_body(255)));
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0], 0xA0); // Object Push: no Connection ID
    std::string payload;
    for (int i = 0; i < 1000; i++)
        payload += char(i * 13);
    Bytes first(payload.begin(), payload.begin() + 400),
        second(payload.begin() + 400, payload.end());
    EXPECT_EQ(f.code(packet(0x02, cat({text(0x01, "card.vcf"), seq(0x42, {'t', '/', 'v', 0}),
                                       word(0xC3, 1000), seq(0x48, first)}))),
              0x90);
    EXPECT_EQ(f.code(packet(0x82, seq(0x49, second))), 0xA0);
    EXPECT_EQ(read_file(f.dir + "/service/op/card.vcf"), payload);
    EXPECT_EQ(f.store.opens, 1u);
    EXPECT_EQ(f.store.closes, 1u);

    // The default business card: a type without a name, every response within 255 bytes.
    write_file(f.dir + "/service/op/defaults/default.vcf", payload);
    std::string got;
    Bytes req =
        packet(0x83, seq(0x42, {'t', 'e', 'x', 't', '/', 'x', '-', 'v', 'c', 'a', 'r', 'd', 0}));
    for (int i = 0; i < 20; i++) {
        r = f.ask(req);
        ASSERT_GE(r.size(), 3u);
        ASSERT_LE(r.size(), 255u);
        Headers h;
        ASSERT_EQ(parse_headers(r.data() + 3, u32(r.size() - 3), &h), ParseResult::Ok);
        if (i == 0) {
            EXPECT_EQ(h.length, 1000u);
        }
        got.append(reinterpret_cast<const char*>(h.body), h.body_length);
        if (r[0] != 0x90) {
            EXPECT_EQ(r[0], 0xA0);
            EXPECT_TRUE(h.has & HAS_END_OF_BODY);
            break;
        }
        req = packet(0x83, {});
    }
    EXPECT_EQ(got, payload);
    // Object Push serves nothing by name, and no default of another type.
    EXPECT_EQ(f.code(packet(0x83, text(0x01, "card.vcf"))), 0xC3);
    EXPECT_EQ(f.code(packet(0x83, seq(0x42, {'x', '/', 'y', 0}))), 0xC4);
}

TEST(ObexServer, NamesStayBelowTheRoot) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"a.txt", true},      {"sub/a.txt", true},    {"..", false},   {"../x", false},
                 {"a/../../x", false}, {"/etc/passwd", false}, {"a\\b", false}, {"a//b", false},
                 {"a/", false},        {".", false},           {"", false},     {"c:x", false},
                 {"a\tb", false},      {"..a", true}};
    for (const Case& c : cases)
        EXPECT_EQ(name_is_safe(c.name), c.safe) << c.name;
    char out[32];
    EXPECT_TRUE(join_path("/r/", "f", "n", out, sizeof out));
    EXPECT_STREQ(out, "/r/f/n");
    EXPECT_TRUE(join_path("/r", "", "n", out, sizeof out));
    EXPECT_STREQ(out, "/r/n");
    EXPECT_FALSE(join_path("/r/", "", std::string(40, 'x').c_str(), out, sizeof out));

    Fixture f;
    u32 id = f.connect_ftp();
    Bytes cid = word(0xCB, id);
    EXPECT_EQ(f.code(packet(0x85, cat({{1, 0}, cid}))), 0xC3); // up from the root
    EXPECT_EQ(f.code(packet(0x85, cat({{0, 0}, cid, text(0x01, "..")}))), 0xC3);
    EXPECT_EQ(f.code(packet(0x82, cat({cid, text(0x01, "../x"), seq(0x49, {'x'})}))), 0xC3);
    EXPECT_EQ(f.code(packet(0x83, cat({cid, text(0x01, "/etc/passwd")}))), 0xC3);
    // A NUL inside a name is refused as malformed.
    Bytes nul = {0x01, 0, 9, 0, 'a', 0, 0, 0, 0};
    EXPECT_EQ(f.code(packet(0x82, cat({cid, nul, seq(0x49, {'x'})}))), 0xC0);
    // Into a new folder and back: the folder exists, and up twice stops at the root.
    EXPECT_EQ(f.code(packet(0x85, cat({{0, 0}, cid, text(0x01, "sub")}))), 0xA0);
    EXPECT_EQ(f.code(packet(0x82, cat({cid, text(0x01, "in.txt"), seq(0x49, {'h', 'i'})}))), 0xA0);
    EXPECT_EQ(read_file(f.dir + "/service/ft/sub/in.txt"), "hi");
    EXPECT_EQ(f.code(packet(0x85, cat({{1, 0}, cid}))), 0xA0);
    EXPECT_EQ(f.code(packet(0x85, cat({{1, 0}, cid}))), 0xC3);
    EXPECT_EQ(f.code(packet(0x85, cat({{2, 0}, cid, text(0x01, "none")}))), 0xC4);
}

TEST(ObexServer, SyncNamesMapBelowTheirTwoRoots) {
    Fixture f;
    Bytes r = f.ask(packet(
        0x80, connect_body(0x400, seq(0x46, Bytes(IRMC_SYNC_TARGET, IRMC_SYNC_TARGET + 9)))));
    ASSERT_GE(r.size(), 12u);
    Bytes cid(r.begin() + 7, r.begin() + 12);
    mkdir((f.dir + "/service/sync/cal").c_str(), 0755);
    struct Case {
        const char* name;
        u8 want;
        const char* file;
    } cases[] = {{"telecom/pb.vcf", 0xA0, "/service/sync/pb.vcf"},
                 {"telecom/pb/info.log", 0xA0, "/service/sync/pb/info.log"},
                 {"telecom/cal/luid/1.vcs", 0xC4, nullptr}, // no such folder
                 {"telecom/cal.vcs", 0xA0, "/service/sync/cal.vcs"},
                 {"telecom/pbx.vcf", 0xC3, nullptr},
                 {"telecom/pb/../../x", 0xC3, nullptr},
                 {"pb.vcf", 0xC3, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.code(packet(0x82, cat({cid, text(0x01, c.name), seq(0x49, {'s', 'y'})}))),
                  c.want)
            << c.name;
        if (c.file) {
            EXPECT_EQ(read_file(f.dir + c.file), "sy") << c.name;
        }
    }
}

TEST(ObexServer, LengthsThatDoNotHoldAreBadRequests) {
    Fixture f;
    u32 id = f.connect_ftp();
    Bytes cid = word(0xCB, id);
    struct Case {
        const char* what;
        Bytes request;
        u8 want;
    } cases[] = {
        {"header past its packet", packet(0x82, cat({cid, {0x01, 0x00, 0x40, 0, 'a'}})), 0xC0},
        {"header length below 3", packet(0x82, cat({cid, {0x48, 0x00, 0x02}})), 0xC0},
        {"4-byte header cut", packet(0x82, cat({cid, {0xC3, 0, 0}})), 0xC0},
        {"1-byte header cut", packet(0x82, cat({cid, {0x93}})), 0xC0},
        {"odd Unicode length", packet(0x82, cat({cid, {0x01, 0, 6, 0, 'a', 0}})), 0xC0},
        {"Unicode without terminator", packet(0x82, cat({cid, {0x01, 0, 7, 0, 'a', 0, 'b'}})),
         0xC0},
        {"unpaired surrogate", packet(0x82, cat({cid, {0x01, 0, 7, 0xD8, 0, 0, 0}})), 0xC0},
        {"unknown Unicode header odd", packet(0x82, cat({cid, {0x05, 0, 4, 0}})), 0xC0},
        {"two bodies", packet(0x82, cat({cid, text(1, "z"), seq(0x48, {1}), seq(0x49, {2})})),
         0xC0},
        {"SetPath without its fields", packet(0x85, {0}), 0xC0},
        {"unknown opcode", packet(0x86, {}), 0xD1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.code(c.request), c.want) << c.what;
    // A packet length above what this side takes: refused, its bytes dropped, then in step again.
    Bytes big = {0x82, 0xFF, 0xFF};
    big.resize(0xFFFF, 0x41);
    Bytes r = f.ask(big);
    EXPECT_EQ(r, Bytes({0xC0, 0, 3}));
    // A length below 3 cannot be followed: refused at once.
    EXPECT_EQ(f.ask({0x82, 0, 1}), Bytes({0xC0, 0, 3}));
    EXPECT_EQ(f.code(packet(0x82, cat({cid, text(1, "ok.txt"), seq(0x49, {'k'})}))), 0xA0);
    // A request split byte by byte is assembled whole.
    Bytes req = packet(0x83, cat({cid, text(1, "ok.txt")}));
    g_sent.clear();
    for (u8 b : req)
        server_input(f.server, &b, 1);
    Headers h;
    ASSERT_GT(g_sent.size(), 3u);
    EXPECT_EQ(g_sent[0], 0xA0);
    ASSERT_EQ(parse_headers(g_sent.data() + 3, u32(g_sent.size() - 3), &h), ParseResult::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.body), h.body_length), "k");
    EXPECT_EQ(f.server->skip, 0u);
}

TEST(ObexServer, AbortAndTransportLossDropHalfWrittenObjects) {
    Fixture f;
    u32 id = f.connect_ftp();
    Bytes cid = word(0xCB, id);
    EXPECT_EQ(f.code(packet(0x02, cat({cid, text(1, "half.bin"), seq(0x48, {1, 2, 3})}))), 0x90);
    EXPECT_EQ(f.code(packet(0xFF, cid)), 0xA0);
    EXPECT_NE(access((f.dir + "/service/ft/half.bin").c_str(), F_OK), 0);
    EXPECT_EQ(f.code(packet(0x02, cat({cid, text(1, "lost.bin"), seq(0x48, {1, 2, 3})}))), 0x90);
    g_indications.clear();
    server_reset(f.server);
    EXPECT_NE(access((f.dir + "/service/ft/lost.bin").c_str(), F_OK), 0);
    EXPECT_EQ(g_indications,
              std::vector<u32>({3 << 8 | INDICATION_ABORTED, 3 << 8 | INDICATION_DISCONNECTED}));
    EXPECT_EQ(f.store.opens, f.store.closes);
    // After the loss the old connection identifier names nothing.
    EXPECT_EQ(f.code(packet(0x83, cat({cid, text(1, "x")}))), 0xD3);
}

// ---------------------------------------------------------------------------------------------
// Independent clients on a pty.

namespace {

int g_master = -1;

u32 pty_send(u32, const u8* data, u32 n) {
    while (n) {
        ssize_t k = write(g_master, data, n);
        if (k <= 0) return SEND_FAILED;
        data += k;
        n -= u32(k);
    }
    return SEND_OK;
}

struct PtyServer {
    Fixture f;
    std::string slave;
    int held_slave = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
    PtyServer() {
        int s = -1;
        char name[128];
        EXPECT_EQ(openpty(&g_master, &s, name, nullptr, nullptr), 0);
        cfmakeraw_fd(s);
        slave = name;
        held_slave = s; // held open, so that the pty never hangs up between clients
        TransportOps t = {pty_send};
        f.server->transport = t;
        thread = std::thread([this] {
            u8 b[4096];
            while (!stop) {
                pollfd p = {g_master, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                ssize_t n = read(g_master, b, sizeof b);
                if (n > 0) server_input(f.server, b, u32(n));
            }
        });
    }
    static void cfmakeraw_fd(int fd) {
        termios t;
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    ~PtyServer() {
        stop = true;
        thread.join();
        close(held_slave);
        close(g_master);
    }
};

int run(const std::string& cmd, std::string* out) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char b[512];
    while (size_t n = fread(b, 1, sizeof b, p))
        out->append(b, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ObexServerPeer, PythonClientOnAPty) {
    PtyServer ps;
    std::string out, outdir = ps.f.dir + "/fetched";
    mkdir(outdir.c_str(), 0755);
    int rc = run("python3 " SOURCE_DIR "/tests/obex/obex_client_peer.py " + ps.slave + " checks " +
                     outdir,
                 &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("ok object push disconnect"), std::string::npos) << out;
    // The pushed card landed under the Object Push root with the bytes sent.
    EXPECT_EQ(read_file(ps.f.dir + "/service/op/peer.vcf"),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Peer;Python\r\nTEL:+15550100\r\nEND:VCARD\r\n");
    EXPECT_EQ(ps.f.store.opens, ps.f.store.closes);
}

TEST(ObexServerPeer, ObexftpOverATcpBridge) {
    PtyServer ps;
    write_file(ps.f.dir + "/service/ft/hello.txt", "hello from the handset\n");
    mkdir((ps.f.dir + "/service/ft/pictures").c_str(), 0755);
    std::string payload(20000, 'q');
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = char('a' + i % 26);
    write_file(ps.f.dir + "/service/ft/pictures/big.txt", payload);
    std::string work = ps.f.dir + "/host";
    mkdir(work.c_str(), 0755);
    // One bridge per obexftp run, so that no bridge of the last run still reads the pty.
    int port = 20000 + getpid() % 20000;
    auto obexftp = [&](const std::string& args, std::string* out) {
        out->clear();
        pid_t socat = fork();
        if (socat == 0) {
            std::string bridge = "exec socat TCP-LISTEN:" + std::to_string(port) +
                                 ",bind=127.0.0.1,reuseaddr " + ps.slave + ",rawer";
            execl("/bin/sh", "sh", "-c", bridge.c_str(), nullptr);
            _exit(127);
        }
        usleep(200000);
        int rc = run("cd " + work + " && obexftp -n 127.0.0.1:" + std::to_string(port) + " " + args,
                     out);
        int status = 0;
        waitpid(socat, &status, 0);
        return rc;
    };
    std::string out;
    obexftp("-l /", &out);
    EXPECT_NE(out.find("<file name=\"hello.txt\" size=\"23\""), std::string::npos) << out;
    EXPECT_NE(out.find("<folder name=\"pictures\""), std::string::npos) << out;
    obexftp("-c pictures -g big.txt", &out);
    EXPECT_TRUE(read_file(work + "/big.txt") == payload) << out;
    write_file(work + "/up.txt", "sent by obexftp\n");
    obexftp("-c pictures -p up.txt", &out);
    EXPECT_EQ(read_file(ps.f.dir + "/service/ft/pictures/up.txt"), "sent by obexftp\n") << out;
    obexftp("-c pictures -k up.txt", &out);
    EXPECT_NE(access((ps.f.dir + "/service/ft/pictures/up.txt").c_str(), F_OK), 0) << out;
    // A name that climbs out of the root is refused.
    obexftp("-g ../../etc/passwd", &out);
    EXPECT_NE(access((work + "/passwd").c_str(), F_OK), 0) << out;
    EXPECT_EQ(ps.f.store.opens, ps.f.store.closes);
}
